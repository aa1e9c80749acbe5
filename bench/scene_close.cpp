// Cost of closing a scene and of destroying a big subtree, for 50,000, 100,000 and 200,000 objects.
// Both must grow linearly with the number of objects: the cost per object printed at the end should be
// about the same for every size.
//
// Each object carries a Mover (it overrides Update, so it sits in the frame's update list) besides its
// transform, and every 10th object also carries a narrative component that keeps itself in a registry,
// in turn an Actor, a NarrativeEvent and a Region. One frame has run before the timed part, so every
// component has had its first frame and is in the lists it belongs to.
//   BM_CloseScene/N     - N root objects; the timed part replaces the running scene by none (OnDisable
//                         over everything, OnDestroy over everything, handles released, freed).
//   BM_DestroySubtree/N - one root object holding N - 1 objects in groups of ten (a group object and
//                         its nine children); the timed part destroys the root and runs the end of the
//                         frame's destroys, while the scene goes on.
// After each timed part every registry must be empty again, or the run is reported as failed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/MedianReporter.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Time.h"
#include "narrative/Registration.h"
#include "narrative/flow/NarrativeEvent.h"
#include "narrative/flow/NarrativeTypes.h"
#include "narrative/world/Actor.h"
#include "narrative/world/Region.h"

namespace {

using namespace Yarnwick;

constexpr int kSizes[] = {50'000, 100'000, 200'000};
constexpr int kRegisteredEvery = 10;
constexpr int kRepetitions = 5;

class Mover : public engine::Component {
public:
    float x = 0;
    void Update() override { x += engine::Time::FrameDuration(); }
};

// Every 10th object gets a narrative component, the three kinds in turn. Returns how many of the
// object's components take frame updates (an Actor and a NarrativeEvent do, in Update).
int Decorate(engine::SceneObject& o, int i) {
    o.AddComponent<Mover>();
    if (i % kRegisteredEvery != 0) return 1;
    switch ((i / kRegisteredEvery) % 3) {
        case 0:
            o.AddComponent<Actor>();  // it watches for the player coming near in Update
            return 2;
        case 1:
            o.AddComponent<NarrativeEvent>().event_id = "event" + std::to_string(i);
            return 2;
        default:
            o.AddComponent<Region>().region_id = "region" + std::to_string(i);
            return 1;
    }
}

bool RegistriesEmpty() {
    return Actor::actor_list.empty() && NarrativeEvent::event_list.empty() && Region::region_list.empty();
}

std::size_t Registered() {
    return Actor::actor_list.size() + NarrativeEvent::event_list.size() + Region::region_list.size();
}

std::size_t ExpectedRegistered(int objects) {
    return static_cast<std::size_t>((objects + kRegisteredEvery - 1) / kRegisteredEvery);
}

using Clock = std::chrono::steady_clock;

void BM_CloseScene(benchmark::State& state) {
    const int objects = static_cast<int>(state.range(0));
    RegisterNarrativeTypes();
    for (auto _ : state) {
        engine::Runtime runtime;
        auto scene = std::make_unique<engine::Scene>("Close");
        int updating = 0;
        for (int i = 0; i < objects; ++i)
            updating += Decorate(scene->CreateObject("Object" + std::to_string(i)), i);
        runtime.SetScene(std::move(scene));
        runtime.Frame(1.0f / 60);
        if (Registered() != ExpectedRegistered(objects) || runtime.scene()->PhaseCount(0) != updating) {
            state.SkipWithError("the scene did not register every narrative component and Mover");
            return;
        }

        const auto start = Clock::now();
        runtime.SetScene(nullptr);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (!RegistriesEmpty()) {
            state.SkipWithError("closing the scene left entries in a registry");
            return;
        }
    }
    state.counters["objects"] = objects;
}

void BM_DestroySubtree(benchmark::State& state) {
    const int objects = static_cast<int>(state.range(0));
    RegisterNarrativeTypes();
    for (auto _ : state) {
        engine::Runtime runtime;
        auto scene = std::make_unique<engine::Scene>("Subtree");
        engine::SceneObject& level = scene->CreateObject("Level");
        int updating = Decorate(level, 0);
        engine::SceneObject* group = nullptr;
        for (int i = 1; i < objects; ++i) {
            const bool opens_group = (i - 1) % 10 == 0;
            engine::SceneObject& o =
                scene->CreateObject("Object" + std::to_string(i), opens_group ? &level : group);
            if (opens_group) group = &o;
            updating += Decorate(o, i);
        }
        runtime.SetScene(std::move(scene));
        runtime.Frame(1.0f / 60);
        engine::Scene& running = *runtime.scene();
        if (Registered() != ExpectedRegistered(objects) || running.PhaseCount(0) != updating) {
            state.SkipWithError("the scene did not register every narrative component and Mover");
            return;
        }

        const auto start = Clock::now();
        running.Destroy(*running.roots().front());
        engine::SceneTestAccess::FlushDestroys(running);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (!RegistriesEmpty() || !running.roots().empty() || running.PhaseCount(0) != 0) {
            state.SkipWithError("destroying the subtree left entries in a registry or a list");
            return;
        }
    }
    state.counters["objects"] = objects;
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (int n : kSizes)
        b->Arg(n);
    b->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(kRepetitions)
        ->ReportAggregatesOnly(true);
}

BENCHMARK(BM_CloseScene)->Apply(Sizes);
BENCHMARK(BM_DestroySubtree)->Apply(Sizes);

// Keeps the median of each size apart (the shared reporter keys results by function only).
class SizeReporter : public bench::MedianReporter {
public:
    std::vector<std::pair<std::string, double>> medians;  // "BM_CloseScene/50000", ms
    bool failed_run = false;

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) failed_run = true;
            if (run.aggregate_name == "median")
                medians.emplace_back(run.run_name.function_name + "/" + run.run_name.args,
                                     run.GetAdjustedRealTime());
        }
        bench::MedianReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    SizeReporter reporter;
    if (!bench::RunBenchmarks(argc, argv, reporter) || reporter.failed_run) return 1;
    for (const auto& [name, ms] : reporter.medians) {
        const double objects = std::stod(name.substr(name.rfind('/') + 1));
        std::printf("%s: median %.1f ms, %.0f ns per object\n", name.c_str(), ms, ms * 1e6 / objects);
    }
    return 0;
}
