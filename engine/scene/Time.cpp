/*
 * Keeps the frame clock: each frame start stores the frame's durations and adds them to the
 * running totals.
 */
#include "engine/scene/Time.h"

namespace engine {

void Time::SetStepDuration(float seconds) {
    if (seconds > 0) step_ = seconds;
}

void Time::Reset() {
    frame_ = unscaled_frame_ = 0;
    step_ = 0.02f;
    scale_ = 1;
    game_time_ = real_time_ = 0;
    frame_count_ = 0;
    in_step_ = false;
    step_remainder_ = 0;
}

void Time::BeginFrame(float unscaled_duration) {
    if (unscaled_duration < 0) unscaled_duration = 0;
    unscaled_frame_ = unscaled_duration;
    frame_ = unscaled_duration * scale_;
    real_time_ += unscaled_duration;
    // At scale 0.5, a 0.1 s frame adds 0.05 here.
    game_time_ += frame_;
    ++frame_count_;
}

}  // namespace engine
