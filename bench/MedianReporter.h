#pragma once
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bench/AllocCounter.h"

namespace bench {

/// A benchmark program's stage (the scene its benchmarks time), made on first use and kept for the
/// life of the process, so that every benchmark of the program times the same running scene.
template <class Stage>
Stage& KeptStage() {
    static Stage* stage = new Stage();
    return *stage;
}

/// Whether a benchmark that counts allocations may run: it is skipped, with `fault`, when its stage was
/// not set up (`ok` false), and when this build does not count malloc.
inline bool ReadyToCount(benchmark::State& state, bool ok, const char* fault) {
    if (!ok) {
        state.SkipWithError(fault);
        return false;
    }
    if (!MallocIsCounted()) {
        state.SkipWithError("malloc is not counted");
        return false;
    }
    return true;
}

// Prints as usual and keeps the median time, the median of each counter and the mean allocation count
// of each benchmark.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    // Colours only on a terminal: scripts read these lines.
    MedianReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

    struct Result {
        double median = 0;  // in the benchmark's own time unit
        double mean_allocs = -1;
        bool has_median = false;
        std::map<std::string, double> median_counters;
        /// The median of a counter, or `missing` when the benchmark has none of that name.
        double Counter(const std::string& name, double missing = -1) const {
            auto it = median_counters.find(name);
            return it == median_counters.end() ? missing : it->second;
        }
    };
    std::map<std::string, Result> results;
    bool failed = false;

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) failed = true;
            Result& r = results[run.run_name.function_name];
            if (run.aggregate_name == "median") {
                r.median = run.GetAdjustedRealTime();
                r.has_median = true;
                for (const auto& [name, counter] : run.counters)
                    r.median_counters[name] = counter.value;
            } else if (run.aggregate_name == "mean") {
                if (auto it = run.counters.find("allocs_per_frame"); it != run.counters.end())
                    r.mean_allocs = it->second.value;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

/// Runs the benchmarks named on the command line through `reporter`: false when the command line is
/// wrong or a benchmark failed.
inline bool RunBenchmarks(int& argc, char** argv, MedianReporter& reporter) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return false;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return !reporter.failed;
}

/// The result of the benchmark `name` when it reached a median, else nullptr.
inline const MedianReporter::Result* Median(const MedianReporter& reporter, const std::string& name) {
    const auto it = reporter.results.find(name);
    return it != reporter.results.end() && it->second.has_median ? &it->second : nullptr;
}

/// Prints every benchmark's median (in `unit`, the benchmarks' own time unit) and its allocations per
/// call, one line each, for scripts and notes to quote.
inline void PrintMedians(const MedianReporter& reporter, const char* unit, int alloc_decimals = 3) {
    for (const auto& [name, result] : reporter.results)
        if (result.has_median)
            std::printf("%s: median %.1f %s per call, allocations per call %.*f\n", name.c_str(),
                        result.median, unit, alloc_decimals, result.mean_allocs);
}

/// Prints `what`'s allocations per `per` against the floor of none, when `name` has a median.
inline void PrintNoAllocationFloor(const MedianReporter& reporter, const std::string& name, const char* what,
                                   const char* per) {
    if (const MedianReporter::Result* r = Median(reporter, name))
        std::printf("%s: allocations per %s %.3f (floor: 0, %s)\n", what, per, r->mean_allocs,
                    r->mean_allocs == 0 ? "met" : "NOT met");
}

/// The median of `name` over the median of `floor`, when both have one and the floor's is above 0.
inline std::optional<double> MedianRatio(const MedianReporter& reporter, const std::string& name,
                                         const std::string& floor) {
    const MedianReporter::Result* a = Median(reporter, name);
    const MedianReporter::Result* b = Median(reporter, floor);
    if (!a || !b || b->median <= 0) return std::nullopt;
    return a->median / b->median;
}

/// Runs `body` once per iteration of `state` and records the heap allocations it made per iteration
/// as the "allocs_per_frame" counter, which MedianReporter averages.
template <class Body>
void TimeCountingAllocations(benchmark::State& state, Body&& body) {
    long long allocations = 0;
    for (auto _ : state) {
        const long long before = Allocations();
        body();
        allocations += Allocations() - before;
        benchmark::ClobberMemory();
    }
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
}

}  // namespace bench
