/*
 * Schedules coroutines and delayed calls on behalf of components from one process-wide store.
 * Starting a routine runs its body at once to its first wait, which records what it waits for and
 * the current frame in a shared state record. A tick, meant to run once per frame, resumes the
 * routines whose wait is over, then makes the delayed calls that are due. Nested routines share
 * the record of the outermost one, so a single entry tracks the whole chain. Cancelled or finished
 * entries are only marked, and the tick removes them after its loops.
 */
#include "engine/scene/Routine.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Time.h"

namespace engine {
namespace detail {

enum class WaitKind { None, GameTime, RealTime, Frame, Until };

struct RoutineState {
    std::uint32_t id = 0;
    Routine::Handle root;
    std::coroutine_handle<> leaf;  // the innermost routine, where the wait is
    Ref<Component> owner;
    // Serves only for comparing addresses in StopAll; it is never dereferenced, so it may outlive
    // the component.
    const Component* owner_key = nullptr;
    WaitKind wait = WaitKind::None;
    double wake = 0;
    std::int64_t suspended_frame = 0;
    std::function<bool()> until;
    bool running = false;
    bool stopped = false;
    bool done = false;
};

struct DelayedCall {
    Ref<Component> owner;
    const Component* owner_key;
    const void* key;
    double due;
    std::int64_t frame;
    std::function<void()> call;
    bool done = false;
};

struct Scheduler {
    // Held by pointer because promises and Tick keep the address of a state while the vector may
    // grow.
    std::vector<std::unique_ptr<RoutineState>> routines;
    std::vector<DelayedCall> delayed;
    std::uint32_t next_id = 0;
    int ticking = 0;
};

Scheduler& Sched() {
    static Scheduler s;
    return s;
}

// Recording the innermost handle lets Resume continue there directly, without walking down from
// the root.
void Suspend(Routine::Handle h, WaitKind kind, double wake) {
    RoutineState* st = h.promise().state;
    st->leaf = h;
    st->wait = kind;
    st->wake = wake;
    st->suspended_frame = Time::FrameCount();
}

void Destroy(RoutineState& st) {
    if (st.root) st.root.destroy();  // the root owns the routines it awaits, so the chain goes too
    st.root = {};
    st.done = true;
}

// Runs a routine from its current suspension point to the next one (or its end).
void Resume(RoutineState& st) {
    // While this is set, Stop and StopAll only raise `stopped`: destroying a coroutine that is not
    // suspended is undefined behaviour.
    st.running = true;
    st.wait = WaitKind::None;
    st.leaf.resume();
    st.running = false;
    if (st.root.done() || st.stopped) Destroy(st);
}

}  // namespace detail

using detail::RoutineState;
using detail::Sched;
using detail::WaitKind;

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
    promise_type& p = h.promise();
    // A nested routine has ended: its caller becomes the leaf again and continues at once, within
    // the same Resume. A root has no continuation, so control returns to Resume, which finds it
    // done and destroys it.
    if (p.continuation) {
        p.state->leaf = p.continuation;
        return p.continuation;
    }
    return std::noop_coroutine();
}

void Routine::promise_type::unhandled_exception() noexcept {
    std::fputs("engine: a timed routine threw an exception\n", stderr);
    std::terminate();
}

// Returning the child's handle starts it immediately, with no frame in between. It must have the
// state first, since its own waits store into it.
std::coroutine_handle<> Routine::await_suspend(Handle caller) noexcept {
    handle_.promise().continuation = caller;
    handle_.promise().state = caller.promise().state;
    caller.promise().state->leaf = handle_;
    return handle_;
}

void Wait::await_suspend(Routine::Handle h) const noexcept {
    // The wake time is absolute: Wait(0.5) at game time 12.0 ends on the first later-frame tick
    // where game time is at least 12.5.
    detail::Suspend(h, WaitKind::GameTime, Time::GameTime() + seconds);
}

void WaitUnscaled::await_suspend(Routine::Handle h) const noexcept {
    detail::Suspend(h, WaitKind::RealTime, Time::RealTime() + seconds);
}

void NextFrame::await_suspend(Routine::Handle h) const noexcept {
    detail::Suspend(h, WaitKind::Frame, 0);
}

void WaitUntil::await_suspend(Routine::Handle h) noexcept {
    detail::Suspend(h, WaitKind::Until, 0);
    h.promise().state->until = condition;
}

void RoutineHandle::Stop() const {
    Routines::Stop(id_);
}
bool RoutineHandle::running() const {
    return id_ != 0 && Routines::IsRunning(id_);
}

