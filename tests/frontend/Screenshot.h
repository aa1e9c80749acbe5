#pragma once
// Reading colours back from a screenshot (an RGBA surface, y counted from the picture's top).
#include <SDL.h>

namespace yw_test {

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
