// The author's check of a content folder (yw-run --check's work, without the printing: the faults of
// every scene, template and asset, then the author's warnings) of the shipped content, and of a folder ten
// times its size made of copies of it (each copy's files under new names beside the shipped ones, its
// references rewritten to them, so that every copy is read in full and resolves). Nothing in a check should
// grow faster than the files it reads. Reported: the median of each, and their ratio, which must stay
// under 10.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "apps/check/ContentCheck.h"
#include "apps/check/StoryWarnings.h"
#include "bench/MedianReporter.h"
#include "engine/core/Log.h"

namespace {

namespace fs = std::filesystem;

constexpr int kCopies = 10;

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The name of copy `k` of the file at `rel` ("Actors/bram.json" -> "Actors/c3_bram.json"): in the same
// folder, so that paths are as deep as the shipped ones and cost the same to open.
fs::path Renamed(const fs::path& rel, int k) {
    return rel.parent_path() / ("c" + std::to_string(k) + "_" + rel.filename().string());
}

// How a file is named in a reference: a JSON file by its path without ".json", any other by its path.
std::string Reference(fs::path rel) {
    if (rel.extension() == ".json") rel.replace_extension();
    return rel.generic_string();
}

// Copy `k` of the shipped content into `out`: every scene and resource under a new name, and every
// string that names a resource ("Actors/bram", "Sounds/blip.wav") pointed at its copy.
void WriteCopy(const fs::path& shipped, const fs::path& out, int k) {
    std::vector<std::pair<std::string, std::string>> renames;
    for (const auto& e : fs::recursive_directory_iterator(shipped / "Resources")) {
        if (!e.is_regular_file()) continue;
        const fs::path rel = e.path().lexically_relative(shipped / "Resources");
        renames.emplace_back("\"" + Reference(rel) + "\"", "\"" + Reference(Renamed(rel, k)) + "\"");
    }
    for (const char* top : {"Scenes", "Resources"}) {
        for (const auto& e : fs::recursive_directory_iterator(shipped / top)) {
            if (!e.is_regular_file()) continue;
            const fs::path target = out / top / Renamed(e.path().lexically_relative(shipped / top), k);
            fs::create_directories(target.parent_path());
            std::string text = ReadAll(e.path());
            if (e.path().extension() == ".json") {
                for (const auto& [from, to] : renames)
                    for (std::size_t at = text.find(from); at != std::string::npos;
                         at = text.find(from, at + to.size()))
                        text.replace(at, from.size(), to);
            }
            std::ofstream(target, std::ios::binary) << text;
        }
    }
}

struct Folders {
    fs::path shipped = YW_CONTENT_DIR;
    fs::path tenfold = fs::temp_directory_path() / "yw-bench-content-check";
    std::string fault;
    int shipped_files = 0;
    int tenfold_files = 0;

    Folders() {
        engine::Log::SetFallback(nullptr);  // a check logs nothing of its own; the loaders' warnings aside
        std::error_code ec;
        fs::remove_all(tenfold, ec);
        fs::create_directories(tenfold / "Scenes");
        // The build list names every copy's scenes, so that the warnings read each copy as they read
        // the shipped content.
        nlohmann::json build = nlohmann::json::parse(ReadAll(shipped / "build.json"), nullptr, false);
        if (build.is_object() && build.contains("scenes") && build["scenes"].is_array()) {
            nlohmann::json scenes = nlohmann::json::array();
            for (int k = 0; k < kCopies; ++k)
                for (const auto& name : build["scenes"])
                    if (name.is_string())
                        scenes.push_back(Renamed(name.get<std::string>(), k).generic_string());
            build["scenes"] = scenes;
        }
        std::ofstream(tenfold / "build.json") << build.dump();
        for (int k = 0; k < kCopies; ++k)
            WriteCopy(shipped, tenfold, k);
        const check::ContentReport a = check::CheckContent(shipped);
        const check::ContentReport b = check::CheckContent(tenfold);
        const std::vector<check::Finding> wa = check::FindWarnings(shipped);
        const std::vector<check::Finding> wb = check::FindWarnings(tenfold);
        shipped_files = a.files_checked;
        tenfold_files = b.files_checked;
        if (!a.findings.empty() || !b.findings.empty() || !wa.empty() || !wb.empty()) {
            const check::Finding* first = !b.findings.empty() ? &b.findings.front()
                                          : !wb.empty()       ? &wb.front()
                                                              : nullptr;
            fault = "the generated folder does not check as the shipped one does: " +
                    (first ? check::Format(*first) : std::string("the shipped content has findings"));
        } else if (tenfold_files != kCopies * (shipped_files - 1) + 1)
            fault = "the generated folder has " + std::to_string(tenfold_files) + " files, not " +
                    std::to_string(kCopies * (shipped_files - 1) + 1);
    }
    ~Folders() {
        std::error_code ec;
        fs::remove_all(tenfold, ec);
    }
};

Folders& TheFolders() {
    static Folders folders;
    return folders;
}

void Check(benchmark::State& state, const fs::path& root) {
    if (!TheFolders().fault.empty()) {
        state.SkipWithError(TheFolders().fault.c_str());
        return;
    }
    int files = 0;
    bench::TimeCountingAllocations(state, [&] {
        const check::ContentReport r = check::CheckContent(root);
        const std::vector<check::Finding> warnings = check::FindWarnings(root);
        files = r.files_checked;
        benchmark::DoNotOptimize(r.findings.data());
        benchmark::DoNotOptimize(warnings.data());
    });
    state.counters["files"] = files;
}

void BM_CheckShippedContent(benchmark::State& state) {
    Check(state, TheFolders().shipped);
}
void BM_CheckTenfoldContent(benchmark::State& state) {
    Check(state, TheFolders().tenfold);
}

BENCHMARK(BM_CheckShippedContent)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_CheckTenfoldContent)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    bench::MedianReporter reporter;
    if (!bench::RunBenchmarks(argc, argv, reporter)) return 1;
    bench::PrintMedians(reporter, "ms", 0);
    if (auto ratio = bench::MedianRatio(reporter, "BM_CheckTenfoldContent", "BM_CheckShippedContent"))
        std::printf(
            "content check: ten times the files (%d against %d) take %.2f times as long (under %d: %s)\n",
            TheFolders().tenfold_files, TheFolders().shipped_files, *ratio, kCopies,
            *ratio < kCopies ? "met" : "NOT met");
    return 0;
}
