// Cost of the UI's two phases (click dispatch and layout) for 1,000 elements: 20 panels, each an
// image holding a grid of 24 buttons with a short label on each and a caption label, so 500 labels.
// Four frames are timed:
//   - unchanged: nothing changed since the last frame (what an idle menu costs: the dispatch's
//     raycast and a layout that sees no change);
//   - full layout: the layout revision bumped, so every element is placed again and every label is
//     asked whether it must be laid out again (none must: no text, style or box changed);
//   - a panel moved: its 50 elements move and keep their sizes, so no label is shaped again;
//   - a resize: the screen toggles between two widths, so the scale changes and every label is
//     shaped again (what shaping costs when it cannot be avoided).
// Each reports its heap allocations and the labels shaped per frame.
#include <benchmark/benchmark.h>

#include <cstdint>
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
#include "engine/ui/Text.h"
#include "engine/ui/UiTypes.h"

namespace {

constexpr int kPanels = 20;
constexpr int kButtons = 24;
constexpr int kElements = kPanels * (1 + kButtons * 2 + 1);
static_assert(kElements == 1000);

enum class Change { None, Revision, Move, Resize };

struct Menu {
    engine::Runtime runtime;
    engine::RectTransform* moving = nullptr;
    std::vector<engine::Text*> labels;
    float x = 0;
    bool wide = false;

    Menu() {
        engine::RegisterUiTypes();
        engine::EventSystem::Reset();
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
            auto& grid = panel.AddComponent<engine::GridLayoutGroup>();
            grid.SetColumnCount(5);
            grid.SetCellSize({110, 70});
            for (int b = 0; b < kButtons; ++b) {
                engine::SceneObject& o = scene->CreateObject("B" + std::to_string(b), &panel);
                o.AddComponent<engine::RectTransform>();
                o.AddComponent<engine::Image>();
                o.AddComponent<engine::Button>();
                engine::SceneObject& l = scene->CreateObject("Label", &o);
                auto& lrt = l.AddComponent<engine::RectTransform>();
                lrt.SetAnchorMin({0, 0});
                lrt.SetAnchorMax({1, 1});
                lrt.SetSizeDelta({-8, -8});
                auto& text = l.AddComponent<engine::Text>();
                text.SetText("Item " + std::to_string(p * kButtons + b));
                text.SetAlignment(engine::TextAnchor::MiddleCenter);
                labels.push_back(&text);
            }
            engine::SceneObject& caption = scene->CreateObject("Caption", &panel);
            caption.AddComponent<engine::RectTransform>();
            auto& text = caption.AddComponent<engine::Text>();
            text.SetText("Shelf " + std::to_string(p));
            labels.push_back(&text);
            if (p == 0) moving = &rt;
        }
        runtime.SetScene(std::move(scene));
        for (int i = 0; i < 10; ++i)
            runtime.Frame(1.0f / 64);
    }
    std::uint64_t Shaped() const {
        std::uint64_t n = 0;
        for (const engine::Text* t : labels)
            n += t->layout_version();
        return n;
    }
    void Phases() {
        engine::EventSystem::Dispatch(*runtime.scene());
        engine::EventSystem::Layout(*runtime.scene());
    }
};

template <Change kChange>
void Frame(benchmark::State& state) {
    Menu menu;
    long long allocations = 0;
    const std::uint64_t shaped_before = menu.Shaped();
    for (auto _ : state) {
        const long long before = bench::Allocations();
        if constexpr (kChange == Change::Revision) engine::RectTransform::MarkLayoutDirty();
        if constexpr (kChange == Change::Move) menu.moving->SetAnchoredPosition({menu.x += 0.5f, 0});
        if constexpr (kChange == Change::Resize) {
            menu.wide = !menu.wide;
            engine::Input::SetScreenSize(menu.wide ? 1440 : 1280, 720);
        }
        menu.Phases();
        allocations += bench::Allocations() - before;
    }
    const auto frames = static_cast<double>(state.iterations());
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / frames;
    state.counters["shaped_per_frame"] = static_cast<double>(menu.Shaped() - shaped_before) / frames;
    engine::Input::SetScreenSize(1280, 720);
}

void BM_UiUnchangedFrame(benchmark::State& state) {
    Frame<Change::None>(state);
}
void BM_UiFullLayout(benchmark::State& state) {
    Frame<Change::Revision>(state);
}
void BM_UiPanelMoved(benchmark::State& state) {
    Frame<Change::Move>(state);
}
void BM_UiResize(benchmark::State& state) {
    Frame<Change::Resize>(state);
}

BENCHMARK(BM_UiUnchangedFrame)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_UiFullLayout)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_UiPanelMoved)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_UiResize)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    bench::MedianReporter reporter;
    if (!bench::RunBenchmarks(argc, argv, reporter)) return 1;
    const auto& r = reporter.results;
    for (const auto& [name, result] : r)
        if (result.has_median)
            std::printf(
                "%s: median %.3f us per frame, allocations per frame %.3f, labels shaped per frame %.1f\n",
                name.c_str(), result.median, result.mean_allocs, result.Counter("shaped_per_frame"));
    const auto unchanged = r.find("BM_UiUnchangedFrame"), full = r.find("BM_UiFullLayout"),
               moved = r.find("BM_UiPanelMoved");
    if (unchanged == r.end() || full == r.end() || !unchanged->second.has_median ||
        !full->second.has_median || full->second.median <= 0)
        return 0;
    const double ratio = unchanged->second.median / full->second.median;
    std::printf(
        "UI phases, %d elements: ratio unchanged/full layout %.4f (floor: below 0.05, %s); "
        "allocations per unchanged frame %.3f (floor: 0, %s)\n",
        kElements, ratio, ratio < 0.05 ? "met" : "NOT met", unchanged->second.mean_allocs,
        unchanged->second.mean_allocs == 0 ? "met" : "NOT met");
    if (moved != r.end() && moved->second.has_median) {
        const double shaped = moved->second.Counter("shaped_per_frame");
        std::printf("a panel moved: labels shaped per frame %.1f (floor: 0, %s)\n", shaped,
                    shaped == 0 ? "met" : "NOT met");
    }
    return 0;
}
