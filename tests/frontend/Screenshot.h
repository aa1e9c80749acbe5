#pragma once
// Reading colours back from a screenshot (an RGBA surface, y counted from the picture's top).
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <string>

namespace yw_test {

/// The PNG file `png` as an RGBA surface, which the caller frees; nullptr, with the test's failure
/// recorded, when it cannot be read.
inline SDL_Surface* LoadRgba(const std::string& png) {
    SDL_Surface* loaded = IMG_Load(png.c_str());
    EXPECT_NE(loaded, nullptr) << IMG_GetError();
    if (!loaded) return nullptr;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    return s;
}

struct Rgb {
    int r, g, b;
};

/// The mean colour of the square of `half` pixels around (x, y).
inline Rgb MeanAround(SDL_Surface* s, int x, int y, int half) {
    long r = 0, g = 0, b = 0, n = 0;
    for (int yy = y - half; yy <= y + half; ++yy)
        for (int xx = x - half; xx <= x + half; ++xx) {
            const auto* p = static_cast<const Uint8*>(s->pixels) + yy * s->pitch + xx * 4;
            r += p[0];
            g += p[1];
            b += p[2];
            ++n;
        }
    return {static_cast<int>(r / n), static_cast<int>(g / n), static_cast<int>(b / n)};
}

}  // namespace yw_test
