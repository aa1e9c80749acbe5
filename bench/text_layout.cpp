// Text layout of a message of about 1,000 characters (wrapped at 600 pixels, 18 pixels per em, DejaVu
// Sans): TextLayout of the whole message against the least its shaping can cost, HarfBuzz shaping the
// same text alone in one buffer; and a typing label showing one more unit of the laid-out message.
// Reported: the median time of each, heap allocations per call (malloc counted as well as new; showing
// one more unit should make none), and the ratio of the layout to the shaping alone.
#include <benchmark/benchmark.h>

#include <hb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/AllocCounter.h"
#include "bench/MedianReporter.h"
#include "bench/SampleText.h"
#include "engine/text/Font.h"
#include "engine/text/Locale.h"
#include "engine/text/TextLayout.h"

namespace {

const std::string& Message() {
    return bench::ThousandCharacterMessage();
}

std::shared_ptr<const engine::Font> Sans() {
    static const std::shared_ptr<const engine::Font> font = [] {
        engine::Locale::SetCurrent("en-US");
        auto f = engine::Font::System("DejaVuSans");
        return f ? f.value() : nullptr;
    }();
    return font;
}

engine::TextStyle Style() {
    engine::TextStyle style;
    style.size = 18;
    style.width = 600;
    return style;
}

template <class Work>
void Measure(benchmark::State& state, Work work) {
    if (!Sans()) {
        state.SkipWithError("DejaVu Sans is not installed");
        return;
    }
    if (!bench::MallocIsCounted()) {
        state.SkipWithError("malloc is not counted");
        return;
    }
    if (!work()) {  // warms up, and checks the work once
        state.SkipWithError("the work did not do what it should");
        return;
    }
    long long allocations = 0;
    for (auto _ : state) {
        const long long before = bench::Allocations();
        benchmark::DoNotOptimize(work());
        allocations += bench::Allocations() - before;
        benchmark::ClobberMemory();
    }
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
}

void BM_LayOutMessage(benchmark::State& state) {
    Measure(state, [] {
        const engine::TextLayout layout(Sans(), Message(), Style());
        return layout.Lines().size() > 5 && layout.Glyphs().size() >= 900;
    });
}

void BM_HarfBuzzShapeOnly(benchmark::State& state) {
    static hb_buffer_t* buffer = hb_buffer_create();
    Measure(state, [] {
        hb_buffer_clear_contents(buffer);
        hb_buffer_add_utf8(buffer, Message().data(), static_cast<int>(Message().size()), 0,
                           static_cast<int>(Message().size()));
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(Sans()->Shaper(), buffer, nullptr, 0);
        return hb_buffer_get_length(buffer) >= 900;
    });
}

void BM_ShowOneMoreUnit(benchmark::State& state) {
    static const engine::TextLayout* layout = nullptr;
    if (Sans() && !layout) layout = new engine::TextLayout(Sans(), Message(), Style());
    static std::uint32_t shown = 0;
    Measure(state, [] {
        shown = shown >= layout->Units() ? 1 : shown + 1;
        const auto glyphs = layout->Revealed(shown);
        benchmark::DoNotOptimize(glyphs.data());
        return glyphs.size() <= shown;
    });
}

BENCHMARK(BM_LayOutMessage)->Unit(benchmark::kMicrosecond)->Repetitions(15)->ReportAggregatesOnly(true);
BENCHMARK(BM_HarfBuzzShapeOnly)->Unit(benchmark::kMicrosecond)->Repetitions(15)->ReportAggregatesOnly(true);
BENCHMARK(BM_ShowOneMoreUnit)->Unit(benchmark::kNanosecond)->Repetitions(15)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    bench::MedianReporter reporter;
    if (!bench::RunBenchmarks(argc, argv, reporter)) return 1;
    const auto& r = reporter.results;
    for (const auto& [name, result] : r)
        if (result.has_median)
            std::printf("%s: median %.3f %s per call, allocations per call %.3f\n", name.c_str(),
                        result.median, name == "BM_ShowOneMoreUnit" ? "ns" : "us", result.mean_allocs);
    const auto layout = r.find("BM_LayOutMessage");
    const auto shape = r.find("BM_HarfBuzzShapeOnly");
    if (layout != r.end() && shape != r.end() && layout->second.has_median && shape->second.has_median &&
        shape->second.median > 0)
        std::printf("BM_LayOutMessage / BM_HarfBuzzShapeOnly: %.2f (target: at most 1.5), %zu bytes\n",
                    layout->second.median / shape->second.median, Message().size());
    return 0;
}
