// yw-play as a person would run it: a real window under Xvfb (Mesa's software renderer), and the
// fallbacks without a display or without OpenGL 3.3. Each test starts its own X server through
// xvfb-run, so they run side by side.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/headless/HeadlessRunner.h"
#include "engine/render/Camera.h"
#include "frontend/GlDevice.h"
#include "tests/frontend/Screenshot.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempFolder.h"

namespace {

using yw_test::ProgramResult;
using yw_test::RunProgram;

const std::string kPlay = YW_PLAY_TOOL;
const std::string kRun = YW_RUN_TOOL;
const std::string kFixtures = std::string(YW_TEST_FIXTURES) + "/content";
const std::string kContent = YW_CONTENT_DIR;

bool HaveXvfb() {
    return std::system("command -v xvfb-run >/dev/null 2>&1") == 0;
}

/// `env` and its words, with the leak sanitizer's settings for window programs when the build has it.
std::vector<std::string> Env(std::vector<std::string> words) {
    std::vector<std::string> all{"env"};
    if (*YW_CHILD_LSAN_OPTIONS) all.push_back(std::string("LSAN_OPTIONS=") + YW_CHILD_LSAN_OPTIONS);
    if (*YW_CHILD_PRELOAD) all.push_back(std::string("LD_PRELOAD=") + YW_CHILD_PRELOAD);
    all.insert(all.end(), words.begin(), words.end());
    return all;
}

/// The words that run `words` in a window on a new 1280 × 720 X server.
std::vector<std::string> UnderXvfb(std::vector<std::string> words, std::vector<std::string> env = {}) {
    std::vector<std::string> all = Env(std::move(env));
    all.insert(all.end(), {"xvfb-run", "-a", "-s", "-screen 0 1280x720x24"});
    all.insert(all.end(), words.begin(), words.end());
    return all;
}

/// The lines of `text` that start with "t=" or '[' (the log and the trace), without the closing line,
/// whose frame count differs by nothing but is printed apart.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

#define SKIP_WITHOUT_XVFB() \
    if (!HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed (scripts/setup installs it)"

using yw_test::MeanAround;
using yw_test::Rgb;

TEST(Window, TheScreenshotShowsTheLitBoxAtItsScreenPointAndTheClearColourInTheCorners) {
    SKIP_WITHOUT_XVFB();
    yw_test::TempFolder dir;
    const std::string png = (dir.path() / "view.png").string();
    const ProgramResult r =
        RunProgram(UnderXvfb({kPlay, "--content", kFixtures, "--scene", "View", "--frames", "3", "--size",
                              "320x200", "--screenshot", png}));
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err.find("headless"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("stopped after 3 frames"), std::string::npos) << r.out;

    SDL_Surface* s = yw_test::LoadRgba(png);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->w, 320);
    EXPECT_EQ(s->h, 200);
    // The camera clears to (0.2, 0.4, 0.8): 51, 102, 204 out of 255.
    for (const auto& [x, y] : {std::pair{4, 4}, std::pair{315, 195}, std::pair{4, 195}}) {
        const Rgb c = MeanAround(s, x, y, 3);
        EXPECT_NEAR(c.r, 51, 2) << x << "," << y;
        EXPECT_NEAR(c.g, 102, 2) << x << "," << y;
        EXPECT_NEAR(c.b, 204, 2) << x << "," << y;
    }
    // Where the box (1, 0.5, 0) is on that screen; its face towards the camera (normal (0, 0, -1))
    // shows there, lit as the device documents: colour × (ambient + (1 − ambient) × max(0, n · (−l))).
    engine::HeadlessRunner run;
    ASSERT_TRUE(run.OpenContent(kFixtures));
    ASSERT_TRUE(run.LoadScene("View"));
    engine::Input::SetScreenSize(320, 200);
    const engine::Vector3 at = engine::Camera::main()->WorldToScreenPoint({0, 1, -0.5f});
    engine::Input::SetScreenSize(engine::Input::kDefaultScreenWidth, engine::Input::kDefaultScreenHeight);
    const frontend::Lighting light;
    const engine::Vector3 l = light.direction.Normalized();
    const float lit = light.ambient + (1 - light.ambient) * std::max(0.0f, l.z);
    const Rgb c = MeanAround(s, static_cast<int>(at.x), 200 - static_cast<int>(at.y), 4);
    EXPECT_NEAR(c.r, 255 * lit, 3);
    EXPECT_NEAR(c.g, 255 * 0.5f * lit, 3);
    EXPECT_NEAR(c.b, 0, 3);
    SDL_FreeSurface(s);
}

TEST(Window, OneScriptAtAFixedFrameTimeTracesAlikeHeadlessAndInTheWindow) {
    SKIP_WITHOUT_XVFB();
    yw_test::TempFolder run_data;
    yw_test::TempFolder play_data;
    const std::vector<std::string> args{
        "--content", kContent, "--scene", "Story",        "--script", kContent + "/scripts/story.input",
        "--seed",    "7",      "--trace", "--frame-time", "0.02",     "--seconds",
        "14"};
    std::vector<std::string> run{kRun, "--data-dir", run_data.path().string()};
    run.insert(run.end(), args.begin(), args.end());
    std::vector<std::string> play{kPlay, "--uncapped", "--data-dir", play_data.path().string()};
    play.insert(play.end(), args.begin(), args.end());

    const ProgramResult headless = RunProgram(run);
    const ProgramResult window = RunProgram(UnderXvfb(play));
    ASSERT_EQ(headless.exit_code, 0) << headless.err;
    ASSERT_EQ(window.exit_code, 0) << window.err;
    EXPECT_EQ(window.err.find("headless"), std::string::npos) << window.err;
    // The story must have got somewhere for the comparison to mean anything.
    EXPECT_GT(Lines(headless.out).size(), 10u) << headless.out;
    EXPECT_EQ(Lines(window.out), Lines(headless.out));
}

TEST(Window, WithoutADisplayOrWithoutGl33ItSaysSoAndPlaysHeadless) {
    SKIP_WITHOUT_XVFB();
    const std::vector<std::string> play{kPlay, "--content", kFixtures, "--scene", "View", "--frames", "4"};
    std::vector<std::string> no_display{
        "env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "SDL_VIDEODRIVER"};
    no_display.insert(no_display.end(), play.begin(), play.end());
    const struct {
        const char* name;
        std::vector<std::string> words;
        const char* reason;
    } cases[] = {
        {"no display", no_display, "no display"},
        {"GL 3.0 only", UnderXvfb(play, {"MESA_GL_VERSION_OVERRIDE=3.0"}), "no OpenGL 3.3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramResult r = RunProgram(c.words);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        // One line, saying why, then the headless run, bounded as asked. (Under the sanitizers their
        // own notes follow on stderr.)
        std::vector<std::string> err = Lines(r.err);
        std::erase_if(err, [](const std::string& line) {
            return line.rfind("==", 0) == 0 || line.rfind("---", 0) == 0 ||
                   line.find("Suppressions") != std::string::npos || line.rfind("  ", 0) == 0 || line.empty();
        });
        ASSERT_EQ(err.size(), 1u) << r.err;
        EXPECT_EQ(err[0].rfind("yw-play: ", 0), 0u) << err[0];
        EXPECT_NE(err[0].find(c.reason), std::string::npos) << err[0];
        EXPECT_NE(err[0].find("playing headless instead"), std::string::npos) << err[0];
        EXPECT_NE(r.out.find("t=0.067 stopped after 4 frames"), std::string::npos) << r.out;
    }

    // With no bound given the fallback still ends: yw-run's five seconds. A screenshot asked for cannot
    // be taken, and that is a failure, not a silent success.
    std::vector<std::string> unbounded{
        "env", "-u",        "DISPLAY", "-u",           "WAYLAND_DISPLAY",   "-u", "SDL_VIDEODRIVER",
        kPlay, "--content", kFixtures, "--screenshot", "/nonexistent/x.png"};
    const ProgramResult r = RunProgram(unbounded);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.out.find("stopped after 300 frames"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("--screenshot /nonexistent/x.png: not saved"), std::string::npos) << r.err;
}

}  // namespace
