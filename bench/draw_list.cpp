// Cost of keeping a camera's draw list of 2,000 mesh renderers up to date in a steady frame in which
// 100 of them move, against a flat loop that copies the same 2,000 matrices and colours from a
// contiguous array (what rebuilding the list's data from scratch would cost at the least), and the heap
// allocations of such a frame.
//
// A draw-list frame is what the frame loop does for it: the game's moves of 100 transforms, the
// draw-lists phase, and the emptying of the scene's moved list. The moves alone are measured too, so
// that the list's own share can be told from theirs. Allocations are counted through the replaced
// operator new, inside the timed frames only, after warm-up frames.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/AllocCounter.h"
#include "bench/MedianReporter.h"
#include "engine/render/Camera.h"
#include "engine/render/DrawLists.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderTypes.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"

namespace {

constexpr int kRenderers = 2000;
constexpr int kMoving = 100;
constexpr int kWarmUpFrames = 50;

struct Field {
    engine::Runtime runtime;
    std::vector<engine::Material> materials = std::vector<engine::Material>(4);
    std::vector<engine::Transform*> moving;
    engine::Camera* camera = nullptr;
    float phase = 0;

    Field() {
        engine::RegisterRenderTypes();
        auto scene = std::make_unique<engine::Scene>("Field");
        const engine::PrimitiveType meshes[] = {engine::PrimitiveType::Box, engine::PrimitiveType::Sphere,
                                                engine::PrimitiveType::Capsule};
        for (int i = 0; i < kRenderers; ++i) {
            engine::SceneObject& o = scene->CreateObject("R" + std::to_string(i));
            o.transform().SetPosition({static_cast<float>(i % 50) * 2, 0, static_cast<float>(i / 50) * 2});
            auto& r = o.AddComponent<engine::MeshRenderer>();
            r.SetPrimitive(meshes[i % 3]);
            r.SetSharedMaterial(&materials[static_cast<std::size_t>(i % 4)]);
            r.SetColor({1, 1, 1, static_cast<float>(i % 7) / 7});
            // Every 20th renderer moves, so the moving ones are spread over the list.
            if (i % (kRenderers / kMoving) == 0) moving.push_back(&o.transform());
        }
        engine::SceneObject& eye = scene->CreateObject("Camera");
        eye.transform().SetPosition({50, 20, -30});
        camera = &eye.AddComponent<engine::Camera>();
        runtime.SetScene(std::move(scene));
    }
    engine::Scene& scene() { return *runtime.scene(); }

    void Move() {
        phase += 0.01f;
        for (std::size_t i = 0; i < moving.size(); ++i) {
            engine::Transform& t = *moving[i];
            const engine::Vector3 p = t.position();
            t.SetPosition({p.x, std::sin(phase + static_cast<float>(i)), p.z});
        }
    }
    void EndFrame(bool refresh) {
        if (refresh) engine::DrawLists::RefreshAll(scene());
        scene().ClearMovedTransforms();
    }
};

void BM_DrawListFrame(benchmark::State& state) {
    Field field;
    const engine::DrawList& list = engine::DrawLists::Of(*field.camera);
    for (int i = 0; i < kWarmUpFrames; ++i) {
        field.Move();
        field.EndFrame(true);
    }
    if (list.items().size() != kRenderers || list.stats().rebuilt || list.stats().items_updated != kMoving) {
        state.SkipWithError("the list does not hold every renderer, or a steady frame rebuilt it");
        return;
    }
    long long allocations = 0;
    for (auto _ : state) {
        const long long before = bench::Allocations();
        field.Move();
        field.EndFrame(true);
        allocations += bench::Allocations() - before;
    }
    benchmark::DoNotOptimize(list.items().data());
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations());
}

void BM_MovesOnly(benchmark::State& state) {
    Field field;
    for (int i = 0; i < kWarmUpFrames; ++i) {
        field.Move();
        field.EndFrame(false);
    }
    for (auto _ : state) {
        field.Move();
        field.EndFrame(false);
    }
}

void BM_FlatCopy(benchmark::State& state) {
    struct Source {
        engine::Matrix4x4 matrix;
        engine::Color color;
    };
    std::vector<Source> source(kRenderers);
    for (int i = 0; i < kRenderers; ++i)
        source[static_cast<std::size_t>(i)] = {
            engine::Matrix4x4::Translate({static_cast<float>(i % 50) * 2, 0, static_cast<float>(i / 50) * 2}),
            {1, 1, 1, static_cast<float>(i % 7) / 7}};
    std::vector<engine::DrawItem> items(kRenderers);
    for (auto _ : state) {
        for (std::size_t i = 0; i < source.size(); ++i) {
            items[i].matrix = source[i].matrix;
            items[i].color = source[i].color;
        }
        benchmark::DoNotOptimize(items.data());
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_DrawListFrame)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_MovesOnly)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_FlatCopy)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    bench::MedianReporter reporter;
    if (!bench::RunBenchmarks(argc, argv, reporter)) return 1;
    const auto& r = reporter.results;
    const auto frame = r.find("BM_DrawListFrame"), moves = r.find("BM_MovesOnly"),
               flat = r.find("BM_FlatCopy");
    if (frame == r.end() || moves == r.end() || flat == r.end() || !frame->second.has_median ||
        !moves->second.has_median || !flat->second.has_median || flat->second.median <= 0)
        return 0;
    const double f = frame->second.median, m = moves->second.median, c = flat->second.median;
    std::printf(
        "BM_DrawListFrame: median %.2f us (moves alone %.2f us, the list's share %.2f us), flat copy %.2f "
        "us, "
        "allocations per frame %.3f\n",
        f, m, f - m, c, frame->second.mean_allocs);
    std::printf("ratio draw-list frame/flat copy: %.2f; the list's share/flat copy: %.2f\n", f / c,
                (f - m) / c);
    return 0;
}
