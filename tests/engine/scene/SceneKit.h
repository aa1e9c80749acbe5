#pragma once
// Small components that write every call they get into one journal, and a fixture that owns the
// frame loop, so a test can build a scene in code, run frames and read what happened in which order.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/scene/BoundEvent.h"
#include "engine/scene/Reflect.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"

namespace engine::testing {

inline std::vector<std::string>& Journal() {
    static std::vector<std::string> journal;
    return journal;
}
inline void Note(std::string entry) {
    Journal().push_back(std::move(entry));
}
/// The journal so far, which starts again empty.
inline std::vector<std::string> TakeJournal() {
    return std::exchange(Journal(), {});
}
inline int CountInJournal(std::string_view entry) {
    return static_cast<int>(std::count(Journal().begin(), Journal().end(), entry));
}

/// Writes "<object>.<Hook>" for every lifecycle call; `on_hook` lets a test act from inside one.
class Probe : public Component {
public:
    int count = 3;
    float speed = 1.5f;
    std::string label = "probe";
    Ref<SceneObject> target;
    Ref<Probe> buddy;
    BoundEvent<Probe, int> onSignal;

    std::function<void(Probe& self, std::string_view hook)> on_hook;

    void Awake() override { Hook("Awake"); }
    void OnEnable() override { Hook("OnEnable"); }
    void Start() override { Hook("Start"); }
    void Update() override { Hook("Update"); }
    void FixedUpdate() override { Hook("FixedUpdate"); }
    void LateUpdate() override { Hook("LateUpdate"); }
    void OnDisable() override { Hook("OnDisable"); }
    void OnDestroy() override { Hook("OnDestroy"); }

    void Ping() { Note(object().name() + ".Ping"); }
    void Add(int n) {
        count += n;
        Note(object().name() + ".Add " + std::to_string(n));
    }
    void Say(const std::string& text) { Note(object().name() + ".Say " + text); }
    void Scale(float factor) { speed *= factor; }
    void RaiseSignal(int n) { onSignal.Invoke(n); }

private:
    void Hook(std::string_view hook) {
        Note(object().name() + "." + std::string(hook));
        if (on_hook) on_hook(*this, hook);
    }
};

/// Takes part in the frame updates only (declared private, as game code often does).
class UpdateOnly : public Component {
public:
    int updates = 0;

private:
    void Update() override { ++updates; }
};

/// Takes part in late updates only.
class LateOnly : public Component {
public:
    void LateUpdate() override { Note(object().name() + ".LateOnly"); }
};

class FixedBase : public Component {
public:
    float power = 0.5f;
    void FixedUpdate() override { Note(object().name() + ".FixedBase"); }
    void Boost() { power *= 2; }
};
/// Inherits its physics step from a base class and adds nothing.
class FixedDerived : public FixedBase {
public:
    int extra = 11;
};

/// Overrides no update at all.
class Quiet : public Component {
public:
    void Awake() override { Note(object().name() + ".Quiet.Awake"); }
};

inline void RegisterKitTypes() {
    RegisterComponent<Probe>("Probe")
        .Field("count", &Probe::count)
        .Field("speed", &Probe::speed)
        .Field("label", &Probe::label)
        .Field("target", &Probe::target)
        .Field("buddy", &Probe::buddy)
        .Field("onSignal", &Probe::onSignal)
        .Method("Ping", &Probe::Ping)
        .Method("Add", &Probe::Add)
        .Method("Say", &Probe::Say)
        .Method("Scale", &Probe::Scale);
    RegisterComponent<UpdateOnly>("UpdateOnly");
    RegisterComponent<LateOnly>("LateOnly");
    RegisterComponent<FixedBase>("FixedBase")
        .Field("power", &FixedBase::power)
        .Method("Boost", &FixedBase::Boost);
    RegisterComponent<FixedDerived, FixedBase>("FixedDerived").Field("extra", &FixedDerived::extra);
    RegisterComponent<Quiet>("Quiet");
}

/// A fresh frame loop per test, and an empty journal.
class SceneTest : public ::testing::Test {
protected:
    SceneTest() {
        RegisterKitTypes();
        Journal().clear();
    }
    ~SceneTest() override { Journal().clear(); }

    /// Starts `scene` as the running one (its creation steps run now) and returns it.
    Scene& Run(std::unique_ptr<Scene> scene) {
        runtime_.SetScene(std::move(scene));
        return *runtime_.scene();
    }
    /// Starts an empty scene.
    Scene& RunEmpty() { return Run(std::make_unique<Scene>("Test")); }

    /// An object with a Probe, in `scene` (under `parent` when given).
    static Probe& AddProbe(Scene& scene, std::string name, SceneObject* parent = nullptr) {
        return scene.CreateObject(std::move(name), parent).AddComponent<Probe>();
    }

    void Frames(int n, float dt) {
        for (int i = 0; i < n; ++i)
            runtime_.Frame(dt);
    }

    Runtime runtime_;
};

}  // namespace engine::testing
