// The farm level in a real window under Xvfb, as its script plays it, at a large and a small size and at 4:3:
// the desktop SDK's banner holds the top centre of the screen, so the story's UI must keep out of its band.
// The checks find the quest box and the journal by their own colours instead of assuming where they are,
// so a layout that slides them under the banner fails here whatever its numbers.
//
// With YW_KEEP_SCREENSHOTS=DIR in the environment every picture taken is also kept as DIR/NAME.png (how
// the reviewed pictures in docs/images are made).
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/frontend/Screenshot.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempFolder.h"

namespace {

const std::string kContent = YW_CONTENT_DIR;

using yw_test::Rgb;

// Colours of the shipped UI template and of the desktop SDK's banner, as 8-bit values.
constexpr Rgb kBanner{245, 199, 64};       // the banner's frame
constexpr Rgb kWarm{245, 199, 107};        // the quest box's stripe, the journal's title, the title box
constexpr Rgb kJournalGround{15, 18, 28};  // the journal panel, opaque

bool Near(Rgb a, Rgb b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

Rgb At(SDL_Surface* s, int x, int y) {
    const auto* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4;
    return {p[0], p[1], p[2]};
}

// The UI's canvases are scaled from 1280 × 720 by the geometric mean of the window's two ratios
// (`match` 0.5), so at other shapes than 16:9 a point of the 1280 × 720 picture moves by its anchor: these
// give the pixel of a point of that picture anchored to the window's left, centre or right, top or bottom.
float Scale(SDL_Surface* s) {
    return std::sqrt(static_cast<float>(s->w) * static_cast<float>(s->h) / (1280.0f * 720.0f));
}
int Units(SDL_Surface* s, float units) {
    return static_cast<int>(units * Scale(s));
}
int FromLeft(SDL_Surface* s, float x) {
    return Units(s, x);
}
int FromCentre(SDL_Surface* s, float x) {
    return s->w / 2 + Units(s, x - 640);
}
int FromRight(SDL_Surface* s, float x) {
    return s->w - Units(s, 1280 - x);
}
int FromTop(SDL_Surface* s, float y) {
    return Units(s, y);
}
int FromBottom(SDL_Surface* s, float y) {
    return s->h - Units(s, 720 - y);
}

// Pixels of colour `c` (within `tolerance`) in the picture's rectangle [x0, x1) × [y0, y1), in pixels.
int CountNear(SDL_Surface* s, int x0, int y0, int x1, int y1, Rgb c, int tolerance) {
    int n = 0;
    for (int y = std::max(y0, 0); y < std::min(y1, s->h); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, s->w); ++x)
            if (Near(At(s, x, y), c, tolerance)) ++n;
    return n;
}

// Light pixels (a label's glyphs on a dark ground) in a rectangle of pixels.
int LightPixels(SDL_Surface* s, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const Rgb p = At(s, x, y);
            if (p.r > 180 && p.g > 180 && p.b > 180) ++n;
        }
    return n;
}

// The rows of column x whose colour is `c`: the first and one past the last, or {-1, -1}.
std::pair<int, int> RowsOf(SDL_Surface* s, int x, Rgb c, int tolerance) {
    int first = -1, last = -1;
    for (int y = 0; y < s->h; ++y)
        if (Near(At(s, x, y), c, tolerance)) {
            if (first < 0) first = y;
            last = y + 1;
        }
    return {first, last};
}

// The last frame of the farm played by its script for `frames` frames of 1/60 s, at `size`, as RGBA
// (the caller frees it).
SDL_Surface* FarmShot(int frames, const std::string& size, const std::string& keep_as) {
    yw_test::TempFolder dir("level-shot");
    const std::string png = (dir.path() / "shot.png").string();
    const std::string data = (dir.path() / "data").string();
    std::filesystem::create_directories(data);
    std::vector<std::string> words{"env"};
    if (*YW_CHILD_LSAN_OPTIONS) words.push_back(std::string("LSAN_OPTIONS=") + YW_CHILD_LSAN_OPTIONS);
    if (*YW_CHILD_PRELOAD) words.push_back(std::string("LD_PRELOAD=") + YW_CHILD_PRELOAD);
    for (const std::string& w : {std::string("xvfb-run"),
                                 std::string("-a"),
                                 std::string("-s"),
                                 std::string("-screen 0 1280x720x24"),
                                 std::string(YW_PLAY_TOOL),
                                 std::string("--content"),
                                 kContent,
                                 std::string("--scene"),
                                 std::string("Farm"),
                                 std::string("--script"),
                                 kContent + "/scripts/farm.input",
                                 std::string("--frame-time"),
                                 std::string("0.0166667"),
                                 std::string("--uncapped"),
                                 std::string("--frames"),
                                 std::to_string(frames),
                                 std::string("--data-dir"),
                                 data,
                                 std::string("--size"),
                                 size,
                                 std::string("--screenshot"),
                                 png})
        words.push_back(w);
    const yw_test::ProgramResult r = yw_test::RunProgram(words);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    if (const char* keep = std::getenv("YW_KEEP_SCREENSHOTS"); keep && *keep && r.exit_code == 0)
        std::filesystem::copy_file(png, std::filesystem::path(keep) / (keep_as + "-" + size + ".png"),
                                   std::filesystem::copy_options::overwrite_existing);
    return yw_test::LoadRgba(png);
}

bool HaveXvfb() {
    return std::system("command -v xvfb-run >/dev/null 2>&1") == 0;
}

// The banner is up at the top centre: without it the checks that the UI keeps clear of it prove nothing.
void ExpectTheBanner(SDL_Surface* s) {
    EXPECT_GT(
        CountNear(s, FromCentre(s, 330), FromTop(s, 4), FromCentre(s, 950), FromTop(s, 20), kBanner, 10),
        Units(s, 500) * Units(s, 12))
        << "no banner at the top centre";
}

