#pragma once
// A small hidden SDL window with a GL 3.3 core context, for tests of the render device. Without a
// display it starts a private Xvfb (when there is one) and points DISPLAY at it, so the suite needs
// no wrapper; it skips with a message where no window can be had, and under the sanitizers, whose
// leak checker trips over the GL driver's own allocations.
#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#define YW_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define YW_TEST_SANITIZED 1
#endif
#endif

namespace yw_test {

/// A display for the whole test program: DISPLAY as given, else a private Xvfb started once.
class TestDisplay {
public:
    static bool Ensure(std::string& why) {
        static TestDisplay display;
        why = display.why_;
        return display.ok_;
    }

private:
    TestDisplay() {
        const char* given = std::getenv("DISPLAY");
        if (given && *given) {
            ok_ = true;
            return;
        }
        int fds[2];
        if (pipe(fds) != 0) {
            why_ = "no display and no pipe for Xvfb";
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            // Goes with the test program, however that ends.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        // Xvfb writes the number of the display it took once it is ready for clients.
        std::string number;
        char ch;
        while (read(fds[0], &ch, 1) == 1 && ch != '\n')
            number += ch;
        close(fds[0]);
        if (number.empty()) {
            why_ = "no display (DISPLAY is unset) and Xvfb could not be started";
            return;
        }
        setenv("DISPLAY", (":" + number).c_str(), 1);
        ok_ = true;
    }
    ~TestDisplay() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }

    bool ok_ = false;
    pid_t pid_ = -1;
    std::string why_;
};

class GlTestWindow : public ::testing::Test {
public:
    static constexpr int kWidth = 160;
    static constexpr int kHeight = 120;

protected:
    void SetUp() override {
#ifdef YW_TEST_SANITIZED
        GTEST_SKIP() << "window tests run in the default build only (the GL driver's allocations upset the "
                        "sanitizers)";
#endif
        std::string why;
        if (!TestDisplay::Ensure(why)) GTEST_SKIP() << why;
        if (SDL_Init(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no display: " << SDL_GetError();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        window_ = SDL_CreateWindow("device test", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, kWidth,
                                   kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window_) GTEST_SKIP() << "no window: " << SDL_GetError();
        context_ = SDL_GL_CreateContext(window_);
        if (!context_) GTEST_SKIP() << "no GL 3.3 core context: " << SDL_GetError();
    }
    void TearDown() override {
        if (context_) SDL_GL_DeleteContext(context_);
        if (window_) SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    /// The back buffer's pixel at (x, y), from the bottom-left corner, as 0..255 RGBA.
    static std::array<int, 4> Pixel(int x, int y) {
        std::uint8_t p[4] = {};
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return {p[0], p[1], p[2], p[3]};
    }

    /// Whether every pixel of the square of side 2r+1 around (x, y) is within `tolerance` of `rgb`
    /// (0..1) in each channel; `where` names the first that is not.
    static ::testing::AssertionResult RegionIs(int x, int y, int r, std::array<float, 3> rgb, int tolerance) {
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx) {
                const auto p = Pixel(x + dx, y + dy);
                for (int c = 0; c < 3; ++c) {
                    const int want = static_cast<int>(rgb[c] * 255 + 0.5f);
                    if (std::abs(p[c] - want) > tolerance)
                        return ::testing::AssertionFailure()
                               << "pixel (" << x + dx << ", " << y + dy << ") is (" << p[0] << ", " << p[1]
                               << ", " << p[2] << "), not within " << tolerance << " of ("
                               << int(rgb[0] * 255 + 0.5f) << ", " << int(rgb[1] * 255 + 0.5f) << ", "
                               << int(rgb[2] * 255 + 0.5f) << ")";
                }
            }
        return ::testing::AssertionSuccess();
    }

    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
};

}  // namespace yw_test
