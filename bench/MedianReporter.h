#pragma once
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <map>
#include <string>
#include <vector>

namespace bench {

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

}  // namespace bench
