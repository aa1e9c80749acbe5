// Every story on which the story fuzzer once failed (fuzz/regressions/story/*.story), played again as
// it plays them: loaded through the content loader and run through the frame loop with its script,
// each in a child process, so that a crash fails the case instead of ending the test program. The
// stories of pending/ show faults that are not mended yet; they move up when they are.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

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

// Stories whose copies copy themselves: a spawner of its own template, and an actor whose dialogue
// spawns that actor's own template. Each copy starts in the frame after the one that made it, so a
// run of N frames ends and holds a number of objects that grows with N, by a step or two a frame.
TEST(StoryFuzzFindings, SelfCopyingStoriesGrowByOneGenerationAFrame) {
    const fs::path folder = fs::path(YW_SOURCE_DIR) / "fuzz/regressions/story";
    struct Case {
        const char* file;
        long objects_per_frame;  // a spawner's copy; an actor's copy with its dialogue's copy
    };
    for (const Case& c : {Case{"spawner-copies-its-own-template.story", 1},
                          Case{"actor-dialogue-spawns-its-actor.story", 2}}) {
        SCOPED_TRACE(c.file);
        std::vector<content_test::BundleFile> files =
            content_test::Unpack(yw_test::ReadFile(folder / c.file));
        long counts[2] = {0, 0};
        for (int k = 0; k < 2; ++k) {
            const long frames = k == 0 ? 10 : 50;
            for (content_test::BundleFile& f : files)
                if (f.path == "play") f.text = "steps " + std::to_string(frames) + "\n";
            // The object count comes back through a pipe; a run that never ends its first frame is
            // stopped by the alarm (the address limit does not apply under the sanitizer).
            int pipe_fds[2];
            ASSERT_EQ(pipe(pipe_fds), 0);
            const int code = yw_test::RunInChild([&] {
                alarm(60);
                demo::RegisterDemoTypes();
                Yarnwick::RegisterNarrativeTypes();
                story::RegisterStoryExtensions();
                engine::Log::SetFallback(nullptr);
                const fs::path dir =
                    fs::temp_directory_path() / ("yw-story-copies-" + std::to_string(getpid()));
                const PlayReport report = Play(files, dir);
                fs::remove_all(dir);
                if (!report.loaded || report.frames != frames) return 1;
                return write(pipe_fds[1], &report.objects, sizeof report.objects) == sizeof report.objects
                           ? 0
                           : 2;
            });
            close(pipe_fds[1]);
            EXPECT_EQ(code, 0) << "1: refused or cut short, 3: out of memory, -1: a crash or no end";
            if (read(pipe_fds[0], &counts[k], sizeof counts[k]) != sizeof counts[k]) counts[k] = -1;
            close(pipe_fds[0]);
        }
        EXPECT_EQ(counts[1] - counts[0], 40 * c.objects_per_frame) << counts[0] << " then " << counts[1];
    }
}

}  // namespace
}  // namespace story_test
