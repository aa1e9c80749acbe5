#pragma once
// The window's part in the game loop (engine::HeadlessRunner::Run): before each frame the platform's
// events go into engine::Input and the previous frame is shown; after it the device draws it.
//
// With a fixed frame time every frame lasts exactly that, whatever the wall clock did, so an input
// script plays as it does headless. Without one a frame lasts the wall-clock time since the previous,
// at most kMaxFrameTime (a stall, a window being dragged, must not throw the world a second ahead).
#include <chrono>
#include <vector>

#include "engine/headless/HeadlessRunner.h"
#include "frontend/Platform.h"
#include "frontend/RenderDevices.h"

namespace frontend {

class WindowLoop final : public engine::FrameHooks {
public:
    static constexpr float kMaxFrameTime = 0.1f;

    WindowLoop(Platform& platform, FrameDevice& device, bool fixed_frame_time)
        : platform_(platform), device_(device), fixed_(fixed_frame_time) {}

    bool BeforeFrame(float& duration) override;
    void AfterFrame() override;
    /// Shows the last frame drawn, if it is not shown yet (after a screenshot of it, say).
    void PresentLast();

    /// Frames drawn, their wall-clock seconds from the first frame's start to the last's end, and the
    /// device's preparation time of each (kept when `keep_stats` was set).
    bool keep_stats = false;
    std::vector<double> prepare_us;
    long drawn_frames() const { return drawn_frames_; }
    double drawn_seconds() const;

private:
    Platform& platform_;
    FrameDevice& device_;
    bool fixed_;
    bool drawn_ = false;
    bool started_ = false;
    std::chrono::steady_clock::time_point last_{};
    std::chrono::steady_clock::time_point first_{};
    std::chrono::steady_clock::time_point end_{};
    long drawn_frames_ = 0;
};

}  // namespace frontend
