// The dialogue panel's frame while it types a message of about 1,000 characters with four choices
// (the shipped UI template, DejaVu Sans at its authored size, typing at 30 units a second in frames of
// 1/64 s), against laying the same message out anew at the label's size and width. The typing only
// reveals a prefix of the label's one layout, so a frame from the message's second on should allocate
// nothing and cost a small part of one layout.
// Reported: the median of each, heap allocations per frame (malloc counted as well as new), and the
// ratio of the typing frame to the layout.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/AllocCounter.h"
#include "bench/MedianReporter.h"
#include "bench/SampleText.h"
#include "bench/StoryBench.h"
#include "engine/content/ContentFiles.h"
#include "engine/content/Resources.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/storage/DataFolder.h"
#include "engine/text/Locale.h"
#include "engine/text/TextLayout.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "narrative/Registration.h"
#include "narrative/dialogue/DialogueMessage.h"
#include "narrative/flow/NarrativeEvent.h"
#include "narrative/flow/NarrativeManager.h"
#include "narrative/state/NarrativeData.h"
#include "narrative/ui/DialoguePanel.h"

namespace {

using namespace Yarnwick;

constexpr float kFrame = 1.0f / 64;

const std::string& Message() {
    return bench::ThousandCharacterMessage();
}

struct Stage {
    engine::Runtime runtime;
    DialoguePanel* panel = nullptr;
    NarrativeEvent* event = nullptr;
    bool ok = false;

    Stage() {
        engine::Locale::SetCurrent("en-US");
        bench::ReadyStoryScene("yw-bench-dialogue");
        auto scene = engine::LoadSceneText(R"({ "scene": "Bench", "objects": [
            { "name": "Narrative", "components": [ { "$type": "NarrativeManager" }, { "$type": "NarrativeControls" } ] },
            { "name": "UI", "template": "Templates/UI" },
            { "name": "Talk", "components": [ { "$type": "NarrativeEvent", "trigger_type": "Manual" } ],
              "children": [ { "name": "Line", "components": [
                  { "$type": "DialogueMessage" },
                  { "$type": "DialogueChoice", "text": "Walk along the river." },
                  { "$type": "DialogueChoice", "text": "Take the orchard path." },
                  { "$type": "DialogueChoice", "text": "Ask about the stones." },
                  { "$type": "DialogueChoice", "text": "Stay by the mill." } ] } ] } ] })",
                                           "bench");
        if (!scene) {
            std::fprintf(stderr, "%s\n", scene.message().c_str());
            return;
        }
        (*scene)->Find("/Talk/Line")->GetComponent<DialogueMessage>()->text = Message();
        runtime.SetScene(std::move(scene).value());
        runtime.Frame(kFrame);  // first frames: the panel hides itself
        panel = runtime.scene()->Find("/UI/Dialogue")->GetComponent<DialoguePanel>();
        event = runtime.scene()->Find("/Talk")->GetComponent<NarrativeEvent>();
        Restart();
        ok = panel && panel->current_text == Message() && !panel->IsTextAnimCompleted();
    }

    // A new message: its first frame (which lays the label out and starts the typing) is not timed.
    void Restart() {
        if (NarrativeManager* m = NarrativeManager::Get()) m->StopEvent();
        event->TriggerImmediately(nullptr);
        for (int i = 0; i < 3 && !(NarrativeManager::Get() && NarrativeManager::Get()->GetCurrentMessage());
             ++i)
            runtime.Frame(kFrame);
    }
};

Stage& TheStage() {
    return bench::KeptStage<Stage>();
}

void BM_TypingFrame(benchmark::State& state) {
    Stage& s = TheStage();
    if (!bench::ReadyToCount(state, s.ok, "the panel did not start typing the message")) return;
    long long allocations = 0;
    for (auto _ : state) {
        if (s.panel->IsTextAnimCompleted()) {
            state.PauseTiming();
            s.Restart();
            state.ResumeTiming();
        }
        const long long before = bench::Allocations();
        s.runtime.Frame(kFrame);
        allocations += bench::Allocations() - before;
        benchmark::ClobberMemory();
    }
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
}

void BM_LayOutMessageAnew(benchmark::State& state) {
    Stage& s = TheStage();
    const engine::Text* label = s.ok ? s.panel->text.get() : nullptr;
    if (!label || !label->laid_font()) {
        state.SkipWithError("the panel's label was not laid out");
        return;
    }
    engine::TextStyle style;
    style.size = label->laid_pixel_size();
    style.width = label->GetComponent<engine::RectTransform>()->screen_rect().width;
    style.line_spacing = label->line_spacing();
    long long allocations = 0;
    for (auto _ : state) {
        const long long before = bench::Allocations();
        const engine::TextLayout layout(label->laid_font(), Message(), style);
        benchmark::DoNotOptimize(layout.Glyphs().data());
        allocations += bench::Allocations() - before;
    }
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
}

BENCHMARK(BM_TypingFrame)->Unit(benchmark::kMicrosecond)->Repetitions(15)->ReportAggregatesOnly(true);
BENCHMARK(BM_LayOutMessageAnew)->Unit(benchmark::kMicrosecond)->Repetitions(15)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    bench::MedianReporter reporter;
    if (!bench::RunBenchmarks(argc, argv, reporter)) return 1;
    const auto& r = reporter.results;
    for (const auto& [name, result] : r)
        if (result.has_median)
            std::printf("%s: median %.3f us per call, allocations per call %.3f\n", name.c_str(),
                        result.median, result.mean_allocs);
    const auto typing = r.find("BM_TypingFrame"), layout = r.find("BM_LayOutMessageAnew");
    if (typing == r.end() || layout == r.end() || !typing->second.has_median || !layout->second.has_median ||
        layout->second.median <= 0)
        return 0;
    const double ratio = typing->second.median / layout->second.median;
    std::printf(
        "dialogue panel typing %zu bytes with 4 choices: ratio typing frame/layout anew %.4f (floor: under "
        "0.1, %s); "
        "allocations per typing frame %.3f (floor: 0, %s)\n",
        Message().size(), ratio, ratio < 0.1 ? "met" : "NOT met", typing->second.mean_allocs,
        typing->second.mean_allocs == 0 ? "met" : "NOT met");
    return 0;
}
