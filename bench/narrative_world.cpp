// Cost per frame of the narrative package's share of a busy world: 500 capsule actors and a player
// walking back and forth through a field of 50 trigger boxes that are regions. Reported beside
// Bullet's stepSimulation of the same frames:
//   - near detection: every actor's per-frame test of whether the player came within its range;
//   - region handling: the regions' contact hooks (actor lookup, filters, counting, callbacks).
// Both are timed around the calls themselves; the cost of reading the clock is measured first and
// taken out. Heap allocations are counted over the timed frames, after warm-up frames.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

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

// Builds a scene of moving actors and trigger regions, steps it frame by frame and works out how
// much of each frame goes to the narrative code. Runner moves the walkers, the physics world
// reports the overlaps to the regions, and the timed subclasses add the duration of their
// base-class calls to globals. The benchmark function reads those totals before and after its loop
// and turns the differences into per-frame counters. The clock cost has to be known and the
// warm-up finished before the first reading, and main prints the summary from the collected
// medians.
constexpr int kActors = 500;
constexpr int kRegions = 50;
constexpr float kFrame = 0.02f;
// 100 frames of 0.02 s are 2 simulated seconds, in which an actor's phase grows by about 1 radian
// and the player's by about 1.6.
constexpr int kWarmUpFrames = 100;

// These totals are never reset. The benchmark function runs several times in one process, so it
// must work with differences from a starting value.
double g_near_seconds = 0;
double g_region_seconds = 0;
long long g_timed_calls = 0;
long long g_region_entries = 0;

double Since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

class TimedActor : public Actor {
public:
    void Update() override {
        const auto t0 = Clock::now();
        // The qualified name bypasses virtual dispatch; a plain Update() would call this override
        // again without end. The region hooks below do the same.
        Actor::Update();
        g_near_seconds += Since(t0);
        ++g_timed_calls;
    }
};

class TimedRegion : public Region {
public:
    void OnTriggerEnter(engine::Collider& other) override {
        Timed([&] { Region::OnTriggerEnter(other); });
    }
    void OnTriggerExit(engine::Collider& other) override {
        Timed([&] { Region::OnTriggerExit(other); });
    }

private:
    // Enter and exit share one total. Taking the callable as a template parameter, not as a
    // std::function, keeps the wrapper from adding heap allocations to the counted frames.
    template <class F>
    void Timed(F&& f) {
        const auto t0 = Clock::now();
        f();
        g_region_seconds += Since(t0);
        ++g_timed_calls;
    }
};

// Runs back and forth along x through a row of boxes.
class Runner : public engine::Component {
public:
    float phase = 0;
    float speed = 0.5f;
    float z = 0;
    // Moving in FixedUpdate keeps this work outside both timed shares. The swing of 30 passes the
    // outermost box centres at x = -27 and 27, and at speed 0.5 the fastest movement is 30 * 0.5 =
    // 15 units per second.
    void FixedUpdate() override {
        phase += engine::Time::StepDuration() * speed;
        transform().SetPosition({std::sin(phase) * 30.0f, 0, z});
    }
};

// The clock read and the sum, as the timed wrappers pay them, per timed call.
double ClockCost() {
    constexpr int kReads = 200000;
    double sink = 0;
    const auto start = Clock::now();
    // Each round reads the clock twice, once for the argument and once inside Since, so the result
    // is the cost in seconds of a whole pair plus the addition.
    for (int i = 0; i < kReads; ++i)
        sink += Since(Clock::now());
    const double per = Since(start) / kReads;
    // Marks the sum as used, so the compiler cannot drop the additions being measured.
    benchmark::DoNotOptimize(sink);
    return per;
}

struct World {
    engine::Runtime runtime;
    ActorData player_data;
    ActorData npc_data;

