#pragma once
// Each test runs one scene of its own in a headless runner with a fresh data folder, no current state
// record and empty definition registries, and collects the manager's trace.
#include <gtest/gtest.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/ContentFiles.h"
#include "engine/content/Resources.h"
#include "engine/headless/HeadlessRunner.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/storage/DataFolder.h"
#include "engine/storage/Settings.h"
#include "narrative/Registration.h"
#include "narrative/definitions/ActorData.h"
#include "narrative/definitions/QuestData.h"
#include "narrative/flow/NarrativeEvent.h"
#include "narrative/flow/NarrativeManager.h"
#include "narrative/flow/NarrativeTrace.h"
#include "narrative/flow/NarrativeTypes.h"
#include "narrative/state/NarrativeData.h"
#include "narrative/world/Actor.h"
#include "tests/support/TempFolder.h"

namespace Yarnwick::testing {

class FlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(root_.path().empty());
        engine::Settings::Close();
        engine::DataFolder::SetOverride(root_.path() / "data");
        ResetProcessState();
        RegisterNarrativeTypes();
        engine::Resources::SetRoot(std::filesystem::path(YW_TEST_FIXTURES) / "Resources");
        run = std::make_unique<engine::HeadlessRunner>();
        // A binary fraction keeps the timers exact, so the strict comparisons show frame by frame.
        run->frame_duration = 0.25f;
    }

    void TearDown() override {
        run.reset();
        ResetProcessState();
        engine::Settings::Close();
        engine::DataFolder::ClearOverride();
    }

    static void ResetProcessState() {
        NarrativeData::Unload();
        NarrativeData::getData = nullptr;
        QuestData::quest_list.clear();
        ActorData::actor_list.clear();
    }

    /// Builds a scene of these top-level objects (JSON, comma separated), lets `edit` change it before
    /// it starts, then starts it (creation steps) and attaches the trace to its manager.
    void Load(const std::string& objects, const std::function<void(engine::Scene&)>& edit = {}) {
        auto scene = engine::LoadSceneText(R"({"scene": "Test", "objects": [)" + objects + "]}", "test");
        ASSERT_TRUE(scene) << scene.message();
        if (edit) edit(**scene);
        if (run->scene()) {
            // A fresh runner, so the game clock of the trace starts at 0 again.
            const float frame = run->frame_duration;
            run.reset();
            run = std::make_unique<engine::HeadlessRunner>();
            run->frame_duration = frame;
            lines.clear();
        }
        run->SetScene(std::move(scene).value());
        manager = NarrativeManager::Get();
        if (manager) trace.Attach(*manager);
    }

    template <class T>
    T* Find(std::string_view path) const {
        engine::SceneObject* o = run->scene()->Find(path);
        return o ? o->GetComponent<T>() : nullptr;
    }
    engine::SceneObject* Object(std::string_view path) const { return run->scene()->Find(path); }
    NarrativeEvent* Event(std::string_view path) const { return Find<NarrativeEvent>(path); }

    /// Trace lines since the last call.
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        out.swap(lines);
        return out;
    }

    static ActorData* ActorAsset(const std::string& name) {
        return engine::Resources::Load<ActorData>("Actors/" + name);
    }

    yw_test::TempFolder root_{"yw-flow"};
    std::vector<std::string> lines;
    NarrativeTrace trace{[this](const std::string& line) { lines.push_back(line); }};
    std::unique_ptr<engine::HeadlessRunner> run;
    NarrativeManager* manager = nullptr;
};

/// The manager alone, as the first object so that it updates before the events.
inline const std::string kManager =
    R"({ "name": "Narrative", "components": [ { "$type": "NarrativeManager" } ] })";
inline const std::string kPlayer =
    R"({ "name": "Wren", "components": [ { "$type": "Actor", "data": { "asset": "Actors/player" } } ] })";

}  // namespace Yarnwick::testing
