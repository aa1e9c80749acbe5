// Cost of one steady-state frame of the engine's frame loop, against the floor of the same hook
// calls made through a flat array, and the heap allocations of that frame.
//
// The scene: 10,000 root objects, each with three components besides its transform:
//   Spinner - overrides Update: advances a phase by speed * frame duration and wraps it.
//   Spring  - overrides FixedUpdate: one explicit step of a damped spring (position, velocity).
//   Label   - no per-frame hook (authored data only), so the engine must never visit it.
// The transform overrides no hook either. Frames are 1/60 s at time scale 1 with the default 0.02 s
// physics step, so five frames in six run one physics step and the sixth runs none.
//
// The floor does exactly the hook calls the engine owes the scene and nothing else: per frame, one
// virtual Update on each of the 10,000 Spinners, and per physics step (decided by the same
// accumulation of frame time) one virtual FixedUpdate on each of the 10,000 Springs, through flat
// arrays of Component* that point at the very same component objects of the same scene. So the
// per-component work, the memory it touches and the dispatch are identical; the Labels and
// transforms get no call in either. On average that is 10,000 + 10,000 * 5/6 = 18,333 calls a
// frame, reported as hook_calls_per_frame for both. What the engine pays above the floor is its
// own bookkeeping: clock, input latch, first-frame pass, phase lists, routine tick, destroy flush.
//
// Allocations are counted by replacing every form of the global operator new in this program; only
// calls made inside a timed frame are counted, after warm-up frames that let first-frame steps and
// any one-time growth happen.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "bench/AllocCounter.h"
#include "bench/MedianReporter.h"
#include "engine/scene/Reflect.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Time.h"

using bench::Allocations;

namespace {

constexpr int kObjects = 10'000;
constexpr int kComponentsPerObject = 3;
constexpr float kFrameDuration = 1.0f / 60.0f;
constexpr int kWarmUpFrames = 120;
constexpr int kRepetitions = 15;

class Spinner : public engine::Component {
public:
    float phase = 0;
    float speed = 0.5f;
    long long updates = 0;

    void Update() override {
        phase += speed * engine::Time::FrameDuration();
        if (phase >= 1.0f) phase -= 1.0f;
        ++updates;
    }
};

class Spring : public engine::Component {
public:
    float position = 1;
    float velocity = 0;
    float stiffness = 40;
    float damping = 0.5f;
    long long steps = 0;

    void FixedUpdate() override {
        const float dt = engine::Time::StepDuration();
        velocity += (-stiffness * position - damping * velocity) * dt;
        position += velocity * dt;
        ++steps;
    }
};

class Label : public engine::Component {
public:
    std::string text = "crate";
    int category = 0;
};

static_assert(engine::PhasesOf<Spinner>() == engine::Component::kUpdate);
static_assert(engine::PhasesOf<Spring>() == engine::Component::kFixedUpdate);
static_assert(engine::PhasesOf<Label>() == 0);

void RegisterBenchTypes() {
    engine::RegisterComponent<Spinner>("BenchSpinner").Field("speed", &Spinner::speed);
    engine::RegisterComponent<Spring>("BenchSpring")
        .Field("stiffness", &Spring::stiffness)
        .Field("damping", &Spring::damping);
    engine::RegisterComponent<Label>("BenchLabel")
        .Field("text", &Label::text)
        .Field("category", &Label::category);
}

// A running scene of kObjects objects, and flat lists of its components by the hook they override.
struct World {
    engine::Runtime runtime;
    std::vector<Spinner*> spinners;
    std::vector<Spring*> springs;
    std::vector<Label*> labels;

    World() {
        RegisterBenchTypes();
        auto scene = std::make_unique<engine::Scene>("Bench");
        for (int i = 0; i < kObjects; ++i) {
            engine::SceneObject& o = scene->CreateObject("Object" + std::to_string(i));
            Spinner& spinner = o.AddComponent<Spinner>();
            spinner.speed = 0.25f + static_cast<float>(i % 7) * 0.125f;
            spinners.push_back(&spinner);
            springs.push_back(&o.AddComponent<Spring>());
            Label& label = o.AddComponent<Label>();
            label.category = i % 5;
            labels.push_back(&label);
        }
        runtime.SetScene(std::move(scene));
    }

