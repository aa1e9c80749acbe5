// The AutoTrigger poll of 1,000 narrative events with three custom-value conditions each (an integer,
// a float and a string; the string one blocks, so nothing triggers and every poll does the full
// work), against a record that holds 1,000 values of each kind and the start counts of 1,000 other
// events. Three ways of reading the values and one reference, in the same run:
//   - Poll: the events' own Update, as the scene calls it every frame; conditions read the record
//     through their remembered look-ups (the entry found for the id, the value copied until the
//     record's map says a value changed);
//   - PollUnorderedMap: the same poll with only the look-up swapped for one std::unordered_map find
//     per condition (string keys, the same values);
//   - PollRecordGetters: the same poll reading through NarrativeData's getters (a std::map search per
//     condition), as a condition without memory would;
//   - PollWithoutRead, for reference: the swapped poll with no read at all (the type answers): what
//     the poll costs besides the reads.
// The events' own limit check is the same call in all of them (these events have no limit, so it
// reads no start count), and so is finding the player, which they do only to trigger.
// The repetitions of the four run interleaved in random order (unless the command line says
// otherwise), so that a machine that speeds up or slows down during the run does not favour one.
// Reported: the median time per poll, heap allocations per poll (should be none), and the ratio of
// each swapped poll to the real one.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "bench/AllocCounter.h"
#include "bench/MedianReporter.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/storage/DataFolder.h"
#include "engine/storage/Settings.h"
#include "narrative/Registration.h"
#include "narrative/conditions/NarrativeCondition.h"
#include "narrative/definitions/ActorData.h"
#include "narrative/flow/NarrativeEvent.h"
#include "narrative/flow/NarrativeManager.h"
#include "narrative/flow/NarrativeTypes.h"
#include "narrative/state/NarrativeData.h"
#include "narrative/world/Actor.h"

namespace {

using namespace Yarnwick;

constexpr int kEvents = 1000;
constexpr int kWarmUpFrames = 10;

struct World {
    engine::Runtime runtime;
    ActorData player_data;
    std::vector<NarrativeEvent*> events;
    std::unordered_map<std::string, int> ints;
    std::unordered_map<std::string, float> floats;
    std::unordered_map<std::string, std::string> strings;

    World() {
        RegisterNarrativeTypes();
        const auto dir = std::filesystem::temp_directory_path() / "yw-bench-conditions";
        std::filesystem::create_directories(dir);
        engine::DataFolder::SetOverride(dir);
        NarrativeData::Unload();
        NarrativeData* data = NarrativeData::NewGame("bench");
        for (int i = 0; i < kEvents; ++i) {
            const std::string n = std::to_string(i);
            data->SetCustomInt("coins_" + n, i);
            data->SetCustomFloat("heat_" + n, 0.5f * static_cast<float>(i));
            data->SetCustomString("mood_" + n, "calm_" + n);
            data->SetTriggerCount("elsewhere_" + n, 1);
            ints["coins_" + n] = i;
            floats["heat_" + n] = 0.5f * static_cast<float>(i);
            strings["mood_" + n] = "calm_" + n;
        }

        player_data.actor_id = "player";
        player_data.is_player = true;
        auto scene = std::make_unique<engine::Scene>("Bench");
        scene->CreateObject("Manager").AddComponent<NarrativeManager>();
        scene->CreateObject("Player").AddComponent<Actor>().data = &player_data;
        engine::SceneObject& root = scene->CreateObject("Events");
        for (int i = 0; i < kEvents; ++i) {
            const std::string n = std::to_string(i);
            engine::SceneObject& o = scene->CreateObject("auto" + n, &root);
            NarrativeEvent& e = o.AddComponent<NarrativeEvent>();
            e.trigger_type = NarrativeEventType::AutoTrigger;
            e.event_id = "auto_event_" + n;
            e.trigger_limit = 0;
            NarrativeCondition& coins = o.AddComponent<NarrativeCondition>();
            coins.type = NarrativeConditionType::CustomInt;
            coins.oper = NarrativeConditionOperator::GreaterEqual;
            coins.target_id = "coins_" + n;
            NarrativeCondition& heat = o.AddComponent<NarrativeCondition>();
            heat.type = NarrativeConditionType::CustomFloat;
            heat.oper = NarrativeConditionOperator::GreaterEqual;
            heat.target_id = "heat_" + n;
            NarrativeCondition& mood = o.AddComponent<NarrativeCondition>();
            mood.type = NarrativeConditionType::CustomString;
            mood.oper = NarrativeConditionOperator::Equal;
            mood.target_id = "mood_" + n;
            mood.value_string = "angry";  // blocks
            events.push_back(&e);
        }
        runtime.SetScene(std::move(scene));
        for (int i = 0; i < kWarmUpFrames; ++i)
            runtime.Frame(1.0f / 60);
    }

    ~World() {
        runtime.SetScene(nullptr);
        NarrativeData::Unload();
        engine::Settings::Close();
    }