    // Runs again for each call of the benchmark function, so the registrations are repeated within
    // one process.
    World() {
        RegisterNarrativeTypes();
        engine::RegisterComponent<TimedActor, Actor>("BenchTimedActor");
        engine::RegisterComponent<TimedRegion, Region>("BenchTimedRegion");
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
            // Ten columns 6 apart and five rows 10 apart; i / 10 is an integer division. Region 23
            // is in column 3, row 2: x = 3 * 6 - 27 = -9, z = 20.
            engine::SceneObject& o = scene->CreateObject("Region" + std::to_string(i));
            o.transform().SetPosition(
                {static_cast<float>(i % 10) * 6.0f - 27.0f, 0, static_cast<float>(i / 10) * 10.0f});
            auto& box = o.AddComponent<engine::BoxCollider>();
            box.size = {2, 2, 8};
            box.is_trigger = true;
            auto& region = o.AddComponent<TimedRegion>();
            region.region_id = "region" + std::to_string(i);
            // Every actor counts, so each contact goes the whole way through the region.
            region.player_only = false;
            // Counts contacts that got as far as the region's callbacks; the benchmark rejects a
            // run in which this number did not grow.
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
            runner.phase = phase;
            runner.z = z;
            o.AddComponent<TimedActor>().data = &data;
            return &runner;
        };
        // The player walks along z = 20, the centre line of the third row. Its higher speed keeps
        // changing its phase relative to the actors, which all share one speed and so keep their
        // phase differences.
        add_walker("Player", player_data, 0, 20)->speed = 0.8f;
        // Ten actors share each of the 50 lanes from z = -2 to 47, set apart by phase. Actor 53
        // starts at phase 19.61 in lane 53 % 50 - 2 = 1.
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
};

void BM_NarrativeWorld(benchmark::State& state) {
    const double clock_cost = ClockCost();
    World w;
    for (int i = 0; i < kWarmUpFrames; ++i)
        w.runtime.Frame(kFrame);
    // Expects 500 + 1 + 50 = 551 shapes, one for each walker and region.
    if (!NarrativeManager::IsReady() || Actor::GetPlayerActor() == nullptr ||
        w.world().shape_count() != kActors + 1 + kRegions) {
        state.SkipWithError("the world is not as built");
        return;
    }
    const double sim_before = w.world().simulation_seconds();
    const double near_before = g_near_seconds;
    const double region_before = g_region_seconds;
    const long long calls_before = g_timed_calls;
    const long long entries_before = g_region_entries;
    long long allocations = 0;
    for (auto _ : state) {
        // Read right around Frame, so allocations made by the benchmark loop itself stay out of
        // the sum.
        const long long before = bench::Allocations();
        w.runtime.Frame(kFrame);
        allocations += bench::Allocations() - before;
    }
    const double frames = static_cast<double>(state.iterations());
    if (g_region_entries == entries_before) {
        state.SkipWithError("no actor entered a region: the region handling measured nothing");
        return;
    }
    // With 1,000 timed calls at 50 ns each, 50 us would be taken off the total. The frame time
    // that the library reports still includes these clock reads.
    const double clock = static_cast<double>(g_timed_calls - calls_before) * clock_cost;
    const double ours = g_near_seconds - near_before + g_region_seconds - region_before - clock;
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / frames;
    state.counters["sim_us"] = (w.world().simulation_seconds() - sim_before) / frames * 1e6;
    // Seconds over all frames become microseconds per frame: 0.5 s over 10,000 frames gives 50.
    state.counters["near_region_us"] = ours / frames * 1e6;
    state.counters["entries_per_frame"] = static_cast<double>(g_region_entries - entries_before) / frames;
}

// With nine repetitions the median is the fifth value in order, so a few slow runs hardly move it.
BENCHMARK(BM_NarrativeWorld)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    bench::MedianReporter reporter;
    if (!bench::RunBenchmarks(argc, argv, reporter)) return 1;
    const auto r = reporter.results.find("BM_NarrativeWorld");
    // A command-line filter can leave this benchmark out, and then there is nothing to summarise.
    // The test on sim_us also protects the division in the ratio below.
    if (r == reporter.results.end() || !r->second.has_median || r->second.Counter("sim_us") <= 0) return 0;
    const double sim_us = r->second.Counter("sim_us"), ours_us = r->second.Counter("near_region_us");
    const double entries = r->second.Counter("entries_per_frame", 0);
    std::printf(
        "BM_NarrativeWorld: median frame %.1f us, stepSimulation %.1f us, near detection + regions %.1f us, "
        "region entries per frame %.1f, allocations per frame %.3f\n",
        r->second.median, sim_us, ours_us, entries, r->second.mean_allocs);
    std::printf("ratio (near detection + regions)/stepSimulation: %.3f\n", ours_us / sim_us);
    return 0;
}
