#pragma once
// The platform side of the window: an SDL window with an OpenGL 3.3 core context (through libepoxy),
// its events into engine::Input (see InputMapping), and presenting frames, synchronised to the display
// where the driver allows it and held to a frame cap where it does not. It draws nothing itself: a
// render device draws the engine's draw lists into its context.
#include <SDL.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/Expected.h"
#include "frontend/InputMapping.h"

namespace frontend {

struct WindowOptions {
    std::string title = "Yarnwick";
    /// In window points; the drawable may have more pixels on a high-DPI display.
    int width = engine::Input::kDefaultScreenWidth;
    int height = engine::Input::kDefaultScreenHeight;
    /// No vsync and no frame cap: frames as fast as they come.
    bool uncapped = false;
    /// The frame cap when the driver cannot synchronise to the display and the display names no rate.
    int fallback_rate = 60;
};

class Platform {
public:
    /// Opens the window and its context. A fault (no display, no OpenGL 3.3 core) comes back as one
    /// line saying so, with everything opened so far closed again.
    static engine::Expected<std::unique_ptr<Platform>> Open(const WindowOptions& options);
    ~Platform();
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

    /// Reports the events that came since the last call. false once the window was closed.
    bool PollEvents();
    /// Shows the frame drawn into the back buffer, then waits out the frame cap if there is one.
    void Present();
    /// Saves the back buffer (what the last frame drew, before Present) as a PNG file.
    engine::Status SaveScreenshot(const std::filesystem::path& file) const;

    const WindowSizes& sizes() const { return mapping_.sizes(); }
    InputMapping& mapping() { return mapping_; }
    /// True when presenting waits for the display (the driver took a swap interval).
    bool vsync() const { return vsync_; }
    /// Frames per second the cap holds to; 0 for none.
    int frame_cap() const { return frame_cap_; }
    SDL_Window* window() const { return window_; }

private:
    Platform() = default;
    WindowSizes QuerySizes() const;

    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    InputMapping mapping_;
    bool vsync_ = false;
    int frame_cap_ = 0;
    std::chrono::steady_clock::time_point next_frame_{};
};

}  // namespace frontend
