// Cost per frame of the narrative package's share of a busy world: 500 capsule actors and a player
// walking back and forth through a field of 50 trigger boxes that are regions. Its share is
//   - near detection: every actor's per-frame test of whether the player came within its range;
//   - region handling: the regions' contact hooks (actor lookup, filters, counting, callbacks).
// It is measured as a difference of whole runs, never of short timed calls: each repetition plays the
// same frames twice from the same start, once with near detection and region handling on and once with
// both switched off (the order alternating between repetitions), and times each run as a whole. The
// medians of both figures are reported with their difference, beside Bullet's stepSimulation of the
// same frames. Heap allocations are counted over the frames of the runs with them on.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/AllocCounter.h"
#include "bench/MedianReporter.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Reflect.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Time.h"
#include "engine/scene/Transform.h"
#include "engine/storage/DataFolder.h"
#include "engine/storage/Settings.h"
#include "narrative/Registration.h"
#include "narrative/definitions/ActorData.h"
#include "narrative/flow/NarrativeManager.h"
#include "narrative/flow/NarrativeTypes.h"
#include "narrative/state/NarrativeData.h"
#include "narrative/world/Actor.h"
#include "narrative/world/Region.h"

namespace {

using namespace Yarnwick;
using Clock = std::chrono::steady_clock;

constexpr int kActors = 500;
constexpr int kRegions = 50;
constexpr float kFrame = 0.02f;
constexpr int kWarmUpFrames = 100;
// Frames settled before each timed run (the contacts of the start pose are made in the first).
constexpr int kSettleFrames = 10;
constexpr int kRunFrames = 400;

// Near detection and region handling, both at once.
bool g_narrative_on = true;
// Every walker is taken out of all regions and far from the player.
bool g_parked = false;
long long g_region_entries = 0;

class SwitchedActor : public Actor {
public:
    void Update() override {
        if (g_narrative_on) Actor::Update();
    }
};

class SwitchedRegion : public Region {
public:
    void OnTriggerEnter(engine::Collider& other) override {
        if (g_narrative_on) Region::OnTriggerEnter(other);
    }
    void OnTriggerExit(engine::Collider& other) override {
        if (g_narrative_on) Region::OnTriggerExit(other);
    }
};

// Runs back and forth along x through a row of boxes, from the same phase at the start of each run.
class Runner : public engine::Component {
public:
    float start_phase = 0;
    float phase = 0;
    float speed = 0.5f;
    float z = 0;
    float parked_y = -1000;
    void FixedUpdate() override {
        if (g_parked) {
            transform().SetPosition({0, parked_y, z});
            return;
        }
        phase += engine::Time::StepDuration() * speed;
        transform().SetPosition({std::sin(phase) * 30.0f, 0, z});
    }
};

struct World {
    engine::Runtime runtime;
    ActorData player_data;
    ActorData npc_data;
    std::vector<Runner*> runners;

    World() {
        RegisterNarrativeTypes();
        engine::RegisterComponent<SwitchedActor, Actor>("BenchSwitchedActor");
        engine::RegisterComponent<SwitchedRegion, Region>("BenchSwitchedRegion");
        engine::RegisterComponent<Runner>("BenchRunner");
        // No settings file of the user's is read or written.
        const auto dir = std::filesystem::temp_directory_path() / "yw-bench-narrative-world";
        std::filesystem::create_directories(dir);
        engine::DataFolder::SetOverride(dir);
        NarrativeData::Unload();
        player_data.actor_id = "player";
        player_data.is_player = true;
        npc_data.actor_id = "npc";

        auto scene = std::make_unique<engine::Scene>("World");
        scene->CreateObject("Manager").AddComponent<NarrativeManager>();
        for (int i = 0; i < kRegions; ++i) {
            engine::SceneObject& o = scene->CreateObject("Region" + std::to_string(i));
            o.transform().SetPosition(
                {static_cast<float>(i % 10) * 6.0f - 27.0f, 0, static_cast<float>(i / 10) * 10.0f});
            auto& box = o.AddComponent<engine::BoxCollider>();
            box.size = {2, 2, 8};
            box.is_trigger = true;
            auto& region = o.AddComponent<SwitchedRegion>();
            region.region_id = "region" + std::to_string(i);
            // Every actor counts, so each contact goes the whole way through the region.
            region.player_only = false;
            region.onEnterRegion.Add(region, [](Actor*) { ++g_region_entries; });
        }
        auto add_walker = [&](const std::string& name, ActorData& data, float phase, float z) {
            engine::SceneObject& o = scene->CreateObject(name);
            auto& rb = o.AddComponent<engine::Rigidbody>();
            rb.is_kinematic = true;
            auto& capsule = o.AddComponent<engine::CapsuleCollider>();
            capsule.radius = 0.3f;
            capsule.height = 1.8f;
            auto& runner = o.AddComponent<Runner>();
            runner.start_phase = runner.phase = phase;
            runners.push_back(&runner);
            runner.z = z;
            o.AddComponent<SwitchedActor>().data = &data;
            return &runner;
        };
        Runner* player = add_walker("Player", player_data, 0, 20);
        player->speed = 0.8f;
        player->parked_y = 1000;
        for (int i = 0; i < kActors; ++i)
            add_walker("Actor" + std::to_string(i), npc_data, static_cast<float>(i) * 0.37f,
                       static_cast<float>(i % 50) - 2.0f);
        runtime.SetScene(std::move(scene));
    }

