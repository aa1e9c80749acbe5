/*
 * The fixture starts a Runtime with an empty scene, and MakeCamera adds cameras to whatever scene
 * the runtime holds at that moment. Cameras are tagged as main unless the caller says otherwise,
 * which matters to tests that ask for Camera::main().
 */
#pragma once
// A running scene on an 800 × 600 screen, with a helper that puts a camera in it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "engine/input/Input.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/render/Camera.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "tests/engine/math/MathMatchers.h"

namespace engine::testing {

class CameraScene : public ::testing::Test {
public:
    static constexpr int kWidth = 800;
    static constexpr int kHeight = 600;

protected:
    CameraScene() {
        RegisterCameraTypes();
        RegisterPhysicsTypes();
        Input::SetScreenSize(kWidth, kHeight);
        runtime_.SetScene(std::make_unique<Scene>("Cameras"));
    }
    // The screen size is kept by Input, outside the fixture, so it is put back for the tests that
    // run next.
    ~CameraScene() override { Input::SetScreenSize(Input::kDefaultScreenWidth, Input::kDefaultScreenHeight); }

    // Read anew at each call, so it follows SetScene.
    Scene& scene() { return *runtime_.scene(); }

    Camera& MakeCamera(std::string name, Vector3 position = {}, Vector3 euler = {},
                       std::string tag = Camera::kMainCameraTag, SceneObject* parent = nullptr) {
        SceneObject& o = scene().CreateObject(std::move(name), parent);
        o.SetTag(std::move(tag));
        o.transform().SetPosition(position);
        o.transform().SetRotation(Quaternion::Euler(euler));
        return o.AddComponent<Camera>();
    }

    Runtime runtime_;
};

}  // namespace engine::testing
