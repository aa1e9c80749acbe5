// Text codes in a message of about 1 KB: NarrativeTool::ReplaceCodesInto on a text with 10 codes
// (4 integers, 3 floats, 3 strings) and on the same text with none, against the least the work can
// cost, measured in the same run: one pass of the compiled code pattern over the text finding all its
// matches, plus the record look-ups of the 10 values (GetCustomInt, GetCustomFloat, GetCustomString).
// Reported: the median time per text, heap allocations per text (malloc counted as well as new; the
// text without codes should make none), and the ratio of the replacement to the pass with look-ups.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/AllocCounter.h"
#include "bench/MedianReporter.h"
#include "engine/text/Locale.h"
#include "engine/text/Regex.h"
#include "narrative/dialogue/NarrativeTool.h"
#include "narrative/state/NarrativeData.h"

namespace {

using namespace Yarnwick;

const char* const kIntIds[] = {"gold", "silver", "wood", "day"};
const char* const kFloatIds[] = {"speed", "heat", "distance"};
const char* const kStringIds[] = {"name", "town", "horse"};

struct Texts {
    std::string with_codes;
    std::string without_codes;

    Texts() {
        const std::string filler =
            "The road from the mill runs along the river, past the old stones and the orchard, and the "
            "keeper says it is a fair walk on a dry day. ";
        std::vector<std::string> codes;
        for (const char* id : kIntIds)
            codes.push_back(std::string("[i:") + id + "]");
        for (const char* id : kFloatIds)
            codes.push_back(std::string("[f:") + id + "]");
        for (const char* id : kStringIds)
            codes.push_back(std::string("[s:") + id + "]");
        std::size_t next = 0;
        while (with_codes.size() < 1024) {
            with_codes += filler.substr(0, filler.size() / 2);
            without_codes += filler.substr(0, filler.size() / 2);
            if (next < codes.size()) {
                with_codes += codes[next];
                without_codes += "(" + std::string(codes[next].size() - 2, 'x') + ")";
                ++next;
            }
        }
        // A bracket that starts no code, as prose may have.
        with_codes += " [see the map]";
        without_codes += " [see the map]";
    }
};

const Texts& TheTexts() {
    static const Texts texts = [] {
        engine::Locale::SetCurrent("en-US");
        NarrativeData::Override(std::make_shared<NarrativeData>("bench"));
        NarrativeData* data = NarrativeData::Get();
        // Other values around them, so the look-ups search a record of some size.
        for (int i = 0; i < 200; ++i) {
            const std::string n = std::to_string(i);
            data->SetCustomInt("count_" + n, i);
            data->SetCustomFloat("rate_" + n, 0.25f * static_cast<float>(i));
            data->SetCustomString("word_" + n, "word " + n);
        }
        int k = 1;
        for (const char* id : kIntIds)
            data->SetCustomInt(id, 1000 * k++);
        for (const char* id : kFloatIds)
            data->SetCustomFloat(id, 3.14159265f * static_cast<float>(k++));
        for (const char* id : kStringIds)
            data->SetCustomString(id, std::string("value of ") + id);
        return Texts();
    }();
    return texts;
}

template <class Work>
void Measure(benchmark::State& state, Work work) {
    const Texts& texts = TheTexts();
    if (!bench::MallocIsCounted()) {
        state.SkipWithError("malloc is not counted");
        return;
    }
    std::string out;
    if (!work(texts, out)) {  // warms the buffers up, and checks the work once
        state.SkipWithError("the work did not do what it should");
        return;
    }
    long long allocations = 0;
    for (auto _ : state) {
        const long long before = bench::Allocations();
        benchmark::DoNotOptimize(work(texts, out));
        allocations += bench::Allocations() - before;
        benchmark::ClobberMemory();
    }
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
    state.SetBytesProcessed(static_cast<long long>(state.iterations()) *
                            static_cast<long long>(texts.with_codes.size()));
}

void BM_ReplaceTenCodes(benchmark::State& state) {
    Measure(state, [](const Texts& t, std::string& out) {
        return NarrativeTool::ReplaceCodesInto(t.with_codes, out) && out.find('[') == out.rfind('[');
    });
}

void BM_ReplaceNoCodes(benchmark::State& state) {
    Measure(state, [](const Texts& t, std::string& out) {
        return !NarrativeTool::ReplaceCodesInto(t.without_codes, out);
    });
}

// The string-returning form, for comparison: it allocates its result.
void BM_ReplaceTenCodesToString(benchmark::State& state) {
    Measure(state, [](const Texts& t, std::string&) {
        std::string replaced = NarrativeTool::ReplaceCodes(t.with_codes);
        benchmark::DoNotOptimize(replaced.data());
        return replaced.size() != t.with_codes.size();
    });
}

// The least the replacement can do: find the codes and read their values.
void BM_PatternPassAndLookups(benchmark::State& state) {
    static const engine::Regex pattern(NarrativeTool::kCodePattern);
    Measure(state, [](const Texts& t, std::string&) {
        const std::string_view text = t.with_codes;
        int found = 0;
        engine::Regex::Span m;
        for (std::size_t at = 0; pattern.Find(text, at, m); at = m.end)
            ++found;
        const NarrativeData* data = NarrativeData::Get();
        long long sum = 0;
        for (const char* id : kIntIds)
            sum += data->GetCustomInt(id);
        float fsum = 0;
        for (const char* id : kFloatIds)
            fsum += data->GetCustomFloat(id);
        std::size_t length = 0;
        for (const char* id : kStringIds)
            length += data->GetCustomString(id).size();
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(fsum);
        benchmark::DoNotOptimize(length);
        return found == 10;
    });
    state.counters["jit"] = pattern.jit() ? 1 : 0;
}

BENCHMARK(BM_ReplaceTenCodes)->Unit(benchmark::kNanosecond)->Repetitions(15)->ReportAggregatesOnly(true);
BENCHMARK(BM_ReplaceNoCodes)->Unit(benchmark::kNanosecond)->Repetitions(15)->ReportAggregatesOnly(true);
BENCHMARK(BM_ReplaceTenCodesToString)
    ->Unit(benchmark::kNanosecond)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_PatternPassAndLookups)
    ->Unit(benchmark::kNanosecond)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    bench::MedianReporter reporter;
    if (!bench::RunBenchmarks(argc, argv, reporter)) return 1;
    const auto& r = reporter.results;
    for (const auto& [name, result] : r)
        if (result.has_median)
            std::printf("%s: median %.0f ns/text of %zu bytes, allocations per text %.3f\n", name.c_str(),
                        result.median, TheTexts().with_codes.size(), result.mean_allocs);
    const auto ten = r.find("BM_ReplaceTenCodes");
    const auto least = r.find("BM_PatternPassAndLookups");
    if (ten != r.end() && least != r.end() && ten->second.has_median && least->second.has_median &&
        least->second.median > 0)
        std::printf("BM_ReplaceTenCodes / BM_PatternPassAndLookups: %.2f (target: at most 3)\n",
                    ten->second.median / least->second.median);
    return 0;
}
