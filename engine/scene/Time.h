#pragma once
// The clock of the frame loop. The frame duration is the (scaled) time since the previous frame;
// the step duration is the fixed physics step. While a physics step runs, FrameDuration() answers the
// step duration, so code written for either phase reads the time that applies to it.
#include <cstdint>

namespace engine {

class Time {
public:
    /// Scaled seconds since the previous frame (the step duration inside a physics step).
    static float FrameDuration() { return in_step_ ? step_ : frame_; }
    static float UnscaledFrameDuration() { return unscaled_frame_; }
    /// The fixed physics step in seconds; 0.02 unless changed.
    static float StepDuration() { return step_; }
    static void SetStepDuration(float seconds);
    /// 1 is normal speed, 0 stops game time (no physics steps, routines wait).
    static float Scale() { return scale_; }
    static void SetScale(float scale) { scale_ = scale < 0 ? 0 : scale; }
    /// Scaled seconds since the clock was reset.
    static double GameTime() { return game_time_; }
    /// Unscaled seconds since the clock was reset.
    static double RealTime() { return real_time_; }
    static std::int64_t FrameCount() { return frame_count_; }
    static bool InPhysicsStep() { return in_step_; }
    /// Game seconds fed to the physics since its last step, which the next step will take up:
    /// 0 up to (not quite) one step duration. Set after the frame's physics steps.
    static double StepRemainder() { return step_remainder_; }
    /// StepRemainder() in steps, 0..1: how far the frame has got from the last step towards the next.
    /// What a drawing blends by between a body's last two step poses.
    static float StepInterpolation() {
        const double t = step_remainder_ / step_;
        return t <= 0 ? 0.0f : t >= 1 ? 1.0f : static_cast<float>(t);
    }

    /// Back to zero: scale 1, step 0.02. The frame loop calls it when it starts.
    static void Reset();

private:
    friend class Runtime;
    static void BeginFrame(float unscaled_duration);
    static void SetInStep(bool in_step) { in_step_ = in_step; }
    static void SetStepRemainder(double seconds) { step_remainder_ = seconds; }

    static inline float frame_ = 0;
    static inline float unscaled_frame_ = 0;
    static inline float step_ = 0.02f;
    static inline float scale_ = 1;
    static inline double game_time_ = 0;
    static inline double real_time_ = 0;
    static inline std::int64_t frame_count_ = 0;
    static inline bool in_step_ = false;
    static inline double step_remainder_ = 0;
};

}  // namespace engine
