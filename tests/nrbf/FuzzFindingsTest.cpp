// The fuzzer's seeds and every input it ever failed on: each is read and scanned to one verdict,
// without a crash.
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "tests/nrbf/TestStreams.h"

namespace nrbf::test {
namespace {

namespace fs = std::filesystem;

std::string IdFault(const std::string& message) {
    for (const char* fault : {"appears twice", "which no record defines"})
        if (message.find(fault) != std::string::npos) return fault;
    return "";
}

TEST(FuzzFindings, ReplayCleanly) {
    int seeds = 0;
    for (const char* folder : {"fuzz/corpus/nrbf", "fuzz/regressions/nrbf"}) {
        for (const auto& entry : fs::directory_iterator(fs::path(YW_SOURCE_DIR) / folder)) {
            if (entry.path().extension() == ".md") continue;
            SCOPED_TRACE(entry.path().string());
            std::ifstream in(entry.path(), std::ios::binary);
            const Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            const ReadResult read = ReadBytes(bytes);
            Handler nothing;
            const auto scanned = Scan(bytes, nothing);
            EXPECT_EQ(read.ok(), !scanned.has_value());
            if (scanned) {
                // The same fault; where several ids are at fault, each may name another one.
                EXPECT_EQ(IdFault(scanned->message), IdFault(read.error.message));
                if (IdFault(scanned->message).empty()) {
                    EXPECT_EQ(scanned->message, read.error.message);
                }
            }
            // The seeds are valid streams; a finding may be anything.
            if (std::string(folder) == "fuzz/corpus/nrbf") {
                EXPECT_TRUE(read.ok()) << read.error.Describe();
                ++seeds;
            }
        }
    }
    EXPECT_GT(seeds, 0);  // the folder was found
}

}  // namespace
}  // namespace nrbf::test
