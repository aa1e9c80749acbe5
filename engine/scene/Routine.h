#pragma once
// Timed routines: C++20 coroutines that wait for game time and resume on later frames.
//
//   engine::Routine Blink(Light& light) {
//       for (;;) {
//           light.on = !light.on;
//           co_await engine::Wait(0.5f);      // half a second of (scaled) game time
//       }
//   }
//   handle = StartRoutine(Blink(light));      // from a component; runs at once up to the first wait
//
// A routine may co_await another Routine, which runs to its end before the caller goes on. Routines
// are resumed in the frame loop after the frame updates. A routine stops when its handle stops it,
// when its component calls StopAllRoutines, or when its object is switched off or destroyed.
#include <coroutine>
#include <cstdint>
#include <functional>
#include <utility>

#include "engine/core/Handle.h"

namespace engine {

class Component;

namespace detail {
struct RoutineState;
}

class [[nodiscard]] Routine {
public:
    struct promise_type {
        std::coroutine_handle<> continuation;
        detail::RoutineState* state = nullptr;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() noexcept;
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    ~Routine() {
        if (handle_) handle_.destroy();
    }

    // Awaiting a routine from another one runs it as a part of the caller.
    bool await_ready() const noexcept { return !handle_ || handle_.done(); }
    std::coroutine_handle<> await_suspend(Handle caller) noexcept;
    void await_resume() const noexcept {}

    Handle release() { return std::exchange(handle_, {}); }

private:
    explicit Routine(Handle h) : handle_(h) {}
    Handle handle_;
};

/// Waits `seconds` of scaled game time (at least until the next frame).
struct Wait {
    explicit Wait(float seconds) : seconds(seconds) {}
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

/// Waits `seconds` of real time, whatever the time scale.
struct WaitUnscaled {
    explicit WaitUnscaled(float seconds) : seconds(seconds) {}
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

/// Waits until the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

/// Waits until `condition` is true, checking once a frame.
struct WaitUntil {
    explicit WaitUntil(std::function<bool()> condition) : condition(std::move(condition)) {}
    std::function<bool()> condition;
    bool await_ready() const { return condition(); }
    void await_suspend(Routine::Handle h) noexcept;
    void await_resume() const noexcept {}
};

/// Stops a routine; reads as not running once it ended or was stopped.
class RoutineHandle {
public:
    RoutineHandle() = default;
    void Stop() const;
    bool running() const;
    explicit operator bool() const { return running(); }

private:
    friend class Routines;
    explicit RoutineHandle(std::uint32_t id) : id_(id) {}
    std::uint32_t id_ = 0;
};

/// The scheduler of every timed routine and delayed call of the process.
class Routines {
public:
    static RoutineHandle Start(Component& owner, Routine routine);
    static void Stop(std::uint32_t id);
    static void StopAll(const Component& owner);
    static bool IsRunning(std::uint32_t id);
    static int Count();

    /// Calls `call` once after `delay` seconds of game time, unless `owner` is gone by then.
    /// `name` lets Cancel find it.
    static void Delay(Component& owner, const void* key, float delay, std::function<void()> call);
    static void CancelDelayed(const Component& owner, const void* key);
    static bool HasDelayed(const Component& owner, const void* key);

    /// Resumes the routines and runs the delayed calls that are due. The frame loop calls it once a
    /// frame, after the frame updates.
    static void Tick();
    /// Stops everything (the frame loop does this when it shuts down).
    static void Clear();
};

}  // namespace engine
