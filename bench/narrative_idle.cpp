// The narrative runtime when nothing happens: a scene with 1,000 narrative events (500 AutoTrigger
// events with three conditions each, 250 Interval events, 250 events triggered by talking to an
// actor), 100 automatic quests, a player and an idle manager. Every polled event evaluates its
// conditions each frame and finds them unmet (the last condition of each blocks), and every automatic
// quest tests the player against its start region and finds it outside; so each frame does the full
// polling work and nothing triggers. The regions take their boxes from trigger boxes, as in a scene, so
// the frame also holds the physics step of those 10 static volumes (nothing moves through them).
// Reported: the median cost of one frame and heap allocations per frame, which should be none.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/AllocCounter.h"
#include "bench/MedianReporter.h"
#include "engine/physics/Collider.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Transform.h"
#include "engine/storage/DataFolder.h"
#include "engine/storage/Settings.h"
#include "narrative/Registration.h"
#include "narrative/conditions/NarrativeCondition.h"
#include "narrative/definitions/ActorData.h"
#include "narrative/definitions/QuestAutoData.h"
#include "narrative/flow/NarrativeEvent.h"
#include "narrative/flow/NarrativeManager.h"
#include "narrative/flow/NarrativeTypes.h"
#include "narrative/state/NarrativeData.h"
#include "narrative/world/Actor.h"
#include "narrative/world/Region.h"

namespace {

using namespace Yarnwick;

constexpr int kAutoEvents = 500;
constexpr int kIntervalEvents = 250;
constexpr int kActorEvents = 250;
constexpr int kQuests = 100;
constexpr int kWarmUpFrames = 30;
constexpr int kRegions = 10;

// Far from the player, who stands at the origin.
engine::Vector3 RegionCenter(int i) {
    return {100.0f + 10.0f * static_cast<float>(i), 0, 100};
}

struct World {
    engine::Runtime runtime;
    std::vector<std::unique_ptr<QuestAutoData>> quests;
    ActorData player_data;
    ActorData npc_data;

    World() {
        RegisterNarrativeTypes();
        // No settings file of the user's is read or written.
        const auto dir = std::filesystem::temp_directory_path() / "yw-bench-narrative";
        std::filesystem::create_directories(dir);
        engine::DataFolder::SetOverride(dir);
        NarrativeData::Unload();
        QuestData::quest_list.clear();

        player_data.actor_id = "player";
        player_data.is_player = true;
        npc_data.actor_id = "npc";

        auto scene = std::make_unique<engine::Scene>("Bench");
        scene->CreateObject("Manager").AddComponent<NarrativeManager>();
        scene->CreateObject("Player").AddComponent<Actor>().data = &player_data;
        engine::SceneObject& npc = scene->CreateObject("Npc");
        npc.transform().SetLocalPosition({50, 0, 50});
        npc.AddComponent<Actor>().data = &npc_data;

        engine::SceneObject& regions = scene->CreateObject("Regions");
        for (int i = 0; i < kRegions; ++i) {
            engine::SceneObject& o = scene->CreateObject("Region" + std::to_string(i), &regions);
            o.transform().SetLocalPosition(RegionCenter(i));
            auto& box = o.AddComponent<engine::BoxCollider>();
            box.size = {4, 4, 4};
            box.is_trigger = true;
            o.AddComponent<Region>().region_id = "region" + std::to_string(i);
        }

        engine::SceneObject& events = scene->CreateObject("Events");
        auto add_event = [&](const std::string& name, NarrativeEventType type) -> engine::SceneObject& {
            engine::SceneObject& o = scene->CreateObject(name, &events);
            NarrativeEvent& e = o.AddComponent<NarrativeEvent>();
            e.trigger_type = type;
            e.event_id = name;
            e.trigger_limit = 0;
            e.trigger_value = 5;
            return o;
        };
        for (int i = 0; i < kAutoEvents; ++i) {
            engine::SceneObject& o = add_event("auto" + std::to_string(i), NarrativeEventType::AutoTrigger);
            o.AddComponent<NarrativeCondition>();
            o.AddComponent<NarrativeCondition>();
            o.AddComponent<NarrativeCondition>().oper2 = NarrativeConditionOperator2::IsFalse;
        }
        for (int i = 0; i < kIntervalEvents; ++i) {
            engine::SceneObject& o = add_event("interval" + std::to_string(i), NarrativeEventType::Interval);
            o.AddComponent<NarrativeCondition>().oper2 = NarrativeConditionOperator2::IsFalse;
        }
        for (int i = 0; i < kActorEvents; ++i) {
            engine::SceneObject& o = add_event("talk" + std::to_string(i), NarrativeEventType::InteractActor);
            o.GetComponent<NarrativeEvent>()->trigger_target = &npc;
        }
        for (int i = 0; i < kQuests; ++i) {
            auto q = std::make_unique<QuestAutoData>();
            q->quest_id = "quest" + std::to_string(i);
            q->region_start = "region" + std::to_string(i % kRegions);
            QuestData::Load(q.get());
            quests.push_back(std::move(q));
        }
        runtime.SetScene(std::move(scene));
    }

    ~World() {
        // Members are destroyed in reverse order, so the actor data and quests would go before the
        // runtime. Dropping the scene first makes sure no component is left pointing at them.
        runtime.SetScene(nullptr);
        QuestData::quest_list.clear();
        NarrativeData::Unload();
        engine::Settings::Close();
    }
};

void BM_NarrativeIdleFrame(benchmark::State& state) {
    World world;
    for (int i = 0; i < kWarmUpFrames; ++i)
        world.runtime.Frame(1.0f / 60);
    NarrativeManager* manager = NarrativeManager::Get();
    if (!manager || manager->IsRunning() || !manager->trigger_list.empty()) {
        state.SkipWithError("something triggered: the idle scene is not idle");
        return;
    }
    for (int i = 0; i < kRegions; ++i) {
        const Region* r = Region::Get("region" + std::to_string(i));
        if (!r || !(r->bounds == engine::Bounds{RegionCenter(i), {2, 2, 2}})) {
            state.SkipWithError("a region did not take its box from its collider");
            return;
        }
    }
    long long allocations = 0;
    for (auto _ : state) {
        const long long before = bench::Allocations();
        world.runtime.Frame(1.0f / 60);
        allocations += bench::Allocations() - before;
    }
    if (manager->IsRunning() || !manager->trigger_list.empty()) state.SkipWithError("something triggered");
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
    state.counters["events"] = kAutoEvents + kIntervalEvents + kActorEvents;
    state.counters["auto_quests"] = kQuests;
}

// Each repetition calls the function anew with a fresh World; only the aggregates are reported,
// and main prints the median.
BENCHMARK(BM_NarrativeIdleFrame)->Unit(benchmark::kMicrosecond)->Repetitions(15)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    bench::MedianReporter reporter;
    if (!bench::RunBenchmarks(argc, argv, reporter)) return 1;
    // Results without a median are passed over, so a run that produced none prints no line here.
    for (const auto& [name, r] : reporter.results)
        if (r.has_median)
            std::printf("%s: median %.1f us/frame, allocations per frame %.3f\n", name.c_str(), r.median,
                        r.mean_allocs);
    return 0;
}
