#pragma once
// Checkpoint scenes played through the headless frame loop: a kinematic Bullet capsule tagged "Player"
// is put into each checkpoint's trigger box and taken out again, so that every arrival is a real
// contact of the physics step. A response that writes down each call shows what the handler did.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/content/ContentFiles.h"
#include "engine/core/Log.h"
#include "engine/headless/HeadlessRunner.h"
#include "engine/scene/Reflect.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "engine/storage/DataFolder.h"
#include "engine/storage/Settings.h"
#include "game/CheckpointHandler.h"
#include "game/ICheckpointChangeResponse.h"
#include "game/Registration.h"
#include "game/checkpoint.h"
#include "tests/support/TempFolder.h"

namespace checkpoint_test {

/// Writes "Active A" … for every call, in order.
class RecordingResponse : public engine::Component, public ICheckpointChangeResponse {
public:
    static inline std::vector<std::string>* calls = nullptr;
    void OnCheckpointInactive(engine::SceneObject& cp) override { Note("Inactive", cp); }
    void OnCheckpointActive(engine::SceneObject& cp) override { Note("Active", cp); }
    void OnCheckpointUsed(engine::SceneObject& cp) override { Note("Used", cp); }
    void OnCheckpointLocked(engine::SceneObject& cp) override { Note("Locked", cp); }

private:
    static void Note(const char* what, engine::SceneObject& cp) {
        if (calls) calls->push_back(std::string(what) + " " + cp.name());
    }
};

/// A 2 x 2 x 2 checkpoint box named `name` at x.
inline std::string Checkpoint(const std::string& name, float x, const std::string& extra = "") {
    return R"(, { "name": ")" + name + R"(", "tag": "checkpoint", "position": [)" + std::to_string(x) +
           R"(, 0, 0], "components": [ { "$type": "BoxCollider", "is_trigger": true, "size": [2, 2, 2] },
             { "$type": "checkpoint" } )" +
           extra + " ] }";
}

/// The player: a kinematic capsule tagged "Player", parked away from every checkpoint.
inline const std::string kPlayer =
    R"({ "name": "Player", "tag": "Player", "position": [0, 0, -20], "components": [
         { "$type": "Rigidbody", "is_kinematic": true, "use_gravity": false },
         { "$type": "CapsuleCollider", "radius": 0.4, "height": 1.8 } ] })";

/// The handler with the recording response; `fields` are more handler fields (", ..." form), `response`
/// a type name or a whole component ("{ ... }"), or none.
inline std::string Handler(const std::string& fields = "",
                           const std::string& response = "RecordingResponse") {
    return R"(, { "name": "Checkpoints", "components": [ { "$type": "CheckpointHandler")" + fields + " }" +
           (response.empty()     ? ""
            : response[0] == '{' ? ", " + response
                                 : R"(, { "$type": ")" + response + R"(" })") +
           " ] }";
}

inline const engine::Vector3 kPark{0, 0, -20};

class CheckpointTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(root_.path().empty());
        engine::Settings::Close();
        engine::DataFolder::SetOverride(root_.path() / "data");
        RegisterGameTypes();
        engine::RegisterComponent<RecordingResponse>("RecordingResponse");
        RecordingResponse::calls = &calls;
        run = std::make_unique<engine::HeadlessRunner>();
        run->frame_duration = 1.0f / 64.0f;
    }
    void TearDown() override {
        run.reset();
        RecordingResponse::calls = nullptr;
        engine::Settings::Close();
        engine::DataFolder::ClearOverride();
    }

    /// Builds and starts a scene named "Level" of these top-level objects (JSON, comma separated).
    void Load(const std::string& objects) {
        auto scene = engine::LoadSceneText(R"({"scene": "Level", "objects": [)" + objects + "]}", "test");
        ASSERT_TRUE(scene) << scene.message();
        run->SetScene(std::move(scene).value());
        handler = CheckpointHandler::instance.get();
    }

    engine::SceneObject* Object(std::string_view path) const { return run->scene()->Find(path); }
    engine::SceneObject* Player() const { return Object("/Player"); }

    checkpoint::state Status(std::string_view name) const {
        return Object(name)->GetComponent<checkpoint>()->status;
    }

    /// Puts the player into the checkpoint and out again, four frames each (three physics steps).
    void Visit(std::string_view name) {
        Player()->transform().SetPosition(Object(name)->transform().position());
        run->StepFrames(4);
        Player()->transform().SetPosition(kPark);
        run->StepFrames(4);
    }

    /// Calls since the last call.
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        out.swap(calls);
        return out;
    }

    yw_test::TempFolder root_{"yw-checkpoints"};
    std::vector<std::string> calls;
    std::unique_ptr<engine::HeadlessRunner> run;
    CheckpointHandler* handler = nullptr;
};

}  // namespace checkpoint_test
