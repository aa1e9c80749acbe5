#pragma once
// Small components of the demo scene: enough to show the engine at work (routines, references,
// templates, input, bound events) before the game itself exists.
#include <cstddef>
#include <string>
#include <vector>

#include "engine/math/Vector3.h"

#include "engine/scene/BoundEvent.h"
#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"

namespace demo {

/// Says its lines one after another, `interval` seconds apart, starting on its first frame.
class Announcer : public engine::Component {
public:
    std::vector<std::string> lines;
    float interval = 1.0f;
    void Start() override;
};

/// Walks its object towards `target` at `speed` units per second, in physics steps, and says so
/// when it arrives.
class Walker : public engine::Component {
public:
    engine::Ref<engine::SceneObject> target;
    float speed = 2.0f;
    void FixedUpdate() override;

private:
    bool arrived_ = false;
};

/// Moves its object at `speed` units per second in physics steps, so that a scripted or keyed player
/// can walk into regions and up to actors until the walking character exists. With `keys` it follows
/// the arrow keys or WASD on the ground plane (x to the right, z forwards; no faster diagonally) and
/// ignores the waypoints. Otherwise it heads for each of `waypoints` in turn, saying so as it reaches
/// one; after the last it goes back to the first when `loop` is set and stops otherwise. A kinematic
/// body on the object follows the transform, so the mover needs nothing of physics.
class Mover : public engine::Component {
public:
    std::vector<engine::Vector3> waypoints;
    float speed = 2.0f;
    bool loop = false;
    bool keys = false;
    void FixedUpdate() override;
    /// The index of the waypoint it is heading for; waypoints.size() once it stopped at the last.
    std::size_t next_waypoint() const { return next_; }

private:
    void FollowKeys(float distance);
    void FollowWaypoints(float distance);
    std::size_t next_ = 0;
};

/// Raises `onPressed` when `key` goes down.
class KeyListener : public engine::Component {
public:
    std::string key = "Space";
    engine::BoundEvent<KeyListener> onPressed;
    void Update() override;
};

/// Counts the calls of Increment and says the count.
class Counter : public engine::Component {
public:
    std::string label = "count";
    void Increment();
    int count() const { return count_; }

private:
    int count_ = 0;
};

/// Copies `prefab` into the scene `count` times, `interval` seconds apart.
class Spawner : public engine::Component {
public:
    const engine::SceneObject* prefab = nullptr;
    int count = 3;
    float interval = 0.5f;
    void Start() override;
};

/// Destroys its object after `seconds` of game time (a delayed call by name).
class Lifetime : public engine::Component {
public:
    float seconds = 1.0f;
    void Start() override;
    void Expire();
};

/// Registers the demo components for scene files.
void RegisterDemoTypes();

}  // namespace demo
