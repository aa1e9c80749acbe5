// The window's UI preparation (frontend::UiBatcher: the walk over the canvases into quads and runs,
// with the glyphs looked up in the atlas) in a steady frame of 500 elements, nothing changing: a grid
// of panels, each a plain image, a sprite image, a button and a label. GL-free, so it runs headless;
// the GL side (one buffer upload and a draw per run) is measured with the window's frame rates.
// Reported: the median time per frame and the heap allocations per steady frame (floor: 0).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "bench/AllocCounter.h"
#include "bench/MedianReporter.h"
#include "engine/input/Input.h"
#include "engine/render/PngHeader.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiTypes.h"
#include "frontend/UiBatcher.h"

namespace {

constexpr int kElements = 500;
constexpr int kPerCell = 4;  // plain image, sprite, button, label

struct World {
    engine::Runtime runtime;
    engine::Texture texture;
    engine::Sprite sprite;
    frontend::UiBatcher batcher;
    int labels = 0;

    World() : texture("unused.png", engine::PngHeader{64, 64, 8, 6, false}, 1000) {
        engine::RegisterRenderTypes();
        engine::RegisterUiTypes();
        engine::Input::SetScreenSize(1280, 720);
        runtime.SetScene(std::make_unique<engine::Scene>("Ui"));
        sprite.texture = &texture;
        sprite.rect = {0, 0, 64, 64};
        engine::Scene& scene = *runtime.scene();
        engine::SceneObject& root = scene.CreateObject("Canvas");
        root.AddComponent<engine::RectTransform>();
        root.AddComponent<engine::Canvas>().SetReferenceResolution({1280, 720});
        for (int i = 0; i < kElements / kPerCell; ++i) {
            engine::SceneObject& panel = Element(
                scene, root, "Panel",
                {-600.0f + 96.0f * static_cast<float>(i % 13), -330.0f + 68.0f * static_cast<float>(i / 13)},
                {90, 64});
            engine::SceneObject& picture = Element(scene, panel, "Picture", {-30, 0}, {24, 24});
            picture.GetComponent<engine::Image>()->sprite = &sprite;
            engine::SceneObject& button = Element(scene, panel, "Button", {12, 12}, {56, 24});
            button.AddComponent<engine::Button>();
            engine::SceneObject& label = Element(scene, panel, "Label", {12, -16}, {64, 24}, false);
            label.AddComponent<engine::Text>().SetText("Label " + std::to_string(i));
            ++labels;
        }
        runtime.Frame(1.0f / 60);
    }
    static engine::SceneObject& Element(engine::Scene& scene, engine::SceneObject& parent, const char* name,
                                        engine::Vector2 position, engine::Vector2 size, bool image = true) {
        engine::SceneObject& o = scene.CreateObject(name, &parent);
        auto& rt = o.AddComponent<engine::RectTransform>();
        rt.SetAnchoredPosition(position);
        rt.SetSizeDelta(size);
        if (image) o.AddComponent<engine::Image>().color = {0.3f, 0.4f, 0.5f, 0.9f};
        return o;
    }
};

World& TheWorld() {
    static World* world = new World();  // lives to the end: the UI's registries outlive the benchmark
    return *world;
}

void BM_UiPrepare500(benchmark::State& state) {
    World& w = TheWorld();
    w.batcher.Prepare(w.runtime.scene());  // grows the buffers and fills the atlas
    if (w.batcher.elements() != kElements || w.batcher.glyphs() < w.labels * 6) {
        state.SkipWithError(("drew " + std::to_string(w.batcher.elements()) + " elements and " +
                             std::to_string(w.batcher.glyphs()) + " glyphs")
                                .c_str());
        return;
    }
    if (!bench::MallocIsCounted()) {
        state.SkipWithError("malloc is not counted");
        return;
    }
    long long allocations = 0;
    for (auto _ : state) {
        const long long before = bench::Allocations();
        w.batcher.Prepare(w.runtime.scene());
        benchmark::DoNotOptimize(w.batcher.vertices().data());
        allocations += bench::Allocations() - before;
        benchmark::ClobberMemory();
    }
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
}

BENCHMARK(BM_UiPrepare500)->Unit(benchmark::kMicrosecond)->Repetitions(15)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    bench::MedianReporter reporter;
    if (!bench::RunBenchmarks(argc, argv, reporter)) return 1;
    for (const auto& [name, result] : reporter.results)
        if (result.has_median)
            std::printf(
                "%s: median %.3f us per frame, allocations per steady frame %.3f (floor: 0), %d quads in %d "
                "runs\n",
                name.c_str(), result.median, result.mean_allocs,
                static_cast<int>(TheWorld().batcher.vertices().size() / 6),
                static_cast<int>(TheWorld().batcher.runs().size()));
    return 0;
}
