// Save files of a large state record: 100,000 history entries and 10,000 entries in each of the
// eight maps. Measures writing the record to bytes and to a file, reading it back from bytes in
// memory and from a file (a read includes building the whole record), and the peak heap while
// reading, against the file's size.
//
//   bench_save_record                         the benchmarks
//   bench_save_record --emit JSON SAVE        writes the record as JSON (for the Mono peer) and as our save
//   bench_save_record --read-file SAVE        reads SAVE once per repetition (e.g. a Mono-written file)
//   bench_save_record --peak-resident SAVE    reads the file SAVE once and tells the peak resident growth
#include <fcntl.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench/AllocCounter.h"
#include "bench/MedianReporter.h"
#include "engine/storage/FileIO.h"
#include "narrative/save/SaveFormat.h"
#include "narrative/save/SaveJson.h"
#include "nrbf/Nrbf.h"

namespace {

using Yarnwick::NarrativeData;

std::shared_ptr<NarrativeData> MakeRecord() {
    auto d = std::make_shared<NarrativeData>("bench");
    d->time = 4321.5f;
    d->dialogue_history->reserve(100000);
    for (int i = 0; i < 100000; ++i)
        d->dialogue_history->emplace_back(
            "npc_" + std::to_string(i % 40), "Villager " + std::to_string(i % 40),
            "Line " + std::to_string(i) + ": the lamp on the hill has gone out again.");
    for (int i = 0; i < 10000; ++i) {
        const std::string k = "key_" + std::to_string(i);
        (*d->trigger_counts)[k] = i;
        (*d->trigger_interval)[k] = static_cast<float>(i) * 0.5f;
        (*d->quests_status)[k] = i % 4;
        (*d->quests_progress)[k + "-steps"] = i;
        (*d->custom_values_int)[k] = -i;
        (*d->custom_values_float)[k] = static_cast<float>(i) / 3.0f;
        (*d->custom_values_str)[k] = "value " + std::to_string(i);
        (*d->actor_values)["actor_" + std::to_string(i)] = i % 100;
    }
    return d;
}

const NarrativeData& Record() {
    static const std::shared_ptr<NarrativeData> record = MakeRecord();
    return *record;
}

double g_peak_ratio = 0;
double g_file_mb = 0;

// The bytes the reading benchmarks read: those of --read-file, or else our file of the record.
std::shared_ptr<const std::vector<std::uint8_t>>& ReadInput() {
    static std::shared_ptr<const std::vector<std::uint8_t>> bytes;
    return bytes;
}
const std::shared_ptr<const std::vector<std::uint8_t>>& Input() {
    auto& bytes = ReadInput();
    if (!bytes)
        bytes = std::make_shared<const std::vector<std::uint8_t>>(Yarnwick::SaveFormat::Write(Record()));
    return bytes;
}

void BM_SaveWrite(benchmark::State& state) {
    const NarrativeData& d = Record();
    std::size_t size = 0;
    for (auto _ : state) {
        std::vector<std::uint8_t> bytes = Yarnwick::SaveFormat::Write(d);
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["file_MB"] = static_cast<double>(size) / 1e6;
}

void BM_SaveRead(benchmark::State& state) {
    const auto& input = Input();
    double peak_ratio = 0;
    for (auto _ : state) {
        // The bytes stand for the file read into memory: counted in the peak like the rest.
        state.PauseTiming();
        auto copy = std::make_shared<std::vector<std::uint8_t>>();
        const long long base = bench::LiveBytes();
        bench::ResetPeak();
        *copy = *input;
        state.ResumeTiming();
        auto record = Yarnwick::SaveFormat::Read(std::move(copy));
        state.PauseTiming();
        if (!record) {
            state.SkipWithError(record.message().c_str());
            return;
        }
        peak_ratio = static_cast<double>(bench::PeakBytes() - base) / static_cast<double>(input->size());
        record = engine::MakeError("");  // free it before the next round
        state.ResumeTiming();
    }
    state.counters["file_MB"] = static_cast<double>(input->size()) / 1e6;
    state.counters["peak_heap_per_file_byte"] = peak_ratio;
    g_peak_ratio = peak_ratio;
    g_file_mb = static_cast<double>(input->size()) / 1e6;
}

// Writing the file a piece at a time, as SaveFile does, and as the reference formatter's benchmark
// writes its own: into the system's cache (the flush to the disk that SaveFile adds for safety is not
// counted: it depends on the disk).
void BM_SaveWriteFile(benchmark::State& state) {
    const NarrativeData& d = Record();
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "yw-bench-write.yw";
    for (auto _ : state) {
        // A new file each round, as the peer's benchmark and SaveFile write one: replacing a file's
        // blocks costs the file system more than writing them.
        state.PauseTiming();
        std::filesystem::remove(file);
        state.ResumeTiming();
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const bool written =
            fd >= 0 &&
            Yarnwick::SaveFormat::Write(
                d,
                [fd](std::span<const std::uint8_t> piece) {
                    return ::write(fd, piece.data(), piece.size()) == static_cast<ssize_t>(piece.size());
                },
                [fd] { return ::ftruncate(fd, 0) == 0 && ::lseek(fd, 0, SEEK_SET) == 0; });
        if (fd >= 0) ::close(fd);
        if (!written) {
            state.SkipWithError("cannot write the file");
            break;
        }
    }
    std::filesystem::remove(file);
}

// Reading from a file, as the game does (the file is in the system's cache after the first round).
void BM_SaveReadFile(benchmark::State& state) {
    const auto& input = Input();
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "yw-bench-save.yw";
    if (engine::Status st = engine::WriteFileAtomically(file, *input); !st) {
        state.SkipWithError(st.message().c_str());
        return;
    }
    for (auto _ : state) {
        auto record = Yarnwick::SaveFormat::ReadFile(file);
        if (!record) {
            state.SkipWithError(record.message().c_str());
            break;
        }
        benchmark::DoNotOptimize(record->get());
    }
    std::filesystem::remove(file);
}

// The reader that takes every shape, for comparison: the save layer uses it only for unusual files.
void BM_SaveReadWithDocument(benchmark::State& state) {
    const auto& input = Input();
    for (auto _ : state) {
        auto record = Yarnwick::SaveFormat::ReadWithDocument(input);
        if (!record) {
            state.SkipWithError(record.message().c_str());
            return;
        }
        benchmark::DoNotOptimize(record->get());
    }
}

BENCHMARK(BM_SaveWrite)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_SaveRead)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_SaveWriteFile)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_SaveReadFile)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_SaveReadWithDocument)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);

