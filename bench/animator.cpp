// Cost of the animation phase for 200 animated UI images, each with its own Animator on one shared
// controller. Two frames are timed:
//   - idle: every animator has reached what its state shows, so the phase writes nothing (what a
//     screen of resting portraits costs);
//   - blending: every animator is in a looping state whose colour and scale change every frame.
// Each reports its heap allocations per frame; an idle frame must make none.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/AllocCounter.h"
#include "bench/MedianReporter.h"
#include "engine/animation/Animator.h"
#include "engine/input/Input.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace {

// Each benchmark builds its own scene and settles it, then times the animation phase alone,
// without the rest of the runtime's frame. The phase's allocations are summed over the run and
// leave as a per-frame counter. MedianReporter gathers the medians and that counter's mean by
// benchmark name, and main prints them once all runs are over.
constexpr int kAnimators = 200;

// The runtime and the controller live together because every animator is given the controller's
// address, so an instance should stay where it was built.
struct Portraits {
    engine::Runtime runtime;
    engine::AnimatorController controller;

    explicit Portraits(bool looping) {
        engine::RegisterAnimationTypes();
        engine::Input::SetScreenSize(1280, 720);
        // Both parameters start false and nothing here sets them, so the conditions of the
        // transitions out of Idle are not raised.
        controller.parameters = {{"Talk", engine::AnimatorParameterKind::Trigger, false},
                                 {"Sad", engine::AnimatorParameterKind::Bool, false}};
        controller.states = {
            {"Idle", nullptr, engine::Color::White(), engine::Vector3::One(), 0.25f, looping},
            {"Talk", nullptr, engine::Color{1, 0.8f, 0.6f, 1}, {1.1f, 1.1f, 1}, 0.25f, false}};
        controller.transitions = {{"any", "Talk", {{"Talk", true}}, -1},
                                  {"Talk", "Idle", {}, 2},
                                  {"Idle", "Talk", {{"Sad", true}}, -1}};
        // An unresolved controller would leave nothing meaningful to time, so the program stops at
        // once.
        if (!controller.Resolve()) std::abort();
        auto scene = std::make_unique<engine::Scene>("Portraits");
        engine::SceneObject& root = scene->CreateObject("Canvas");
        root.AddComponent<engine::RectTransform>();
        root.AddComponent<engine::Canvas>();
        for (int i = 0; i < kAnimators; ++i) {
            engine::SceneObject& o = scene->CreateObject("Portrait" + std::to_string(i), &root);
            o.AddComponent<engine::RectTransform>().SetSizeDelta({64, 64});
            // Grey differs from Idle's white, which gives the first blend something to change.
            o.AddComponent<engine::Image>().color = engine::Color::Gray();
            o.AddComponent<engine::Animator>().SetController(&controller);
        }
        runtime.SetScene(std::move(scene));
        // 40 frames of 1/64 s make 0.625 s, well over Idle's 0.25 s.
        for (int i = 0; i < 40; ++i)  // past Idle's blend from grey
            runtime.Frame(1.0f / 64);
    }
};

template <bool kLooping>
void Frame(benchmark::State& state) {
    // Built ahead of the loop, so neither the time nor the allocations of the setup are measured.
    Portraits p(kLooping);
    long long allocations = 0;
    for (auto _ : state) {
        const long long before = bench::Allocations();
        engine::Animator::Phase(*p.runtime.scene());
        allocations += bench::Allocations() - before;
    }
    // The name must stay the one MedianReporter looks up, or its mean stays at -1.
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations());
}

void BM_AnimatorIdleFrame(benchmark::State& state) {
    Frame<false>(state);
}
void BM_AnimatorBlendingFrame(benchmark::State& state) {
    Frame<true>(state);
}

// The median and mean that MedianReporter reads are aggregates, which exist only with repetitions.
BENCHMARK(BM_AnimatorIdleFrame)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_AnimatorBlendingFrame)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    bench::MedianReporter reporter;
    if (!bench::RunBenchmarks(argc, argv, reporter)) return 1;
    const auto& r = reporter.results;
    for (const auto& [name, result] : r)
        if (result.has_median)
            std::printf("%s: median %.3f us per frame of %d animators, allocations per frame %.3f\n",
                        name.c_str(), result.median, kAnimators, result.mean_allocs);
    // The keys are the registered function names, so renaming a benchmark means changing them
    // here. A command-line filter can leave either out, which ends the program normally without
    // the comparison.
    const auto idle = r.find("BM_AnimatorIdleFrame"), blending = r.find("BM_AnimatorBlendingFrame");
    if (idle == r.end() || blending == r.end() || !idle->second.has_median || !blending->second.has_median ||
        blending->second.median <= 0)
        return 0;
    // Medians of 2 and 40 us would print a ratio of 0.050. A missed floor is only printed; the
    // exit code stays 0.
    std::printf("animation phase: ratio idle/blending %.3f; allocations per idle frame %.3f (floor: 0, %s)\n",
                idle->second.median / blending->second.median, idle->second.mean_allocs,
                idle->second.mean_allocs == 0 ? "met" : "NOT met");
    return 0;
}
