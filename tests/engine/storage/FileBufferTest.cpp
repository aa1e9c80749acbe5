// FileBuffer: a file's bytes in pages that can be given back once read.
#include <unistd.h>

#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/storage/FileIO.h"
#include "tests/support/TempFolder.h"

namespace engine::testing {
namespace {

using ::testing::HasSubstr;
using yw_test::TempFolder;

// The temporary stream is closed at the end of its statement, so the bytes are in the file before
// the path is returned to a reader.
std::filesystem::path WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

TEST(FileBuffer, HoldsTheFileAndGivesBackWholePagesOnly) {
    TempFolder dir;
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    std::vector<std::uint8_t> content(3 * page + 100);
    // Values run from 1 to 251, never 0, so a zero read back later can only come from a page given
    // back. 251 does not divide the page size, so neighbouring pages also differ.
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<std::uint8_t>(i % 251 + 1);
    auto buffer = FileBuffer::Read(WriteFile(dir.path() / "f", content));
    ASSERT_TRUE(buffer.ok()) << buffer.message();
    ASSERT_EQ(std::vector<std::uint8_t>(buffer->bytes().begin(), buffer->bytes().end()), content);

    // [10, 2 pages + 10) holds one whole page, the second: only it is given back.
    buffer->Discard(10, 2 * page + 10);
    // This view is taken once and used again after the second Discard: giving pages back changes
    // what it reads, not where it points.
    const auto bytes = buffer->bytes();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const bool given_back = i >= page && i < 2 * page;
        ASSERT_EQ(bytes[i], given_back ? 0 : content[i]) << i;
    }
    // Up to the end of the file: the last, partial page goes too.
    buffer->Discard(2 * page, content.size());
    EXPECT_EQ(bytes[2 * page], 0);
    EXPECT_EQ(bytes.back(), 0);
    // The byte just before the first page given back must still be there.
    EXPECT_EQ(bytes[page - 1], content[page - 1]);

    // Moving hands over the bytes, so the source is left with an empty view rather than a second
    // hold on the same pages.
    FileBuffer moved = std::move(*buffer);
    EXPECT_EQ(moved.bytes().size(), content.size());
    EXPECT_TRUE(buffer->bytes().empty());
}

TEST(FileBuffer, EmptyMissingAndTooLargeFiles) {
    TempFolder dir;
    auto empty = FileBuffer::Read(WriteFile(dir.path() / "empty", {}));
    ASSERT_TRUE(empty.ok()) << empty.message();
    EXPECT_TRUE(empty->bytes().empty());
    empty->Discard(0, 10);  // nothing to give back

    auto missing = FileBuffer::Read(dir.path() / "missing");
    ASSERT_FALSE(missing.ok());
    EXPECT_THAT(missing.message(), HasSubstr("cannot open"));

    // One byte over the limit of 99 given as the second argument.
    auto large = FileBuffer::Read(WriteFile(dir.path() / "large", std::vector<std::uint8_t>(100)), 99);
    ASSERT_FALSE(large.ok());
    EXPECT_THAT(large.message(), HasSubstr("too large"));

    auto folder = FileBuffer::Read(dir.path());
    ASSERT_FALSE(folder.ok());
    EXPECT_THAT(folder.message(), HasSubstr("not a regular file"));
}

}  // namespace
}  // namespace engine::testing
