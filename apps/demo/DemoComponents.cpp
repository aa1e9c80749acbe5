/*
 * Gives the scene components their behaviour through the engine's callbacks. Start hands timed
 * work to a routine or a delayed call, FixedUpdate moves a transform by speed times the step
 * duration, and Update polls a key. Progress such as the current waypoint stays in the component
 * between calls. RegisterDemoTypes ties public fields and some methods to string names, and has to
 * run before a scene using those names is loaded.
 */
#include "apps/demo/DemoComponents.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/scene/Reflect.h"
#include "engine/scene/Routine.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Time.h"

namespace demo {

using engine::Log;

namespace {
// The loop keeps iterators into self.lines across each wait, so the list must not be resized while
// the routine runs.
engine::Routine SayLines(Announcer& self) {
    for (const std::string& line : self.lines) {
        Log::Info(self.object().name() + ": " + line);
        co_await engine::Wait(self.interval);
    }
}

// With a count of 3 and a prefab named Crate the copies are Crate 1, Crate 2 and Crate 3, the
// first made before any wait. A count of zero or less makes none.
engine::Routine SpawnAll(Spawner& self) {
    for (int i = 1; i <= self.count; ++i) {
        // Tested on each turn because the field may be cleared during a wait, which ends the
        // routine.
        if (!self.prefab) co_return;
        engine::SceneObject* copy =
            engine::Instantiate(*self.prefab, self.transform().position(), self.transform().rotation());
        copy->SetName(self.prefab->name() + " " + std::to_string(i));
        Log::Info(self.object().name() + " made " + copy->name());
        co_await engine::Wait(self.interval);
    }
}
}  // namespace

void Announcer::Start() {
    StartRoutine(SayLines(*this));
}

void Walker::FixedUpdate() {
    engine::SceneObject* goal = target.get();
    // Without a target it stays put and looks again on the next step. Nothing here clears
    // arrived_, so a goal that moves away after the arrival is not followed.
    if (!goal || arrived_) return;
    const engine::Vector3 to = goal->transform().position();
    const engine::Vector3 at = transform().position();
    transform().SetPosition(engine::Vector3::MoveTowards(at, to, speed * engine::Time::StepDuration()));
    if ((transform().position() - to).Length() < 1e-4f) {
        arrived_ = true;
        Log::Info(object().name() + " reached " + goal->name());
    }
}

void Mover::FixedUpdate() {
    const float distance = speed * engine::Time::StepDuration();
    if (!(distance > 0)) return;  // a speed of zero, below it, or not a number stands still
    if (keys) {
        FollowKeys(distance);
    } else {
        FollowWaypoints(distance);
    }
}

void Mover::FollowKeys(float distance) {
    // The raw axes are exactly "arrows or WASD": −1, 0 or 1, opposite keys cancelling.
    const engine::Vector3 direction{engine::Input::GetAxisRaw("Horizontal"), 0,
                                    engine::Input::GetAxisRaw("Vertical")};
    if (direction == engine::Vector3::Zero()) return;
    // Normalizing gives a diagonal the same length as a single key: (1, 0, 1) becomes about (0.71,
    // 0, 0.71).
    transform().SetPosition(transform().position() + direction.Normalized() * distance);
}

void Mover::FollowWaypoints(float distance) {
    const std::size_t count = waypoints.size();
    // A route whose waypoints are all one point has no length to loop over: it is reached once.
    const bool looping =
        loop && std::any_of(waypoints.begin(), waypoints.end(),
                            [&](const engine::Vector3& w) { return w != waypoints.front(); });
    if (next_ > count) next_ = count;  // the list was shortened
    // A route that does not loop rests with next_ at count, so a waypoint appended later sets it
    // moving again.
    if (looping && next_ == count) next_ = 0;

    // What is left of the step after reaching a waypoint carries on towards the next, so the speed
    // holds around corners; a step reaches each waypoint at most once.
    for (std::size_t reached = 0; next_ < count && reached < count; ++reached) {
        const engine::Vector3 goal = waypoints[next_];
        const engine::Vector3 at = transform().position();
        const float to_goal = engine::Vector3::Distance(at, goal);
        // With a distance of 5 and a waypoint 2 away, the object lands on it and 3 carries over.
        // An exact match counts as reached.
        if (to_goal > distance) {
            transform().SetPosition(engine::Vector3::MoveTowards(at, goal, distance));
            return;
        }
        transform().SetPosition(goal);
        distance -= to_goal;
        Log::Info(object().name() + " reached waypoint " + std::to_string(next_));
        ++next_;
        if (looping && next_ == count) next_ = 0;
    }
}

void KeyListener::Update() {
    // Looked up every frame, so a changed key name takes effect on the next one; an unknown name
    // does nothing.
    auto k = engine::KeyFromName(key);
    if (k && engine::Input::GetKeyDown(*k)) onPressed.Invoke();
}

void Counter::Increment() {
    ++count_;
    Log::Info(label + " is " + std::to_string(count_));
}

void Spawner::Start() {
    StartRoutine(SpawnAll(*this));
}

void Lifetime::Start() {
    // The call goes by name, so this string has to stay in step with the method name registered
    // for Expire in RegisterDemoTypes.
    Invoke("Expire", seconds);
}

void Lifetime::Expire() {
    Log::Info(object().name() + " fades away");
    engine::Destroy(&object());
}

void RegisterDemoTypes() {
    engine::RegisterEngineTypes();
    engine::RegisterComponent<Announcer>("Announcer")
        .Field("lines", &Announcer::lines)
        .Field("interval", &Announcer::interval);
    engine::RegisterComponent<Walker>("Walker")
        .Field("target", &Walker::target)
        .Field("speed", &Walker::speed);
    engine::RegisterComponent<Mover>("Mover")
        .Field("waypoints", &Mover::waypoints)
        .Field("speed", &Mover::speed)
        .Field("loop", &Mover::loop)
        .Field("keys", &Mover::keys);
    engine::RegisterComponent<KeyListener>("KeyListener")
        .Field("key", &KeyListener::key)
        .Field("onPressed", &KeyListener::onPressed);
    engine::RegisterComponent<Counter>("Counter")
        .Field("label", &Counter::label)
        .Method("Increment", &Counter::Increment);
    engine::RegisterComponent<Spawner>("Spawner")
        .Field("prefab", &Spawner::prefab)
        .Field("count", &Spawner::count)
        .Field("interval", &Spawner::interval);
    engine::RegisterComponent<Lifetime>("Lifetime")
        .Field("seconds", &Lifetime::seconds)
        .Method("Expire", &Lifetime::Expire);
}

}  // namespace demo
