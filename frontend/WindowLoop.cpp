#include "frontend/WindowLoop.h"

#include <algorithm>

namespace frontend {

bool WindowLoop::BeforeFrame(float& duration) {
    // The previous frame is shown here rather than as it ends, so that the last frame of a run stays in
    // the back buffer for a screenshot.
    PresentLast();
    if (!platform_.PollEvents()) return false;
    const auto now = std::chrono::steady_clock::now();
    if (!fixed_ && started_)
        duration = std::min(kMaxFrameTime, std::chrono::duration<float>(now - last_).count());
    if (!started_) first_ = now;
    started_ = true;
    last_ = now;
    return true;
}

void WindowLoop::AfterFrame() {
    device_.DrawFrame(platform_.sizes().drawable_width, platform_.sizes().drawable_height);
    drawn_ = true;
    ++drawn_frames_;
    if (keep_stats)
        prepare_us.push_back(std::chrono::duration<double, std::micro>(device_.last_prepare()).count());
}

void WindowLoop::PresentLast() {
    if (!drawn_) return;
    platform_.Present();
    drawn_ = false;
    end_ = std::chrono::steady_clock::now();
}

double WindowLoop::drawn_seconds() const {
    return std::chrono::duration<double>(end_ - first_).count();
}

}  // namespace frontend