    ~World() {
        // The actors point at player_data and npc_data, and members are destroyed in reverse
        // order, the data before the runtime. Dropping the scene here ends the actors while their
        // data still exists.
        runtime.SetScene(nullptr);
        NarrativeData::Unload();
        engine::Settings::Close();
    }
    engine::PhysicsWorld& world() { return *engine::PhysicsWorld::Of(runtime.scene()); }

    /// Takes every walker out of the regions under the current setting, so that each contact enters
    /// and exits under one setting; then sets `on` and puts the walkers back at their start.
    /// False when a region is left counting someone.
    bool Restart(bool on) {
        g_parked = true;
        // A frame may hold no physics step when the accumulated time falls just short of one.
        for (int i = 0; i < 3; ++i)
            runtime.Frame(kFrame);
        g_parked = false;
        for (Region* r : Region::GetAll())
            if (r->nb_in_region != 0) return false;
        g_narrative_on = on;
        for (Runner* r : runners)
            r->phase = r->start_phase;
        for (int i = 0; i < kSettleFrames; ++i)
            runtime.Frame(kFrame);
        return true;
    }
};

std::unique_ptr<World> g_world;

struct RunResult {
    double seconds = 0;
    double simulation_seconds = 0;
    long long allocations = 0;
    long long entries = 0;
};

RunResult TimedRun(World& w) {
    RunResult r;
    const double sim_before = w.world().simulation_seconds();
    const long long entries_before = g_region_entries;
    const long long allocations_before = bench::Allocations();
    const auto start = Clock::now();
    for (int i = 0; i < kRunFrames; ++i)
        w.runtime.Frame(kFrame);
    r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    r.allocations = bench::Allocations() - allocations_before;
    r.simulation_seconds = w.world().simulation_seconds() - sim_before;
    r.entries = g_region_entries - entries_before;
    return r;
}

// One repetition: the same frames with the narrative share on and off, in the order given by the
// repetition's parity. Its manual time is the frame with them on.
void BM_NarrativeWorld(benchmark::State& state) {
    static int repetition = 0;
    if (!g_world) {
        g_world = std::make_unique<World>();
        for (int i = 0; i < kWarmUpFrames; ++i)
            g_world->runtime.Frame(kFrame);
    }
    World& w = *g_world;
    if (!NarrativeManager::IsReady() || Actor::GetPlayerActor() == nullptr ||
        w.world().shape_count() != kActors + 1 + kRegions) {
        state.SkipWithError("the world is not as built");
        return;
    }
    const bool on_first = repetition++ % 2 == 0;
    for (auto _ : state) {
        RunResult on, off;
        for (const bool setting : {on_first, !on_first}) {
            if (!w.Restart(setting)) {
                state.SkipWithError("a region still counted a contact after every walker had left");
                return;
            }
            (setting ? on : off) = TimedRun(w);
        }
        if (on.entries == 0 || off.entries != 0) {
            state.SkipWithError("region handling was not on in one run and off in the other");
            return;
        }
        state.SetIterationTime(on.seconds / kRunFrames);
        state.counters["on_us"] = on.seconds / kRunFrames * 1e6;
        state.counters["off_us"] = off.seconds / kRunFrames * 1e6;
        state.counters["sim_us"] = on.simulation_seconds / kRunFrames * 1e6;
        state.counters["allocs_per_frame"] = static_cast<double>(on.allocations) / kRunFrames;
        state.counters["entries_per_frame"] = static_cast<double>(on.entries) / kRunFrames;
    }
}

BENCHMARK(BM_NarrativeWorld)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(1)
    ->Repetitions(15)
    ->UseManualTime()
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    bench::MedianReporter reporter;
    const bool ran = bench::RunBenchmarks(argc, argv, reporter);
    g_world.reset();
    if (!ran) return 1;
    const auto r = reporter.results.find("BM_NarrativeWorld");
    if (r == reporter.results.end() || !r->second.has_median || r->second.Counter("sim_us") <= 0) return 0;
    const double on = r->second.Counter("on_us"), off = r->second.Counter("off_us");
    const double sim = r->second.Counter("sim_us");
    std::printf(
        "BM_NarrativeWorld: median frame with near detection and regions on %.1f us, off %.1f us, "
        "difference %.1f us; stepSimulation %.1f us, region entries per frame %.1f, allocations per frame "
        "%.3f\n",
        on, off, on - off, sim, r->second.Counter("entries_per_frame", 0), r->second.mean_allocs);
    std::printf("ratio (near detection + regions)/stepSimulation: %.3f\n", (on - off) / sim);
    return 0;
}