RoutineHandle Routines::Start(Component& owner, Routine routine) {
    // Ownership of the coroutine frame moves here, so each path below must destroy it or store it
    // in a state.
    Routine::Handle h = routine.release();
    if (!h) return {};
    if (!owner.alive() || !owner.object().active_in_hierarchy()) {
        h.destroy();
        return {};
    }
    auto& s = Sched();
    auto st = std::make_unique<RoutineState>();
    st->id = ++s.next_id;
    // Id 0 marks an empty handle, so when the counter wraps from 4294967295 to 0, the routine gets
    // 1.
    if (st->id == 0) st->id = ++s.next_id;
    st->root = h;
    st->leaf = h;
    st->owner = &owner;
    st->owner_key = &owner;
    h.promise().state = st.get();
    RoutineState& ref = *st;
    s.routines.push_back(std::move(st));
    // The body may finish in this call. The state then stays listed as done until a tick sweeps
    // it, and the returned handle reads as not running.
    detail::Resume(ref);
    return RoutineHandle(ref.id);
}

void Routines::Stop(std::uint32_t id) {
    for (auto& st : Sched().routines) {
        if (st->id != id || st->done) continue;
        // A routine that stops itself is torn down once it reaches its next suspension.
        if (st->running)
            st->stopped = true;
        else
            detail::Destroy(*st);
    }
}

void Routines::StopAll(const Component& owner) {
    for (auto& st : Sched().routines) {
        if (st->owner_key != &owner || st->done) continue;
        if (st->running)
            st->stopped = true;
        else
            detail::Destroy(*st);
    }
}

bool Routines::IsRunning(std::uint32_t id) {
    for (const auto& st : Sched().routines)
        if (st->id == id) return !st->done && !st->stopped;
    return false;
}

int Routines::Count() {
    int n = 0;
    for (const auto& st : Sched().routines)
        n += st->done ? 0 : 1;
    return n;
}

void Routines::Delay(Component& owner, const void* key, float delay, std::function<void()> call) {
    Sched().delayed.push_back(
        {Ref<Component>(&owner), &owner, key, Time::GameTime() + delay, Time::FrameCount(), std::move(call)});
}

void Routines::CancelDelayed(const Component& owner, const void* key) {
    // A null key cancels every call of the owner. Entries are marked, not erased, so the indices
    // Tick is using stay valid.
    for (auto& d : Sched().delayed)
        if (d.owner_key == &owner && (key == nullptr || d.key == key)) d.done = true;
}

bool Routines::HasDelayed(const Component& owner, const void* key) {
    // Here a null key is no wildcard: it matches only calls that were stored with a null key.
    for (const auto& d : Sched().delayed)
        if (!d.done && d.owner_key == &owner && d.key == key && d.owner.get()) return true;
    return false;
}

void Routines::Tick() {
    auto& s = Sched();
    const double game = Time::GameTime();
    const double real = Time::RealTime();
    const std::int64_t frame = Time::FrameCount();

    // Routines started during this pass wait for the next frame.
    const std::size_t n = s.routines.size();
    for (std::size_t i = 0; i < n; ++i) {
        RoutineState& st = *s.routines[i];
        // A routine that suspended in this frame is skipped, so even Wait(0) started in frame 10
        // resumes in frame 11 at the earliest.
        if (st.done || st.running || st.suspended_frame >= frame) continue;
        if (!st.owner.get()) {
            detail::Destroy(st);
            continue;
        }
        bool due = false;
        switch (st.wait) {
            case WaitKind::GameTime:
                due = game >= st.wake;
                break;
            case WaitKind::RealTime:
                due = real >= st.wake;
                break;
            case WaitKind::Frame:
                due = true;
                break;
            case WaitKind::Until:
                due = st.until && st.until();
                break;
            case WaitKind::None:
                break;
        }
        if (due) detail::Resume(st);
    }
    std::erase_if(s.routines, [](const std::unique_ptr<RoutineState>& st) { return st->done; });

    const std::size_t m = s.delayed.size();
    for (std::size_t i = 0; i < m; ++i) {
        if (s.delayed[i].done || s.delayed[i].frame >= frame || s.delayed[i].due > game) continue;
        // Marked before the call runs, so HasDelayed no longer counts it and the callback can
        // schedule itself again under the same key.
        s.delayed[i].done = true;
        if (!s.delayed[i].owner.get()) continue;
        // The call may schedule more calls; take it out first so the vector may grow.
        std::function<void()> call = std::move(s.delayed[i].call);
        call();
    }
    std::erase_if(s.delayed, [](const detail::DelayedCall& d) { return d.done; });
}

void Routines::Clear() {
    auto& s = Sched();
    // The handles do not free their coroutine frames by themselves, so these are destroyed before
    // the states are dropped.
    for (auto& st : s.routines)
        detail::Destroy(*st);
    s.routines.clear();
    s.delayed.clear();
}

}  // namespace engine