    bool Idle() const {
        const NarrativeManager* m = NarrativeManager::Get();
        return m && !m->IsRunning() && m->trigger_list.empty();
    }
};

World& TheWorld() {
    static World world;
    return world;
}

// A condition read through the swapped-in maps (only the custom-value types occur here).
bool MetByUnorderedMaps(const NarrativeCondition& c, const World& w) {
    switch (c.type) {
        case NarrativeConditionType::CustomInt: {
            const auto it = w.ints.find(c.target_id);
            return NarrativeCondition::CompareInt(c.oper, it == w.ints.end() ? 0 : it->second, c.value_int);
        }
        case NarrativeConditionType::CustomFloat: {
            const auto it = w.floats.find(c.target_id);
            return NarrativeCondition::CompareFloat(c.oper, it == w.floats.end() ? 0.0f : it->second,
                                                    c.value_float);
        }
        case NarrativeConditionType::CustomString: {
            static const std::string kEmpty;
            const auto it = w.strings.find(c.target_id);
            return NarrativeCondition::CompareString(c.oper, it == w.strings.end() ? kEmpty : it->second,
                                                     c.value_string);
        }
        default:
            return c.IsMet(nullptr);
    }
}

// No read at all: the condition's type answers (the string one blocks, as in the others). Not a
// way of reading values but the floor under them: what the poll costs besides the reads.
bool MetWithoutRead(const NarrativeCondition& c, const World&) {
    return c.type != NarrativeConditionType::CustomString;
}

// A condition read through the record's getters, searching each time.
bool MetByGetters(const NarrativeCondition& c, const World&) {
    const NarrativeData* d = NarrativeData::Get();
    switch (c.type) {
        case NarrativeConditionType::CustomInt:
            return NarrativeCondition::CompareInt(c.oper, d->GetCustomInt(c.target_id), c.value_int);
        case NarrativeConditionType::CustomFloat:
            return NarrativeCondition::CompareFloat(c.oper, d->GetCustomFloat(c.target_id), c.value_float);
        case NarrativeConditionType::CustomString:
            // GetCustomString answers a copy; the comparison needs no more than a look at the entry.
            return NarrativeCondition::CompareString(c.oper, d->GetCustomString(c.target_id), c.value_string);
        default:
            return c.IsMet(nullptr);
    }
}

// NarrativeEvent::Update for an AutoTrigger event, step for step, with the condition read swapped.
template <bool (*Met)(const NarrativeCondition&, const World&)>
void SwappedPoll(const World& w) {
    for (NarrativeEvent* e : w.events) {
        if (!NarrativeManager::IsReady()) continue;
        bool met = true;
        for (const auto& ref : e->conditions) {
            const NarrativeCondition* c = ref.get();
            if (c && c->enabled() && !Met(*c, w)) met = false;
        }
        // The event's own limit check, as AreConditionsMet makes it.
        if (met && e->IsWithinTriggerLimit() && e->object().active_self())
            e->Trigger(Actor::GetPlayerActor());
    }
}

template <class Poll>
void Measure(benchmark::State& state, Poll poll) {
    World& w = TheWorld();
    if (!w.Idle()) {
        state.SkipWithError("something triggered: the scene is not idle");
        return;
    }
    long long allocations = 0;
    for (auto _ : state) {
        const long long before = bench::Allocations();
        poll(w);
        allocations += bench::Allocations() - before;
    }
    if (!w.Idle()) state.SkipWithError("something triggered");
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
    state.counters["events"] = kEvents;
}

void BM_Poll(benchmark::State& state) {
    Measure(state, [](World& w) {
        for (NarrativeEvent* e : w.events)
            e->Update();
    });
}

void BM_PollUnorderedMap(benchmark::State& state) {
    Measure(state, [](World& w) { SwappedPoll<MetByUnorderedMaps>(w); });
}

void BM_PollRecordGetters(benchmark::State& state) {
    Measure(state, [](World& w) { SwappedPoll<MetByGetters>(w); });
}

void BM_PollWithoutRead(benchmark::State& state) {
    Measure(state, [](World& w) { SwappedPoll<MetWithoutRead>(w); });
}

BENCHMARK(BM_Poll)->Unit(benchmark::kMicrosecond)->Repetitions(15)->ReportAggregatesOnly(true);
BENCHMARK(BM_PollUnorderedMap)->Unit(benchmark::kMicrosecond)->Repetitions(15)->ReportAggregatesOnly(true);
BENCHMARK(BM_PollRecordGetters)->Unit(benchmark::kMicrosecond)->Repetitions(15)->ReportAggregatesOnly(true);
BENCHMARK(BM_PollWithoutRead)->Unit(benchmark::kMicrosecond)->Repetitions(15)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    if (std::none_of(args.begin(), args.end(), [](const char* a) {
            return std::string_view(a).starts_with("--benchmark_enable_random_interleaving");
        }))
        args.insert(args.begin() + 1, interleave);
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    bench::MedianReporter reporter;
    if (!bench::RunBenchmarks(count, args.data(), reporter)) return 1;
    const auto& r = reporter.results;
    for (const auto& [name, result] : r)
        if (result.has_median)
            std::printf("%s: median %.1f us/poll of %d events, allocations per poll %.3f\n", name.c_str(),
                        result.median, kEvents, result.mean_allocs);
    const auto poll = r.find("BM_Poll");
    if (poll != r.end() && poll->second.has_median && poll->second.median > 0) {
        for (const char* other : {"BM_PollUnorderedMap", "BM_PollRecordGetters"}) {
            const auto it = r.find(other);
            if (it != r.end() && it->second.has_median)
                std::printf("%s / BM_Poll: %.2f\n", other, it->second.median / poll->second.median);
        }
    }
    return 0;
}
