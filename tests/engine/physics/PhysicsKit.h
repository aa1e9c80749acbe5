#pragma once
// A frame loop with 0.02 s frames (one physics step each) and a component that writes every contact
// it gets into a journal, so a test can build a world in code, move things and read what happened.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Renderer.h"
#include "engine/scene/LayerMask.h"
#include "engine/scene/Reflect.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"

namespace engine::testing {

inline std::vector<std::string>& Contacts() {
    static std::vector<std::string> contacts;
    return contacts;
}
inline int CountContacts(const std::string& entry) {
    return static_cast<int>(std::count(Contacts().begin(), Contacts().end(), entry));
}

/// Writes "<object>.<Hook> <other object>" for every contact call.
class ContactProbe : public Component {
public:
    std::function<void(ContactProbe& self, PhysicsShape& other, const std::string& hook)> on_contact;

    void OnTriggerEnter(Collider& other) override { Note("TriggerEnter", other); }
    void OnTriggerExit(Collider& other) override { Note("TriggerExit", other); }
    void OnCollisionEnter(Collider& other) override { Note("CollisionEnter", other); }
    void OnCollisionExit(Collider& other) override { Note("CollisionExit", other); }
    void OnTriggerEnter2D(Collider2D& other) override { Note("TriggerEnter2D", other); }
    void OnTriggerExit2D(Collider2D& other) override { Note("TriggerExit2D", other); }

private:
    void Note(const std::string& hook, PhysicsShape& other) {
        Contacts().push_back(object().name() + "." + hook + " " + other.object().name());
        if (on_contact) on_contact(*this, other, hook);
    }
};

class PhysicsTest : public ::testing::Test {
protected:
    PhysicsTest() {
        RegisterPhysicsTypes();
        RegisterComponent<ContactProbe>("ContactProbe");
        Layers::Reset();
        Contacts().clear();
        runtime_.SetScene(std::make_unique<Scene>("Physics"));
    }
    ~PhysicsTest() override {
        Contacts().clear();
        Layers::Reset();
    }

    Scene& scene() { return *runtime_.scene(); }
    PhysicsWorld* world() { return PhysicsWorld::Of(runtime_.scene()); }

    /// An object at `position` with a contact probe.
    SceneObject& Make(std::string name, Vector3 position, SceneObject* parent = nullptr) {
        SceneObject& o = scene().CreateObject(std::move(name), parent);
        o.transform().SetPosition(position);
        o.AddComponent<ContactProbe>();
        return o;
    }
    template <class C>
    C& Shape(SceneObject& o, bool trigger = false) {
        C& c = o.AddComponent<C>();
        c.is_trigger = trigger;
        c.Refresh();
        return c;
    }
    Rigidbody& Kinematic(SceneObject& o) {
        Rigidbody& rb = o.AddComponent<Rigidbody>();
        rb.is_kinematic = true;
        rb.Refresh();
        return rb;
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            runtime_.Frame(0.02f);
    }
    /// Moves `o` from `from` to `to` in `steps` frames, one step a frame.
    void Sweep(SceneObject& o, Vector3 from, Vector3 to, int steps) {
        for (int i = 0; i <= steps; ++i) {
            o.transform().SetPosition(Vector3::Lerp(from, to, static_cast<float>(i) / steps));
            Frames(1);
        }
    }

    Runtime runtime_;
};

}  // namespace engine::testing
