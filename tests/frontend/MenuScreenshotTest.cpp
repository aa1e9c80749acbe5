// The game's menu in a real window under Xvfb at a large and a small size: the character screen of a
// first launch, and the profile display of a later one (the same data folder, after a name was
// confirmed).
//
// With YW_KEEP_SCREENSHOTS=DIR in the environment every picture taken is also kept as DIR/NAME.png (how
// the reviewed pictures in docs/images are made).
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/frontend/Screenshot.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempFolder.h"

namespace {

const std::string kContent = YW_CONTENT_DIR;

using yw_test::Rgb;

bool Near(Rgb a, Rgb b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

// The mean colour around (x, y) of the 1280 × 720 picture, scaled to the picture's size.
Rgb MeanAroundScaled(SDL_Surface* s, float x, float y, int half) {
    return yw_test::MeanAround(s, static_cast<int>(x * static_cast<float>(s->w) / 1280),
                               static_cast<int>(y * static_cast<float>(s->h) / 720), half);
}

// Pixels in a rectangle of the 1280 × 720 picture for which `test` holds.
template <typename Test>
int Count(SDL_Surface* s, float x0, float y0, float x1, float y1, Test test) {
    const float kx = static_cast<float>(s->w) / 1280, ky = static_cast<float>(s->h) / 720;
    int n = 0;
    for (int y = static_cast<int>(y0 * ky); y < static_cast<int>(y1 * ky); ++y)
        for (int x = static_cast<int>(x0 * kx); x < static_cast<int>(x1 * kx); ++x) {
            const auto* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4;
            if (test(Rgb{p[0], p[1], p[2]})) ++n;
        }
    return n;
}
bool Light(Rgb p) {
    return p.r > 180 && p.g > 180 && p.b > 180;
}
bool Dark(Rgb p) {
    return p.r + p.g + p.b < 200;
}

// The Menu played with `script` (none if empty) for `frames` frames over the data folder `data`, at
// `size`, as RGBA (the caller frees it).
SDL_Surface* MenuShot(const std::filesystem::path& data, const std::string& script, int frames,
                      const std::string& size, const std::string& keep_as) {
    yw_test::TempFolder dir("menu-shot");
    const std::string png = (dir.path() / "shot.png").string();
    std::vector<std::string> words{"env"};
    if (*YW_CHILD_LSAN_OPTIONS) words.push_back(std::string("LSAN_OPTIONS=") + YW_CHILD_LSAN_OPTIONS);
    if (*YW_CHILD_PRELOAD) words.push_back(std::string("LD_PRELOAD=") + YW_CHILD_PRELOAD);
    for (const std::string& w :
         {std::string("xvfb-run"), std::string("-a"), std::string("-s"), std::string("-screen 0 1280x720x24"),
          std::string(YW_PLAY_TOOL), std::string("--content"), kContent, std::string("--scene"),
          std::string("Menu"), std::string("--frame-time"), std::string("0.0166667"),
          std::string("--uncapped"), std::string("--frames"), std::to_string(frames),
          std::string("--data-dir"), data.string(), std::string("--size"), size})
        words.push_back(w);
    if (!script.empty()) {
        const auto file = dir.path() / "menu.input";
        std::ofstream(file) << script;
        words.insert(words.end(), {"--script", file.string()});
    }
    words.insert(words.end(), {"--screenshot", png});
    const yw_test::ProgramResult r = yw_test::RunProgram(words);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    if (const char* keep = std::getenv("YW_KEEP_SCREENSHOTS");
        keep && *keep && !keep_as.empty() && r.exit_code == 0)
        std::filesystem::copy_file(png, std::filesystem::path(keep) / (keep_as + "-" + size + ".png"),
                                   std::filesystem::copy_options::overwrite_existing);
    return yw_test::LoadRgba(png);
}

const std::string kTypeRosa =
    "at 0.1 click /Canvas/CharacterScreen/Panel/NameField\n"
    "at 0.2 text \"Rosa\"\n"
    "at 0.3 click /Canvas/CharacterScreen/Panel/Photos/Photo3\n";

constexpr Rgb kScreenPanel{44, 58, 88};

TEST(MenuScreenshot, TheFirstLaunchShowsTheCharacterScreenAndTheNextTheProfile) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
    for (const std::string size : {"1280x720", "640x360"}) {
        SCOPED_TRACE(size);
        yw_test::TempFolder data("menu-data");

        // First launch, "Rosa" typed and her photo chosen: the character screen's panel over everything,
        // its title, the name in the light field, the chosen photo framed in green and the others in
        // white, and Confirm.
        SDL_Surface* s = MenuShot(data.path(), kTypeRosa, 40, size, "menu-first-launch");
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(std::to_string(s->w) + "x" + std::to_string(s->h), size);
        EXPECT_TRUE(Near(MeanAroundScaled(s, 300, 620, 3), kScreenPanel, 10));
        EXPECT_TRUE(Near(MeanAroundScaled(s, 980, 100, 3), kScreenPanel, 10));
        EXPECT_GT(Count(s, 460, 100, 820, 150, Light), 400 * s->w / 1280 * s->h / 720) << "no title";
        const Rgb field = MeanAroundScaled(s, 860, 220, 3);
        EXPECT_GT(field.r + field.g + field.b, 660) << "no name field";
        EXPECT_GT(Count(s, 405, 200, 520, 240, Dark), 150 * s->w / 1280 * s->h / 720) << "no typed name";
        const Rgb chosen = MeanAroundScaled(s, 713, 400, 1), other = MeanAroundScaled(s, 593, 400, 1);
        EXPECT_GT(chosen.g - chosen.r, 120) << "the chosen photo is not framed green";
        EXPECT_TRUE(Light(other)) << "an unchosen photo is not framed white";
        const Rgb confirm = MeanAroundScaled(s, 540, 560, 2);
        EXPECT_GT(confirm.b - confirm.r, 80) << "no Confirm button";
        EXPECT_GT(Count(s, 540, 545, 740, 575, Light), 100 * s->w / 1280 * s->h / 720) << "no Confirm label";
        SDL_FreeSurface(s);

        // Confirmed; the next launch over the same data shows the profile display and Play, and no
        // character screen.
        s = MenuShot(data.path(), kTypeRosa + "at 0.4 click /Canvas/CharacterScreen/Panel/Confirm\n", 40,
                     size, "");
        ASSERT_NE(s, nullptr);
        SDL_FreeSurface(s);
        s = MenuShot(data.path(), "", 20, size, "menu-relaunch");
        ASSERT_NE(s, nullptr);
        EXPECT_FALSE(Near(MeanAroundScaled(s, 980, 100, 3), kScreenPanel, 10))
            << "the character screen is up";
        EXPECT_GT(Count(s, 480, 60, 800, 130, [](Rgb p) { return p.r > 200 && p.g > 170 && p.b < 160; }),
                  1500 * s->w / 1280 * s->h / 720)
            << "no game title";
        const Rgb frame = MeanAroundScaled(s, 304, 380, 1);
        EXPECT_TRUE(frame.r > 200 && frame.g > 170 && frame.b < 150) << "no photo frame";
        EXPECT_GT(Count(s, 330, 515, 490, 565, Light), 300 * s->w / 1280 * s->h / 720) << "no name";
        const Rgb play = MeanAroundScaled(s, 720, 300, 2);
        EXPECT_GT(play.g - play.r, 40) << "no Play button";
        EXPECT_GT(Count(s, 800, 305, 940, 355, Light), 400 * s->w / 1280 * s->h / 720) << "no Play label";
        SDL_FreeSurface(s);
    }
}

}  // namespace
