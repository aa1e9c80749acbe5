// The headless runner when what it is given is more than the machine holds: the run ends with a
// message and exit status 1, never an abort.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/ChildProcess.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// The runner under an address-space limit (in KiB), set by the shell that starts it.
yw_test::ProgramResult RunLimited(long limit_kib, const std::vector<std::string>& args) {
    std::vector<std::string> words{
        "/bin/sh", "-c", "ulimit -v " + std::to_string(limit_kib) + " && exec \"$@\"", "sh", YW_RUN_TOOL};
    words.insert(words.end(), args.begin(), args.end());
    return yw_test::RunProgram(std::move(words));
}

// An 8 MB scene well inside the size limit for content files, whose parsed form (16 bytes a value,
// 4 million values) is more than 100 MiB of address space holds: memory runs out while it is read.
TEST(RunnerFaults, RunningOutOfMemoryEndsTheRunWithAMessageNotAnAbort) {
    if (yw_test::kAddressSanitizer) GTEST_SKIP() << "the address sanitizer reserves more than any limit";
    yw_test::TempFolder dir("yw-run-memory");
    const fs::path content = dir.path() / "content";
    fs::create_directories(content / "Scenes");
    std::ofstream(content / "build.json") << R"({"scenes": ["Small", "Big"]})";
    std::ofstream(content / "Scenes/Small.json") << R"({"objects": [{"name": "Lamp"}]})";
    {
        std::ofstream big(content / "Scenes/Big.json");
        big << R"({"objects": [], "numbers": [0)";
        for (int i = 1; i < 4'000'000; ++i)
            big << ",0";
        big << "]}";
    }
    const std::vector<std::string> small{"--content", content.string(), "--scene", "Small", "--frames", "2"};
    ASSERT_EQ(RunLimited(100 * 1024, small).exit_code, 0);  // the limit leaves room to run

    auto r = RunLimited(100 * 1024, {"--content", content.string(), "--scene", "Big", "--frames", "2"});
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_THAT(r.err, HasSubstr("yw-run: out of memory"));
    EXPECT_THAT(r.err, Not(HasSubstr("terminate called")));
}

TEST(RunnerFaults, AScriptClickOnAnInactiveElementEndsTheRunWithItsLine) {
    yw_test::TempFolder dir("yw-run-click");
    const fs::path content = dir.path() / "content";
    fs::create_directories(content / "Scenes");
    std::ofstream(content / "build.json") << R"({"scenes": ["Menu"]})";
    std::ofstream(content / "Scenes/Menu.json") << R"({"objects": [{"name": "Canvas",
        "components": [{"$type": "RectTransform"}, {"$type": "Canvas"}],
        "children": [{"name": "OK", "active": false,
                      "components": [{"$type": "RectTransform"}, {"$type": "Image"}, {"$type": "Button"}]}]}]})";
    std::ofstream(dir.path() / "clicks.txt") << "at 0 pointer 1 1\nat 0.1 click /Canvas/OK\n";
    auto r = yw_test::RunProgram({YW_RUN_TOOL, "--content", content.string(), "--script",
                                  (dir.path() / "clicks.txt").string(), "--seconds", "1"});
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_THAT(r.err, HasSubstr("clicks.txt: line 2: click: /Canvas/OK is inactive"));
}

}  // namespace