int Emit(const char* json_file, const char* save_file) {
    std::ofstream(json_file) << Yarnwick::SaveToJson(Record()).dump();
    const auto bytes = Yarnwick::SaveFormat::Write(Record());
    if (engine::Status st = engine::WriteFileAtomically(save_file, bytes); !st) {
        std::fprintf(stderr, "%s\n", st.message().c_str());
        return 1;
    }
    std::printf("record: %zu bytes\n", bytes.size());
    return 0;
}

// What the peak is made of: the stream's Document, and the record that outlives the read.
void PrintHeapParts() {
    const auto& input = Input();
    const double file = static_cast<double>(input->size());
    const long long base = bench::LiveBytes();
    {
        auto copy = std::make_shared<std::vector<std::uint8_t>>(*input);
        nrbf::ReadResult doc = nrbf::Read(std::move(copy));
        std::printf("document alone: %.2f times the file\n",
                    static_cast<double>(bench::LiveBytes() - base) / file - 1.0);
    }
    Yarnwick::SaveFormat::Reader used{};
    auto record = Yarnwick::SaveFormat::Read(std::make_shared<std::vector<std::uint8_t>>(*input), &used);
    std::printf("record alone: %.2f times the file\n", static_cast<double>(bench::LiveBytes() - base) / file);
    std::printf("read by: %s\n",
                used == Yarnwick::SaveFormat::Reader::Scan ? "the scan" : "the Document reader");
}

// A line of /proc/self/status in kB ("VmHWM": the peak resident size so far; "VmRSS": now).
long StatusKb(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0) return std::stol(line.substr(prefix.size()));
    return -1;
}

// Reads a save file as the game does, in a process that has done nothing else yet, and tells how far
// the resident size grew at its peak: the whole memory the read took, the allocator's own overhead
// and the file's bytes included.
int PeakResident(const char* save_file) {
    const long before = StatusKb("VmHWM");
    auto record = Yarnwick::SaveFormat::ReadFile(save_file);
    if (!record) {
        std::fprintf(stderr, "%s\n", record.message().c_str());
        return 1;
    }
    const long peak = StatusKb("VmHWM");
    const long held = StatusKb("VmRSS");
    const double file_kb = static_cast<double>(std::filesystem::file_size(save_file)) / 1024.0;
    std::printf(
        "reading the file: peak resident growth %.1f MB, %.2f times the file's size (the record "
        "itself holds %.2f times)\n",
        static_cast<double>(peak - before) / 1024.0, static_cast<double>(peak - before) / file_kb,
        static_cast<double>(held - before) / file_kb);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--emit") == 0) return Emit(argv[2], argv[3]);
    if (argc == 3 && std::strcmp(argv[1], "--peak-resident") == 0) return PeakResident(argv[2]);
    if (argc >= 3 && std::strcmp(argv[1], "--read-file") == 0) {
        auto bytes = engine::ReadFileBytes(argv[2]);
        if (!bytes) {
            std::fprintf(stderr, "%s\n", bytes.message().c_str());
            return 1;
        }
        ReadInput() = std::move(bytes).value();
        argv[2] = argv[0];
        argc -= 2;
        argv += 2;
    }
    bench::MedianReporter reporter;
    if (!bench::RunBenchmarks(argc, argv, reporter)) return 1;
    for (const auto& [name, r] : reporter.results)
        if (r.has_median) std::printf("%s: median %.2f ms\n", name.c_str(), r.median);
    if (g_file_mb > 0) {
        std::printf("read peak heap: %.2f times the file's %.1f MB (the file's bytes included)\n",
                    g_peak_ratio, g_file_mb);
        PrintHeapParts();
    }
    return 0;
}