    long long TotalUpdates() const {
        long long n = 0;
        for (const Spinner* s : spinners)
            n += s->updates;
        return n;
    }
    long long TotalSteps() const {
        long long n = 0;
        for (const Spring* s : springs)
            n += s->steps;
        return n;
    }
};

void SetCounters(benchmark::State& state, long long frame_allocations, long long hook_calls) {
    const double frames = static_cast<double>(state.iterations());
    state.counters["allocs_per_frame"] = static_cast<double>(frame_allocations) / frames;
    state.counters["hook_calls_per_frame"] = static_cast<double>(hook_calls) / frames;
    state.counters["objects"] = kObjects;
    state.counters["components"] = kObjects * kComponentsPerObject;
}

void BM_EngineFrame(benchmark::State& state) {
    const long long before_setup = Allocations();
    World world;
    // Building 10,000 objects must allocate; if the count did not move, a zero below would mean nothing.
    if (Allocations() - before_setup < kObjects) {
        state.SkipWithError("the replaced operator new is not counting");
        return;
    }
    if (world.runtime.scene()->PhaseCount(0) != 0 || world.runtime.scene()->PhaseCount(1) != 0) {
        state.SkipWithError("components entered the update lists before their first frame");
        return;
    }
    for (int i = 0; i < kWarmUpFrames; ++i)
        world.runtime.Frame(kFrameDuration);
    // Only the Spinners and the Springs may be in the lists the frame walks.
    if (world.runtime.scene()->PhaseCount(0) != kObjects ||
        world.runtime.scene()->PhaseCount(1) != kObjects || world.runtime.scene()->PhaseCount(2) != 0) {
        state.SkipWithError("update lists do not hold exactly the components that override each hook");
        return;
    }

    const long long updates_before = world.TotalUpdates();
    const long long steps_before = world.TotalSteps();
    long long frame_allocations = 0;
    for (auto _ : state) {
        const long long before = Allocations();
        world.runtime.Frame(kFrameDuration);
        frame_allocations += Allocations() - before;
    }
    const long long updates = world.TotalUpdates() - updates_before;
    const long long steps = world.TotalSteps() - steps_before;
    if (updates != static_cast<long long>(state.iterations()) * kObjects) {
        state.SkipWithError("the engine did not call every Update exactly once a frame");
        return;
    }
    SetCounters(state, frame_allocations, updates + steps);
}

void BM_VirtualCallFloor(benchmark::State& state) {
    World world;
    for (int i = 0; i < kWarmUpFrames; ++i)
        world.runtime.Frame(kFrameDuration);
    // Base pointers, as the engine holds them, so each call is a true virtual dispatch.
    std::vector<engine::Component*> update_list(world.spinners.begin(), world.spinners.end());
    std::vector<engine::Component*> fixed_list(world.springs.begin(), world.springs.end());
    benchmark::DoNotOptimize(update_list.data());
    benchmark::DoNotOptimize(fixed_list.data());

    const long long updates_before = world.TotalUpdates();
    const long long steps_before = world.TotalSteps();
    const double step = engine::Time::StepDuration();
    double accumulator = 0;
    long long frame_allocations = 0;
    for (auto _ : state) {
        const long long before = Allocations();
        accumulator += kFrameDuration;
        while (accumulator + step * 1e-6 >= step) {
            accumulator -= step;
            for (engine::Component* c : fixed_list)
                c->FixedUpdate();
        }
        for (engine::Component* c : update_list)
            c->Update();
        benchmark::ClobberMemory();
        frame_allocations += Allocations() - before;
    }
    SetCounters(state, frame_allocations,
                world.TotalUpdates() - updates_before + world.TotalSteps() - steps_before);
}

BENCHMARK(BM_EngineFrame)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_VirtualCallFloor)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    bench::MedianReporter reporter;
    if (!bench::RunBenchmarks(argc, argv, reporter)) return 1;

    const auto engine = reporter.results.find("BM_EngineFrame");
    const auto floor = reporter.results.find("BM_VirtualCallFloor");
    for (const auto& [name, r] : reporter.results)
        if (r.has_median)
            std::printf("%s: median %.1f us/frame, allocations per frame %.3f\n", name.c_str(), r.median,
                        r.mean_allocs);
    if (engine == reporter.results.end() || floor == reporter.results.end() || !engine->second.has_median ||
        !floor->second.has_median || floor->second.median <= 0)
        return 0;  // a filter left one of them out: no ratio to give
    std::printf("ratio engine/floor: %.2f\n", engine->second.median / floor->second.median);
    return 0;
}
