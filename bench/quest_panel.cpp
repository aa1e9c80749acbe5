// The journal's rebuild with 1,000 started quests (the shipped UI template, the journal open on all
// quests), against its floor measured in the same run: the current locale's collator sorting the same
// 1,000 titles by sort order and title with each sort key computed once, plus copying the same line
// template 1,000 times under the grid and destroying the copies. The rebuild does that and little else
// (the status reads, the lines' texts), so it should stay within twice the floor.
// Reported: the median of each, their ratio, and heap allocations per call.
#include <benchmark/benchmark.h>

#include <unicode/coll.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/AllocCounter.h"
#include "bench/MedianReporter.h"
#include "bench/StoryBench.h"
#include "engine/content/ContentFiles.h"
#include "engine/content/Resources.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/storage/DataFolder.h"
#include "engine/text/Locale.h"
#include "narrative/Registration.h"
#include "narrative/definitions/QuestData.h"
#include "narrative/state/NarrativeData.h"
#include "narrative/ui/QuestPanel.h"

namespace {

using namespace Yarnwick;

// A power of two as divisor makes the step exact in binary floating point: 1/64 is 0.015625 with
// no rounding.
constexpr float kFrame = 1.0f / 64;
constexpr int kQuests = 1000;

// Titles as authors write them: a few words, some with letters the collation places by locale.
std::string Title(int i) {
    static const char* const kFirst[] = {"Find", "Bring", "Ängel's", "Mend",   "Öland", "Light",
                                         "Ask",  "Zebra", "Ring",    "Éclair", "Carry", "Watch"};
    static const char* const kSecond[] = {"the lamp", "the nets", "oil",   "a letter", "the bell",
                                          "the wick", "the keys", "bread", "the boat"};
    return std::string(kFirst[i % 12]) + " " + kSecond[(i / 12) % 9] + " " + std::to_string(i);
}

// Built once and used by both benchmarks, so they sort the same titles and copy the same template.
// ok turns true only at the end of the constructor; every early return leaves it false, and the
// benchmarks then skip with an error.
struct Stage {
    engine::Runtime runtime;
    // A deque, since growing it at the end leaves the existing elements in place: the address
    // handed to Load for each quest stays good as later ones are added.
    std::deque<QuestData> quests;
    QuestPanel* journal = nullptr;
    bool ok = false;

    Stage() {
        // Set first, so that the journal and the floor's collator, which asks for the current
        // locale, order titles by the same rules.
        engine::Locale::SetCurrent("en-US");
        bench::ReadyStoryScene("yw-bench-journal");
        auto scene = engine::LoadSceneText(R"({ "scene": "Bench", "objects": [
            { "name": "Narrative", "components": [ { "$type": "NarrativeManager" }, { "$type": "NarrativeControls" } ] },
            { "name": "UI", "template": "Templates/UI" } ] })",
                                           "bench");
        if (!scene) {
            std::fprintf(stderr, "%s\n", scene.message().c_str());
            return;
        }
        runtime.SetScene(std::move(scene).value());
        runtime.Frame(kFrame);
        NarrativeData* data = NarrativeData::Get();
        journal = QuestPanel::Get();
        if (!data || !journal) return;
        for (int i = 0; i < kQuests; ++i) {
            QuestData& q = quests.emplace_back();
            q.quest_id = "q" + std::to_string(i);
            q.title = Title(i);
            q.desc = "Errand number " + std::to_string(i) + ", as the keeper asked.";
            // Seven groups of 142 or 143 quests share a sort order, so the title decides most of
            // the ordering within the sort.
            q.sort_order = i % 7;
            QuestData::Load(&q);
            data->StartQuest(q.quest_id);
        }
        journal->Show(true);
        journal->Filter(QuestFilter::None);
        runtime.Frame(kFrame);
        // One line per quest is the condition for measuring: with fewer, the rebuild would be
        // compared with a floor that does more work.
        ok = journal->lines.size() == static_cast<std::size_t>(kQuests);
    }
};

Stage& TheStage() {
    return bench::KeptStage<Stage>();
}

void BM_RefreshPanel(benchmark::State& state) {
    Stage& s = TheStage();
    if (!s.ok) {
        state.SkipWithError("the journal did not list the quests");
        return;
    }
    engine::Scene& scene = *s.runtime.scene();
    long long allocations = 0;
    for (auto _ : state) {
        // Read again after the flush, so the count covers freeing the old lines as well as
        // building the new ones.
        const long long before = bench::Allocations();
        s.journal->RefreshPanel();
        // The old lines go where a frame would end.
        engine::SceneTestAccess::FlushDestroys(scene);
        allocations += bench::Allocations() - before;
    }
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
}

