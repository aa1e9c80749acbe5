// Every story on which the story fuzzer once failed (fuzz/regressions/story/*.story), played again as
// it plays them: loaded through the content loader and run through the frame loop with its script,
// each in a child process, so that a crash fails the case instead of ending the test program. The
// stories of pending/ show faults that are not mended yet; they move up when they are.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "apps/demo/DemoComponents.h"
#include "apps/story/StoryExtensions.h"
#include "engine/core/Log.h"
#include "narrative/Registration.h"
#include "tests/narrative/support/StoryPlay.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ReadFile.h"

namespace story_test {
namespace {

namespace fs = std::filesystem;

TEST(StoryFuzzFindings, ReplayCleanly) {
    const fs::path folder = fs::path(YW_SOURCE_DIR) / "fuzz/regressions/story";
    ASSERT_TRUE(fs::is_directory(folder)) << folder;
    int files = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".story") continue;
        SCOPED_TRACE(entry.path().string());
        ++files;
        const std::string bundle = yw_test::ReadFile(entry.path());
        const int code = yw_test::RunInChild([&] {
            demo::RegisterDemoTypes();
            Yarnwick::RegisterNarrativeTypes();
            story::RegisterStoryExtensions();
            engine::Log::SetFallback(nullptr);
            const fs::path dir = fs::temp_directory_path() / ("yw-story-replay-" + std::to_string(getpid()));
            const PlayReport report = Play(content_test::Unpack(bundle), dir);
            fs::remove_all(dir);
            if (!report.loaded) return 1;
            return report.frames > 0 ? 0 : 2;
        });
        EXPECT_EQ(code, 0) << "1: the story was refused (it no longer tests its fault), 2: no frame was "
                              "played, 3: out of memory, -1: a crash";
    }
    RecordProperty("stories", files);
}

}  // namespace
}  // namespace story_test
