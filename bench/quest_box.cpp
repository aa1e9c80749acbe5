// The quest box's steady frames beside the other presentation parts that run every frame: the shipped
// UI root with the box up for a started quest, the shipped speech bubble over the keeper during an
// in-game message long enough never to end while timed, and an idle animator (a portrait controller
// resting in its last state) beside the box's own, in frames of 1/64 s. None of them changes more than
// a number or a transform per frame, so a steady frame should allocate nothing.
// Reported: the median of the whole frame, of the box's own update, of the bubble's, and of the
// animation phase, with heap allocations per frame of each (malloc counted as well as new).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/AllocCounter.h"
#include "bench/MedianReporter.h"
#include "bench/StoryBench.h"
#include "engine/animation/Animator.h"
#include "engine/content/ContentFiles.h"
#include "engine/content/Resources.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/storage/DataFolder.h"
#include "narrative/Registration.h"
#include "narrative/definitions/QuestData.h"
#include "narrative/flow/NarrativeEvent.h"
#include "narrative/flow/NarrativeManager.h"
#include "narrative/state/NarrativeData.h"
#include "narrative/ui/ChatBubbleFX.h"
#include "narrative/ui/QuestBox.h"

namespace {

using namespace Yarnwick;

constexpr float kFrame = 1.0f / 64;

struct Stage {
    engine::Runtime runtime;
    QuestBox* box = nullptr;
    ChatBubbleFX* bubble = nullptr;
    engine::Animator* idle = nullptr;
    NarrativeEvent* talk = nullptr;
    QuestData quest;
    bool ok = false;

    Stage() {
        bench::ReadyStoryScene("yw-bench-questbox");
        auto scene = engine::LoadSceneText(R"({ "scene": "Bench", "objects": [
            { "name": "Narrative", "components": [ { "$type": "NarrativeManager" } ] },
            { "name": "Camera", "tag": "MainCamera", "position": [0, 3, -6], "rotation": { "euler": [28, 10, 0] },
              "components": [ { "$type": "Camera" } ] },
            { "name": "UI", "template": "Templates/UI" },
            { "name": "Bubble", "template": "Templates/ChatBubble" },
            { "name": "Wren", "components": [ { "$type": "Actor", "data": { "asset": "Actors/player" } } ] },
            { "name": "Keeper", "position": [1.2, 0, 0.5],
              "components": [ { "$type": "Actor", "data": { "asset": "Actors/keeper" } } ] },
            { "name": "Canvas", "components": [ { "$type": "RectTransform" }, { "$type": "Canvas" } ],
              "children": [ { "name": "Resting", "components": [ { "$type": "RectTransform", "size_delta": [64, 64] },
                  { "$type": "Image" }, { "$type": "Animator", "controller": { "asset": "Animations/keeper_portrait" } } ] } ] },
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
        runtime.Frame(kFrame);  // first frames: the panels and the bubble switch themselves off
        engine::Scene& s = *runtime.scene();
        box = s.Find("/UI/QuestBox")->GetComponent<QuestBox>();
        bubble = s.Find("/Bubble")->GetComponent<ChatBubbleFX>();
        idle = s.Find("/Canvas/Resting")->GetComponent<engine::Animator>();
        talk = s.Find("/Talk")->GetComponent<NarrativeEvent>();
        quest.quest_id = "bench";
        quest.title = "Back to the keeper";
        QuestData::Load(&quest);
        if (talk) talk->TriggerImmediately(nullptr);
        Refill();
        // Past the fade-in and the pop, and the resting portrait past its greeting.
        for (int i = 0; i < 64; ++i)
            runtime.Frame(kFrame);
        ok = box && bubble && idle && box->IsVisible() && box->GetAlpha() == 1 &&
             bubble->object().active_self() && !bubble->should_hide && idle->state_name() == "Idle";
    }

    // The box filled anew before its four seconds run out; the frames that follow are not timed.
    void Refill() {
        if (NarrativeManager* m = NarrativeManager::Get()) {
            m->CancelQuest(&quest);
            m->StartQuest(&quest);
        }
        for (int i = 0; i < 40; ++i)
            runtime.Frame(kFrame);
    }
};

Stage& TheStage() {
    return bench::KeptStage<Stage>();
}

bool Ready(benchmark::State& state, const Stage& s) {
    return bench::ReadyToCount(state, s.ok, "the box, the bubble or the resting animator was not set up");
}

template <class Body>
void Timed(benchmark::State& state, Stage& s, Body body) {
    long long allocations = 0;
    for (auto _ : state) {
        if (s.box->timer > QuestBox::kShowDuration - 0.5f) {
            state.PauseTiming();
            s.Refill();
            state.ResumeTiming();
        }
        const long long before = bench::Allocations();
        body();
        allocations += bench::Allocations() - before;
        benchmark::ClobberMemory();
    }
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
}

void BM_FrameWithQuestBox(benchmark::State& state) {
    Stage& s = TheStage();
    if (!Ready(state, s)) return;
    Timed(state, s, [&] { s.runtime.Frame(kFrame); });
}

void BM_QuestBoxUpdate(benchmark::State& state) {
    Stage& s = TheStage();
    if (!Ready(state, s)) return;
    // The box's own update counts its timer up; the frame advances it too, so the refill keeps it up.
    Timed(state, s, [&] { s.box->Update(); });
}

void BM_ChatBubbleUpdate(benchmark::State& state) {
    Stage& s = TheStage();
    if (!Ready(state, s)) return;
    Timed(state, s, [&] { s.bubble->Update(); });
}

void BM_IdleAnimationPhase(benchmark::State& state) {
    Stage& s = TheStage();
    if (!Ready(state, s)) return;
    Timed(state, s, [&] { engine::Animator::Phase(*s.runtime.scene()); });
}

BENCHMARK(BM_FrameWithQuestBox)->Unit(benchmark::kNanosecond)->Repetitions(15)->ReportAggregatesOnly(true);
BENCHMARK(BM_QuestBoxUpdate)->Unit(benchmark::kNanosecond)->Repetitions(15)->ReportAggregatesOnly(true);
BENCHMARK(BM_ChatBubbleUpdate)->Unit(benchmark::kNanosecond)->Repetitions(15)->ReportAggregatesOnly(true);
BENCHMARK(BM_IdleAnimationPhase)->Unit(benchmark::kNanosecond)->Repetitions(15)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    bench::MedianReporter reporter;
    if (!bench::RunBenchmarks(argc, argv, reporter)) return 1;
    bench::PrintMedians(reporter, "ns");
    bench::PrintNoAllocationFloor(reporter, "BM_FrameWithQuestBox", "frame with the quest box up",
                                  "steady frame");
    bench::PrintNoAllocationFloor(reporter, "BM_QuestBoxUpdate", "quest box update", "steady frame");
    bench::PrintNoAllocationFloor(reporter, "BM_ChatBubbleUpdate", "chat bubble update", "steady frame");
    bench::PrintNoAllocationFloor(reporter, "BM_IdleAnimationPhase", "animation phase at rest",
                                  "steady frame");
    return 0;
}
