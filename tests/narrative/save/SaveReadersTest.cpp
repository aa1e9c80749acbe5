// The two readers of a save file agree: the scan that builds the record as the stream goes by, and
// the Document reader that the scan hands every unusual shape and every fault to.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "narrative/save/SaveFormat.h"
#include "narrative/save/SaveJson.h"
#include "nrbf/Nrbf.h"
#include "tests/support/ChildProcess.h"

namespace Yarnwick {
namespace {

using Bytes = std::shared_ptr<const std::vector<std::uint8_t>>;

Bytes Share(std::vector<std::uint8_t> v) {
    return std::make_shared<const std::vector<std::uint8_t>>(std::move(v));
}

NarrativeData Sample() {
    NarrativeData d("slot1");
    d.time = 3.5f;
    for (int i = 0; i < 6; ++i)
        d.dialogue_history->emplace_back("npc" + std::to_string(i % 2), std::nullopt,
                                         "Line " + std::to_string(i));
    (*d.trigger_counts)["intro"] = 2;
    (*d.trigger_interval)["intro"] = 0.5f;
    (*d.custom_values_str)["name"] = "Wren";
    (*d.custom_values_str)["nothing"] = std::nullopt;
    d.quests_status.reset();
    return d;
}

// What a reader made of the bytes: the record as JSON, or the error.
std::string Outcome(engine::Expected<std::shared_ptr<NarrativeData>> r) {
    return r.ok() ? SaveToJson(**r).dump() : "error: " + r.message();
}

// A temporary file of these bytes, removed at the end.
class TempFile {
public:
    explicit TempFile(const std::vector<std::uint8_t>& bytes) {
        std::string pattern = (std::filesystem::temp_directory_path() / "yw-readers-XXXXXX").string();
        const int fd = mkstemp(pattern.data());
        path_ = pattern;
        if (fd >= 0) {
            const bool written =
                ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
            ::close(fd);
            EXPECT_TRUE(written);
        }
    }
    ~TempFile() { std::filesystem::remove(path_); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A record whose root has only the members given (a missing member stays null).
nrbf::ClassLayout Root(std::vector<std::string> names, std::vector<nrbf::MemberType> types) {
    return {"Yarnwick.NarrativeData", 2, std::move(names), std::move(types)};
}
const nrbf::MemberType kString{nrbf::BinaryType::String, nrbf::PrimitiveType::None, {}, 0};

TEST(SaveReaders, UsualFilesAreScannedAndUnusualShapesGoToTheDocumentReader) {
    struct Case {
        const char* name;
        std::function<void(nrbf::Writer&)> write;
        SaveFormat::Reader reader;
        std::string filename;  // what the record's filename must be
    };
    const Case cases[] = {
        {"a string referred to before it comes",
         [](nrbf::Writer& w) {
             w.ClassWithMembersAndTypes(1, Root({"filename"}, {kString}));
             w.MemberReference(10);
             w.String(10, "late");
         },
         SaveFormat::Reader::Document, "late"},
        {"a string referred back to",
         [](nrbf::Writer& w) {
             w.String(10, "early");
             w.ClassWithMembersAndTypes(1, Root({"filename", "version"}, {kString, kString}));
             w.MemberReference(10);
             w.MemberReference(10);
         },
         SaveFormat::Reader::Scan, "early"},
        {"the root after the objects it refers to",
         [](nrbf::Writer& w) {
             nrbf::ClassLayout list{"System.Collections.Generic.List`1[[Yarnwick.DialogueMessageData]]",
                                    nrbf::kSystemLibrary,
                                    {"_items", "_size", "_version"},
                                    {}};
             w.ClassWithMembers(5, list);
             w.Null();
             w.MemberPrimitiveTyped(nrbf::Primitive::Int32(0));
             w.MemberPrimitiveTyped(nrbf::Primitive::Int32(0));
             w.ClassWithMembersAndTypes(
                 1, Root({"filename", "dialogue_history"}, {kString, {nrbf::BinaryType::Object, {}, {}, 0}}));
             w.String(3, "after");
             w.MemberReference(5);
         },
         SaveFormat::Reader::Document, "after"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nrbf::Writer w;
        w.Header(1);
        w.Library(2, "Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null");
        c.write(w);
        w.MessageEnd();
        const Bytes bytes = Share(std::move(w.bytes()));
        SaveFormat::Reader used{};
        auto record = SaveFormat::Read(bytes, &used);
        ASSERT_TRUE(record.ok()) << record.message();
        EXPECT_EQ(used, c.reader);
        EXPECT_EQ((*record)->filename, c.filename);
        EXPECT_EQ(Outcome(record), Outcome(SaveFormat::ReadWithDocument(bytes)));
        SaveFormat::Reader from_file{};
        EXPECT_EQ(Outcome(SaveFormat::ReadFile(TempFile(*bytes).path(), &from_file)), Outcome(record));
        EXPECT_EQ(from_file, c.reader);
    }
}

// Damaged files: whatever the scan accepts, the Document reader reads to the same record; whatever
// it refuses, the Document reader refuses with the same words.
TEST(SaveReaders, AgreeOnEveryDamagedFile) {
    const std::vector<std::uint8_t> good = SaveFormat::Write(Sample());
    std::mt19937 random(20261224);
    int scanned = 0;
    for (int round = 0; round < 3000; ++round) {
        std::vector<std::uint8_t> bytes = good;
        const int edits = 1 + static_cast<int>(random() % 3);
        for (int e = 0; e < edits; ++e) {
            const std::size_t at = random() % bytes.size();
            switch (random() % 4) {
                case 0:
                    bytes[at] = static_cast<std::uint8_t>(random());
                    break;
                case 1:
                    bytes[at] ^= static_cast<std::uint8_t>(1u << (random() % 8));
                    break;
                case 2:
                    bytes.resize(at);
                    break;
                default:
                    bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at));
                    break;
            }
            if (bytes.empty()) break;
        }
        const Bytes shared = Share(std::move(bytes));
        SaveFormat::Reader used{};
        const std::string scan = Outcome(SaveFormat::Read(shared, &used));
        ASSERT_EQ(scan, Outcome(SaveFormat::ReadWithDocument(shared))) << "round " << round;
        scanned += used == SaveFormat::Reader::Scan;
    }
    EXPECT_GT(scanned, 0);  // some damage (to a string's letters, say) still leaves a readable file
}

// Reading from a file gives back the bytes the scan has passed; when the scan then gives up, the
// Document reader reads the file again, to the same outcome as reading the bytes in memory.
TEST(SaveReaders, ReadingAFileComesToWhatReadingItsBytesComesTo) {
    NarrativeData big("big");
    for (int i = 0; i < 40000; ++i)
        big.dialogue_history->emplace_back("npc", "Villager",
                                           "Line " + std::to_string(i) + " of a long day.");
    (*big.custom_values_str)["key_A"] = "first";
    (*big.custom_values_str)["key_B"] = "second";
    const std::vector<std::uint8_t> good = SaveFormat::Write(big);
    ASSERT_GT(good.size(), std::size_t{2} << 20);  // past the first pages the scan gives back

    // The same key twice, at the very end: only the building scan sees it, and gives up.
    std::vector<std::uint8_t> twice = good;
    const std::string b = "key_B";
    const auto at = std::search(twice.begin(), twice.end(), b.begin(), b.end());
    ASSERT_NE(at, twice.end());
    *(at + 4) = 'A';

    for (const auto& [name, bytes] : {std::pair{"large", good}, std::pair{"a key twice at the end", twice}}) {
        SCOPED_TRACE(name);
        const TempFile file(bytes);
        SaveFormat::Reader in_memory{}, from_file{};
        const std::string expected = Outcome(SaveFormat::Read(Share(bytes), &in_memory));
        EXPECT_EQ(Outcome(SaveFormat::ReadFile(file.path(), &from_file)), expected);
        EXPECT_EQ(from_file, in_memory);
    }
    const std::string refused = Outcome(SaveFormat::ReadFile(TempFile(twice).path()));
    EXPECT_EQ(refused, Outcome(SaveFormat::ReadWithDocument(Share(twice))));
    EXPECT_THAT(refused, ::testing::HasSubstr("appears twice"));
}

// The save fuzzer's seeds and every input it ever failed on: both readers agree, a record that reads
// is written and reads back the same, and no file makes a reader ask for memory its bytes cannot
// justify: each is read in a child process held to 1 GiB of address space (where the address
// sanitizer, which reserves far more for itself, is not watching instead).
TEST(SaveReaders, FuzzFindingsReplayCleanly) {
    namespace fs = std::filesystem;
    int files = 0;
    for (const char* folder : {"fuzz/corpus/save", "fuzz/regressions/save"}) {
        for (const auto& entry : fs::directory_iterator(fs::path(YW_SOURCE_DIR) / folder)) {
            if (!entry.is_regular_file()) continue;
            SCOPED_TRACE(entry.path().string());
            ++files;
            std::ifstream in(entry.path(), std::ios::binary);
            const Bytes bytes = Share({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
            const int code = yw_test::RunInChild([&] {
                auto record = SaveFormat::Read(bytes);
                const std::string scanned =
                    record.ok() ? SaveToJson(**record).dump() : "error: " + record.message();
                if (scanned != Outcome(SaveFormat::ReadWithDocument(bytes))) return 1;
                if (record.ok() && Outcome(SaveFormat::Read(Share(SaveFormat::Write(**record)))) != scanned)
                    return 2;
                return 0;
            });
            EXPECT_EQ(code, 0) << "1: the readers disagree, 2: a written record reads back otherwise, "
                                  "3: out of memory, -1: a crash";
        }
    }
    EXPECT_GT(files, 0);  // the folders were found
}

}  // namespace
}  // namespace Yarnwick