// The sort and the copies alone, written as tightly as they go.
void BM_Floor(benchmark::State& state) {
    Stage& s = TheStage();
    if (!s.ok) {
        state.SkipWithError("the journal did not list the quests");
        return;
    }
    engine::Scene& scene = *s.runtime.scene();
    const engine::SceneObject& line = s.journal->line_template->object();
    engine::SceneObject& grid = s.journal->grid->object();
    // ICU calls do nothing when handed a status that already holds a failure, so it must start as
    // U_ZERO_ERROR.
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(engine::Locale::Icu(), status));
    if (U_FAILURE(status)) {
        state.SkipWithError("no collator");
        return;
    }
    struct Entry {
        int sort_order;
        // An offset into keys, not a pointer: the string may move its buffer while later keys are
        // appended.
        std::size_t key;
        const QuestData* quest;
    };
    // These buffers live outside the loop so that their capacity carries over; later rounds then
    // seldom allocate for the sort.
    std::vector<Entry> entries;
    std::string keys;
    std::vector<engine::SceneObject*> copies;
    icu::UnicodeString title;
    long long allocations = 0;
    for (auto _ : state) {
        const long long before = bench::Allocations();
        entries.clear();
        keys.clear();
        for (const QuestData& q : s.quests) {
            title = icu::UnicodeString::fromUTF8(q.title);
            const std::size_t at = keys.size();
            // A first guess at the key's length: the 14 bytes of "Ask the lamp 6" give 4 * 14 + 16
            // = 72.
            std::size_t room = 4 * q.title.size() + 16;
            for (;;) {
                keys.resize(at + room);
                // getSortKey returns the full length needed, closing zero included, even when the
                // buffer is too small. A key that fits is trimmed to that length, so the next one
                // starts right behind it; otherwise the second pass has exactly enough room.
                const auto need = static_cast<std::size_t>(collator->getSortKey(
                    title, reinterpret_cast<uint8_t*>(keys.data() + at), static_cast<int32_t>(room)));
                if (need <= room) {
                    keys.resize(at + need);
                    break;
                }
                room = need;
            }
            entries.push_back({q.sort_order, at, &q});
        }
        // Taken only now that all keys are in, as any further resize could invalidate it.
        const char* base = keys.data();
        std::sort(entries.begin(), entries.end(), [base](const Entry& a, const Entry& b) {
            if (a.sort_order != b.sort_order) return a.sort_order < b.sort_order;
            // Sort keys end in a zero byte and hold none before it, so a plain byte comparison
            // gives the collator's order without calling it again.
            return std::strcmp(base + a.key, base + b.key) < 0;
        });
        benchmark::DoNotOptimize(entries.data());
        // The previous round's copies; the first round has none. They are flushed only after the
        // new ones exist, so both sets are present for a while.
        for (engine::SceneObject* c : copies)
            scene.Destroy(*c);
        copies.clear();
        for (int i = 0; i < kQuests; ++i)
            copies.push_back(&scene.Instantiate(line, &grid));
        engine::SceneTestAccess::FlushDestroys(scene);
        allocations += bench::Allocations() - before;
    }
    // The last round's copies are still under the grid. Removing them, outside the timed loop,
    // leaves the shared stage as it was for the next repetition.
    for (engine::SceneObject* c : copies)
        scene.Destroy(*c);
    engine::SceneTestAccess::FlushDestroys(scene);
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
}

BENCHMARK(BM_RefreshPanel)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_Floor)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace

// A ratio over the target only changes the printed word, not the exit code. The test uses the
// unrounded ratio, so 2.004 prints as 2.00 and "NOT met". Without a ratio, the line is left out.
int main(int argc, char** argv) {
    bench::MedianReporter reporter;
    if (!bench::RunBenchmarks(argc, argv, reporter)) return 1;
    bench::PrintMedians(reporter, "us", 1);
    if (const auto ratio = bench::MedianRatio(reporter, "BM_RefreshPanel", "BM_Floor"))
        std::printf(
            "journal rebuild of %d started quests: ratio rebuild/floor %.2f (target: 2 or less, %s)\n",
            kQuests, *ratio, *ratio <= 2 ? "met" : "NOT met");
    return 0;
}