// Tansy's line with its two choices, fifteen seconds in, the quest box showing "Three eggs" completed.
TEST(LevelScreenshot, TheDialoguePanelAndTheQuestBoxShowClearOfTheBanner) {
    if (!HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
    for (const std::string size : {"1280x720", "640x360", "800x600"}) {
        SCOPED_TRACE(size);
        SDL_Surface* s = FarmShot(920, size, "farm-dialogue");
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(std::to_string(s->w) + "x" + std::to_string(s->h), size);
        ExpectTheBanner(s);

        // The quest box, found by its warm stripe down its left edge: the whole card, out to its right
        // end, is its own dark ground and its text, with no banner over any of it.
        const auto [top, bottom] = RowsOf(s, FromLeft(s, 34), kWarm, 12);
        ASSERT_GE(top, 0) << "no quest box";
        EXPECT_GT(bottom - top, Units(s, 90));
        EXPECT_EQ(CountNear(s, FromLeft(s, 30), top, FromLeft(s, 490), bottom, kBanner, 24), 0)
            << "the banner over the quest box";
        EXPECT_GT(top, Units(s, 100)) << "the quest box in the banner's band";
        const Rgb right_end = yw_test::MeanAround(s, FromLeft(s, 480), (top + bottom) / 2, 2);
        EXPECT_LT(right_end.r + right_end.g + right_end.b, 100)
            << "the quest box's right end is not its ground";
        EXPECT_GT(LightPixels(s, FromLeft(s, 45), (top + bottom) / 2, FromLeft(s, 400), bottom),
                  Units(s, 300) * Units(s, 8) / 10)
            << "no quest title";

        // The panel, laid out from its two ends: its dark ground below the portrait and on both sides
        // of what it holds (nothing runs off the window at 4:3), the title box's warm colour, the
        // keyboard's highlight on the first choice, the second plain, and both labels drawn.
        for (const int x : {FromLeft(s, 100), FromLeft(s, 50), FromRight(s, 1230)}) {
            const Rgb ground = yw_test::MeanAround(s, x, FromBottom(s, 675), 2);
            EXPECT_LT(ground.r + ground.g + ground.b, 120) << x;
        }
        EXPECT_TRUE(Near(yw_test::MeanAround(s, FromLeft(s, 505), FromBottom(s, 405), 2), kWarm, 8));
        const Rgb first = yw_test::MeanAround(s, FromLeft(s, 600), FromBottom(s, 590), 2);
        const Rgb second = yw_test::MeanAround(s, FromRight(s, 1200), FromBottom(s, 590), 2);
        EXPECT_GT(first.r - second.r, 50);
        EXPECT_NEAR(second.b, 0.29 * 255, 12);
        // The arrow stands just left of the highlighted choice.
        EXPECT_TRUE(Near(yw_test::MeanAround(s, FromLeft(s, 255), FromBottom(s, 590), 2), kWarm, 12))
            << "no arrow";
        for (const int x : {FromLeft(s, 285), FromCentre(s, 795)})
            EXPECT_GT(LightPixels(s, x, FromBottom(s, 576), x + Units(s, 300), FromBottom(s, 604)),
                      Units(s, 100))
                << x;
        EXPECT_GT(
            LightPixels(s, FromLeft(s, 260), FromBottom(s, 440), FromRight(s, 1220), FromBottom(s, 475)),
            Units(s, 600) * Units(s, 10) / 10)
            << "no line of text";
        SDL_FreeSurface(s);
    }
}

// The journal opened on the active errand, with the ads' "Ad coming up…" showing under it.
TEST(LevelScreenshot, TheOpenJournalCoversTheQuestBoxAndKeepsClearOfTheBannerAndTheAdsText) {
    if (!HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
    for (const std::string size : {"1280x720", "640x360", "800x600"}) {
        SCOPED_TRACE(size);
        SDL_Surface* s = FarmShot(1170, size, "farm-journal");
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(std::to_string(s->w) + "x" + std::to_string(s->h), size);
        ExpectTheBanner(s);

        // The journal's extent, from its ground down a column left of the banner and of the ads text.
        const auto [top, bottom] = RowsOf(s, FromLeft(s, 200), kJournalGround, 4);
        ASSERT_GE(top, 0) << "no journal";
        EXPECT_GT(bottom - top, Units(s, 400));
        // Its heading band: the title's warm glyphs, and no banner in it anywhere across the panel.
        const int band = top + Units(s, 62);
        EXPECT_EQ(CountNear(s, FromLeft(s, 30), top, s->w - Units(s, 30), band, kBanner, 24), 0)
            << "the banner over the heading";
        EXPECT_GT(top, Units(s, 100)) << "the journal in the banner's band";
        EXPECT_GT(CountNear(s, FromCentre(s, 560), top, FromCentre(s, 720), band, kWarm, 30),
                  Units(s, 100) * Units(s, 10) / 10)
            << "no title";

        // The journal is over the quest box: no part of the box's stripe shows beside it.
        EXPECT_EQ(RowsOf(s, FromLeft(s, 34), kWarm, 12).first, -1)
            << "the quest box shows by the open journal";

        // "Ad coming up…" reads below the journal's bottom, on its own half-dark ground.
        const int ads_top = FromBottom(s, 636);
        EXPECT_LT(bottom, ads_top) << "the journal runs under the ads text";
        EXPECT_GT(CountNear(s, FromCentre(s, 540), ads_top, FromCentre(s, 740), FromBottom(s, 680),
                            Rgb{242, 193, 78}, 40),
                  Units(s, 60) * Units(s, 10) / 10)
            << "no ads text";
        SDL_FreeSurface(s);
    }
}

}  // namespace
