#pragma once
// Small components of the demo scene: enough to show the engine at work (routines, references,
// templates, input, inspector events) before the game itself exists.
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/InspectorEvent.h"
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

/// Raises `onPressed` when `key` goes down.
class KeyListener : public engine::Component {
public:
    std::string key = "Space";
    engine::InspectorEvent<> onPressed;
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
