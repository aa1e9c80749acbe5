/*
 * Opens one SDL window with its OpenGL context, feeds SDL's events to the input mapping and paces
 * frames as they are shown. Open settles whether vsync, a frame cap or neither holds the pace, and
 * Present obeys that choice. The sizes live in the mapping, so the screenshot reads its dimensions
 * from there. A screenshot has to be taken after drawing and before Present, while the frame is
 * still in the back buffer.
 */
#include "frontend/Platform.h"

#include <SDL_image.h>
#include <epoxy/gl.h>

#include <thread>
#include <vector>

namespace frontend {

namespace {
// SDL gives an empty string when no error is set, so the fallback keeps messages from ending in
// empty brackets.
std::string SdlError() {
    const char* e = SDL_GetError();
    return e && *e ? e : "no reason given";
}

// A variable set to an empty string counts as unset: DISPLAY="" is no display.
bool EnvironmentSet(const char* name) {
    const char* value = SDL_getenv(name);
    return value && *value;
}

/// SDL falls back to drivers that show nothing to anyone; a person asking for one by name gets it.
bool ShowsNothing(const char* driver) {
    const std::string d = driver ? driver : "";
    return d == "offscreen" || d == "dummy" || d == "evdev";
}
}  // namespace

// Until the Platform object exists, a failing step has to shut SDL down by hand. From then on an
// early return is enough: the destructor closes whatever was made, and the error text is built
// before it runs, so SdlError() still reports the failing call.
engine::Expected<std::unique_ptr<Platform>> Platform::Open(const WindowOptions& options) {
    // Touches reach the engine as touches; SDL's mouse events made of them would click a second time.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    const bool driver_chosen = EnvironmentSet("SDL_VIDEODRIVER");
    // Asked without a display, SDL's Wayland probe prints a complaint of its own before failing over.
    if (!driver_chosen && !EnvironmentSet("DISPLAY") && !EnvironmentSet("WAYLAND_DISPLAY"))
        return engine::MakeError("no display (neither DISPLAY nor WAYLAND_DISPLAY is set)");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return engine::MakeError("no display (" + SdlError() + ")");
    if (!driver_chosen && ShowsNothing(SDL_GetCurrentVideoDriver())) {
        // The name is copied while video is still up; after the shutdown SDL has no current driver
        // to name.
        const std::string driver = SDL_GetCurrentVideoDriver();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Quit();
        return engine::MakeError("no display (SDL found only its " + driver + " driver)");
    }
    std::unique_ptr<Platform> p(new Platform());
    // SDL reads these attributes when it creates the window and the context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    p->window_ =
        SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                         options.height, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!p->window_) return engine::MakeError("no window (" + SdlError() + ")");
    p->context_ = SDL_GL_CreateContext(p->window_);
    if (!p->context_) return engine::MakeError("no OpenGL 3.3 core context (" + SdlError() + ")");
    // A driver may hand out an older context than asked for instead of failing.
    if (const int version = epoxy_gl_version(); version < 33)
        return engine::MakeError("no OpenGL 3.3 core context (the driver gives OpenGL " +
                                 std::to_string(version / 10) + "." + std::to_string(version % 10) + ")");

    if (options.uncapped) {
        SDL_GL_SetSwapInterval(0);
    } else {
        // SDL returns 0 when the driver accepts the interval. On a refusal the cap comes from the
        // display's refresh rate; SDL reports 0 for an unknown rate, and then fallback_rate is
        // used. With vsync or uncapped, frame_cap_ stays 0.
        p->vsync_ = SDL_GL_SetSwapInterval(1) == 0;
        if (!p->vsync_) {
            SDL_DisplayMode mode{};
            const int display = SDL_GetWindowDisplayIndex(p->window_);
            p->frame_cap_ =
                display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0
                    ? mode.refresh_rate
                    : options.fallback_rate;
        }
    }
    // The callback holds the SDL window itself, not the Platform, so it may be called only while
    // that window exists.
    SDL_Window* window = p->window_;
    p->mapping_ = InputMapping([window](int, int) {
        WindowSizes s;
        SDL_GetWindowSize(window, &s.window_width, &s.window_height);
        SDL_GL_GetDrawableSize(window, &s.drawable_width, &s.drawable_height);
        return s;
    });
    // Gives sizes() real values before the first event arrives.
    p->mapping_.SetSizes(p->QuerySizes());
    // SDL sends typed text as events only while text input is on.
    SDL_StartTextInput();
    p->next_frame_ = std::chrono::steady_clock::now();
    return p;
}

// Also runs on a half-opened Platform, hence the null checks. The context goes before the window
// it was made for, and both before SDL shuts down.
Platform::~Platform() {
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
}

WindowSizes Platform::QuerySizes() const {
    WindowSizes s;
    SDL_GetWindowSize(window_, &s.window_width, &s.window_height);
    SDL_GL_GetDrawableSize(window_, &s.drawable_width, &s.drawable_height);
    return s;
}

bool Platform::PollEvents() {
    SDL_Event event;
    // A false from Handle is kept until the queue is empty, so events queued behind it still reach
    // the mapping.
    bool open = true;
    while (SDL_PollEvent(&event))
        if (!mapping_.Handle(event)) open = false;
    return open;
}

void Platform::Present() {
    SDL_GL_SwapWindow(window_);
    if (frame_cap_ <= 0) return;
    using clock = std::chrono::steady_clock;
    const auto period =
        std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(1.0 / frame_cap_));
    // Deadlines advance from the previous deadline, not from now, so small sleep errors don't add
    // up. At a cap of 50 the period is 20 ms: with the last deadline at 100 ms, a frame ready at
    // 112 sleeps until 120, while one ready at 130 returns at once and the next deadline becomes
    // 150.
    next_frame_ += period;
    const auto now = clock::now();
    // A frame that ran long starts the schedule anew instead of racing to catch up.
    if (next_frame_ < now) {
        next_frame_ = now;
        return;
    }
    std::this_thread::sleep_until(next_frame_);
}

engine::Status Platform::SaveScreenshot(const std::filesystem::path& file) const {
    const int w = sizes().drawable_width;
    const int h = sizes().drawable_height;
    std::vector<unsigned char> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // GL's rows run bottom to top, a PNG's top to bottom.
    const std::size_t row = static_cast<std::size_t>(w) * 4;
    std::vector<unsigned char> flipped(pixels.size());
    for (int y = 0; y < h; ++y)
        std::copy_n(pixels.data() + static_cast<std::size_t>(h - 1 - y) * row, row,
                    flipped.data() + static_cast<std::size_t>(y) * row);
    // The surface borrows the pixels of `flipped` instead of copying them, so the vector must
    // outlive it.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(flipped.data(), w, h, 32, static_cast<int>(row),
                                                              SDL_PIXELFORMAT_RGBA32);
    if (!surface) return engine::MakeError("screenshot " + file.string() + ": " + SdlError());
    const int saved = IMG_SavePNG(surface, file.string().c_str());
    SDL_FreeSurface(surface);
    if (saved != 0) return engine::MakeError("screenshot " + file.string() + ": " + SdlError());
    return {};
}

}  // namespace frontend
