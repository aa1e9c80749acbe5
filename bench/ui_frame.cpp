// Cost of the UI's two phases for 600 elements (20 panels of 30 buttons, a grid in each) in a frame
// where nothing changed, against one where a single element moved (a whole layout), and the heap
// allocations of each. The steady frame is what an idle menu costs: the click dispatch's raycast and a
// layout that sees no change.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/AllocCounter.h"
#include "bench/MedianReporter.h"
#include "engine/input/Input.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiTypes.h"

namespace {

constexpr int kPanels = 20;
constexpr int kButtons = 30;

struct Menu {
    engine::Runtime runtime;
    engine::RectTransform* moving = nullptr;
    float x = 0;

    Menu() {
        engine::RegisterUiTypes();
        engine::Input::SetScreenSize(1280, 720);
        engine::Input::SetPointer({640, 360});
        auto scene = std::make_unique<engine::Scene>("Menu");
        engine::SceneObject& root = scene->CreateObject("Canvas");
        root.AddComponent<engine::RectTransform>();
        root.AddComponent<engine::Canvas>();
        for (int p = 0; p < kPanels; ++p) {
            engine::SceneObject& panel = scene->CreateObject("Panel" + std::to_string(p), &root);
            auto& rt = panel.AddComponent<engine::RectTransform>();
            rt.SetSizeDelta({600, 400});
            panel.AddComponent<engine::Image>();
            panel.AddComponent<engine::GridLayoutGroup>().SetColumnCount(6);
            for (int b = 0; b < kButtons; ++b) {
                engine::SceneObject& o = scene->CreateObject("B" + std::to_string(b), &panel);
                o.AddComponent<engine::RectTransform>();
                o.AddComponent<engine::Image>();
                o.AddComponent<engine::Button>();
            }
            if (p == 0) moving = &rt;
        }
        runtime.SetScene(std::move(scene));
        for (int i = 0; i < 10; ++i)
            runtime.Frame(1.0f / 64);
    }
    void Phases() {
        engine::EventSystem::Dispatch(*runtime.scene());
        engine::EventSystem::Layout(*runtime.scene());
    }
};

template <bool kMove>
void Frame(benchmark::State& state) {
    Menu menu;
    long long allocations = 0;
    for (auto _ : state) {
        const long long before = bench::Allocations();
        if (kMove) menu.moving->SetAnchoredPosition({menu.x += 0.5f, 0});
        menu.Phases();
        allocations += bench::Allocations() - before;
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations());
}

void BM_UiSteadyFrame(benchmark::State& state) {
    Frame<false>(state);
}
void BM_UiFrameWithAMove(benchmark::State& state) {
    Frame<true>(state);
}

BENCHMARK(BM_UiSteadyFrame);
BENCHMARK(BM_UiFrameWithAMove);

}  // namespace

int main(int argc, char** argv) {
    bench::MedianReporter reporter;
    if (!bench::RunBenchmarks(argc, argv, reporter)) return 1;
    const auto& r = reporter.results;
    const auto steady = r.find("BM_UiSteadyFrame"), moved = r.find("BM_UiFrameWithAMove");
    if (steady == r.end() || moved == r.end() || !steady->second.has_median || !moved->second.has_median ||
        steady->second.median <= 0)
        return 0;
    std::printf(
        "UI phases, 600 elements: steady %.2f us (allocations %.3f), with a move %.2f us; ratio %.1f\n",
        steady->second.median, steady->second.mean_allocs, moved->second.median,
        moved->second.median / steady->second.median);
    return 0;
}
