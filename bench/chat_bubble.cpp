// The speech bubble's frame while it follows a speaker under a pitched main camera: the shipped
// bubble template over the keeper, an in-game message long enough never to end while timed, the
// manager and the keeper's actor running beside it, in frames of 1/64 s. Following and turning to the
// camera only move a transform, so a steady frame should allocate nothing.
// Reported: the median of the whole frame and of the bubble's own update, and heap allocations per
// frame (malloc counted as well as new).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/AllocCounter.h"
#include "bench/MedianReporter.h"
#include "bench/StoryBench.h"
#include "engine/content/ContentFiles.h"
#include "engine/content/Resources.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/storage/DataFolder.h"
#include "narrative/Registration.h"
#include "narrative/flow/NarrativeEvent.h"
#include "narrative/flow/NarrativeManager.h"
#include "narrative/state/NarrativeData.h"
#include "narrative/ui/ChatBubbleFX.h"

namespace {

using namespace Yarnwick;

constexpr float kFrame = 1.0f / 64;

struct Stage {
    engine::Runtime runtime;
    ChatBubbleFX* bubble = nullptr;
    engine::SceneObject* keeper = nullptr;
    NarrativeEvent* event = nullptr;
    bool ok = false;

    Stage() {
        bench::ReadyStoryScene("yw-bench-bubble");
        auto scene = engine::LoadSceneText(R"({ "scene": "Bench", "objects": [
            { "name": "Narrative", "components": [ { "$type": "NarrativeManager" } ] },
            { "name": "Camera", "tag": "MainCamera", "position": [0, 3, -6], "rotation": { "euler": [28, 10, 0] },
              "components": [ { "$type": "Camera" } ] },
            { "name": "Bubble", "template": "Templates/ChatBubble" },
            { "name": "Wren", "components": [ { "$type": "Actor", "data": { "asset": "Actors/player" } } ] },
            { "name": "Keeper", "position": [1.2, 0, 0.5],
              "components": [ { "$type": "Actor", "data": { "asset": "Actors/keeper" } } ] },
            { "name": "Talk", "components": [ { "$type": "NarrativeEvent", "trigger_type": "Manual",
                "dialogue_type": "InGame" } ],
              "children": [ { "name": "Line", "components": [ { "$type": "DialogueMessage",
                  "actor": { "asset": "Actors/keeper" }, "text": "The lamp.", "duration": 10000 } ] } ] } ] })",
                                           "bench");
        if (!scene) {
            std::fprintf(stderr, "%s\n", scene.message().c_str());
            return;
        }
        runtime.SetScene(std::move(scene).value());
        runtime.Frame(kFrame);  // first frames: the bubble switches itself off
        bubble = runtime.scene()->Find("/Bubble")->GetComponent<ChatBubbleFX>();
        keeper = runtime.scene()->Find("/Keeper");
        event = runtime.scene()->Find("/Talk")->GetComponent<NarrativeEvent>();
        Restart();
        ok = bubble && keeper && bubble->object().active_self() && bubble->target.get() == keeper;
    }

    // The message anew, once a long run has outlasted it; its first frames are not timed.
    void Restart() {
        if (NarrativeManager* m = NarrativeManager::Get()) m->StopEvent();
        if (event) event->TriggerImmediately(nullptr);
        for (int i = 0; i < 16 && !(bubble && bubble->object().active_self() && !bubble->should_hide); ++i)
            runtime.Frame(kFrame);
    }
};

Stage& TheStage() {
    return bench::KeptStage<Stage>();
}

bool Ready(benchmark::State& state, const Stage& s) {
    return bench::ReadyToCount(state, s.ok, "the bubble was not placed over the keeper");
}

void BM_FrameWithBubble(benchmark::State& state) {
    Stage& s = TheStage();
    if (!Ready(state, s)) return;
    long long allocations = 0;
    float x = 0;
    for (auto _ : state) {
        if (s.bubble->should_hide) {
            state.PauseTiming();
            s.Restart();
            state.ResumeTiming();
        }
        // The speaker walks, so every frame the bubble has somewhere new to go.
        x = x > 3 ? -3 : x + 0.01f;
        s.keeper->transform().SetPosition({x, 0, 0.5f});
        const long long before = bench::Allocations();
        s.runtime.Frame(kFrame);
        allocations += bench::Allocations() - before;
        benchmark::ClobberMemory();
    }
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
}

void BM_BubbleUpdate(benchmark::State& state) {
    Stage& s = TheStage();
    if (!Ready(state, s)) return;
    bench::TimeCountingAllocations(state, [&] { s.bubble->Update(); });
}

BENCHMARK(BM_FrameWithBubble)->Unit(benchmark::kNanosecond)->Repetitions(15)->ReportAggregatesOnly(true);
BENCHMARK(BM_BubbleUpdate)->Unit(benchmark::kNanosecond)->Repetitions(15)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    bench::MedianReporter reporter;
    if (!bench::RunBenchmarks(argc, argv, reporter)) return 1;
    bench::PrintMedians(reporter, "ns");
    bench::PrintNoAllocationFloor(reporter, "BM_FrameWithBubble", "chat bubble following a speaker",
                                  "steady frame");
    return 0;
}
