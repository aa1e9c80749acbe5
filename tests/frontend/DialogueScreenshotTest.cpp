// The panel demo, and the Story scene's talk with the keeper, in a real window under Xvfb, as a player
// sees them at a large and a small size once the keeper's line is typed out: the title box, the text, the
// highlighted first choice and the others, each where the UI template puts them (screen points scale with the
// window: the canvas is scaled from 1280 × 720).
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/frontend/Screenshot.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempFolder.h"

namespace {

const std::string kContent = YW_CONTENT_DIR;

using yw_test::Rgb;

// The mean colour of the square of `half` pixels around (x, y) of the 1280 × 720 picture, scaled to
// the picture's size; y from the top.
Rgb MeanAroundScaled(SDL_Surface* s, float x, float y, int half) {
    const int cx = static_cast<int>(x * static_cast<float>(s->w) / 1280),
              cy = static_cast<int>(y * static_cast<float>(s->h) / 720);
    return yw_test::MeanAround(s, cx, cy, half);
}

// Pixels brighter than the panel's light text threshold in a rectangle of the 1280 × 720 picture.
int LightPixels(SDL_Surface* s, float x0, float y0, float x1, float y1) {
    const float kx = static_cast<float>(s->w) / 1280, ky = static_cast<float>(s->h) / 720;
    int n = 0;
    for (int y = static_cast<int>(y0 * ky); y < static_cast<int>(y1 * ky); ++y)
        for (int x = static_cast<int>(x0 * kx); x < static_cast<int>(x1 * kx); ++x) {
            const auto* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4;
            if (p[0] > 180 && p[1] > 180 && p[2] > 180) ++n;
        }
    return n;
}

// The last frame of `yw-play` run with `args` under Xvfb at `size`, as RGBA (the caller frees it).
SDL_Surface* Screenshot(const std::vector<std::string>& args, const std::string& size) {
    yw_test::TempFolder dir("dialogue-shot");
    const std::string png = (dir.path() / "shot.png").string();
    std::vector<std::string> words{"env"};
    if (*YW_CHILD_LSAN_OPTIONS) words.push_back(std::string("LSAN_OPTIONS=") + YW_CHILD_LSAN_OPTIONS);
    if (*YW_CHILD_PRELOAD) words.push_back(std::string("LD_PRELOAD=") + YW_CHILD_PRELOAD);
    for (const char* w : {"xvfb-run", "-a", "-s", "-screen 0 1280x720x24", YW_PLAY_TOOL, "--content"})
        words.emplace_back(w);
    words.push_back(kContent);
    words.insert(words.end(), args.begin(), args.end());
    for (const std::string& w : {std::string("--size"), size, std::string("--screenshot"), png})
        words.push_back(w);
    const yw_test::ProgramResult r = yw_test::RunProgram(words);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return yw_test::LoadRgba(png);
}

TEST(DialogueScreenshot, TheTypedQuestionAndItsChoicesShowLegiblyAtBothSizes) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
    for (const std::string size : {"1280x720", "640x360"}) {
        SCOPED_TRACE(size);
        SDL_Surface* s = Screenshot({"--scene", "PanelDemo", "--frames", "300"}, size);
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(std::to_string(s->w) + "x" + std::to_string(s->h), size);

        // The title box's warm colour, right of the title; the panel's dark ground below the portrait.
        const Rgb title = MeanAroundScaled(s, 505, 405, 2);
        EXPECT_NEAR(title.r, 245, 8);
        EXPECT_NEAR(title.g, 199, 8);
        EXPECT_NEAR(title.b, 107, 8);
        const Rgb ground = MeanAroundScaled(s, 100, 675, 3);
        EXPECT_LT(ground.r + ground.g + ground.b, 120);
        // The keyboard's highlight warms the first choice; the second is the plain button colour.
        const Rgb first = MeanAroundScaled(s, 690, 590, 2), second = MeanAroundScaled(s, 1200, 590, 2);
        EXPECT_GT(first.r - second.r, 50);
        EXPECT_NEAR(second.b, 0.29 * 255, 12);
        // The text and the labels are drawn: light pixels in the text's box and on each button.
        EXPECT_GT(LightPixels(s, 260, 440, 1220, 510), 1500 * s->w / 1280 * s->h / 720);
        for (const auto& [x, y] :
             {std::pair{485, 590}, std::pair{995, 590}, std::pair{485, 650}, std::pair{995, 650}})
            EXPECT_GT(LightPixels(s, x - 200, y - 14, x + 200, y + 14), 100 * s->w / 1280) << x << "," << y;
        SDL_FreeSurface(s);
    }
}

// The Story scene played by its script up to the moment the keeper's line is typed out (the next
// press would take a choice): the panel that its loader copied in shows his title, the line, and his
// two choices, the first highlighted, with the bottom row of buttons empty; before the talk no panel
// covers the scene.
TEST(DialogueScreenshot, TheStorysTalkShowsTheKeepersLineAndTwoChoicesAtBothSizes) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
    const std::vector<std::string> story{
        "--scene",      "Story",     "--script",  kContent + "/scripts/story.input",
        "--frame-time", "0.0166667", "--uncapped"};
    for (const std::string size : {"1280x720", "640x360"}) {
        SCOPED_TRACE(size);
        std::vector<std::string> talk = story;
        talk.insert(talk.end(), {"--frames", "655"});
        SDL_Surface* s = Screenshot(talk, size);
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(std::to_string(s->w) + "x" + std::to_string(s->h), size);
        const Rgb title = MeanAroundScaled(s, 505, 405, 2);
        EXPECT_NEAR(title.r, 245, 8);
        EXPECT_NEAR(title.g, 199, 8);
        EXPECT_NEAR(title.b, 107, 8);
        const Rgb first = MeanAroundScaled(s, 690, 590, 2), second = MeanAroundScaled(s, 1200, 590, 2);
        EXPECT_GT(first.r - second.r, 50);
        EXPECT_NEAR(second.b, 0.29 * 255, 12);
        EXPECT_GT(LightPixels(s, 260, 440, 1220, 510), 1000 * s->w / 1280 * s->h / 720);
        for (const auto& [x, y] : {std::pair{485, 590}, std::pair{995, 590}})
            EXPECT_GT(LightPixels(s, x - 200, y - 14, x + 200, y + 14), 100 * s->w / 1280) << x << "," << y;
        for (const auto& [x, y] : {std::pair{485, 650}, std::pair{995, 650}})
            EXPECT_EQ(LightPixels(s, x - 200, y - 14, x + 200, y + 14), 0) << x << "," << y;
        SDL_FreeSurface(s);
    }
    // Half a second in, the opening plays in-game: the panel is hidden, and where its dark ground
    // would be the scene's lit floor shows.
    std::vector<std::string> opening = story;
    opening.insert(opening.end(), {"--frames", "30"});
    SDL_Surface* s = Screenshot(opening, "1280x720");
    ASSERT_NE(s, nullptr);
    const Rgb floor = MeanAroundScaled(s, 640, 650, 3);
    EXPECT_GT(floor.r + floor.g + floor.b, 200);
    SDL_FreeSurface(s);
}

}  // namespace
