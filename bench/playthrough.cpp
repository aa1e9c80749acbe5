// The shipped game played headless from its first scene, as a player's launch of yw-run would: every
// type of the play session registered, the seed 1, the locale en-US, frames of 1/60 s, a fresh data
// folder. The default play is the splash, the menu's character screen (a name typed, a photo, Confirm,
// Play), then content/scripts/farm.input from the moment the farm starts (the farm and the village);
// --script FILE plays FILE instead, its times counted from the launch, to one second past its last
// action (or --seconds S of game time).
//
// Each run is a process of its own (this program started afresh), so that every run pays the
// first-use costs a launch pays (the font, the settings store, templates and sounds read once) and its
// peak memory is its own. Each frame is timed by its parts (the frame loop's observer), and the frames in
// which a scene was loaded are kept apart from the others. Reported: the median wall time of the whole
// playthrough; over the runs, the peak resident memory, the median of each scene's load frame and of the
// slowest other frame, with the part that took its time; the frames other than loads over 16 ms.
//
//   bench_playthrough [--script FILE] [--seconds S] [--runs N (9)] [benchmark options]
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "apps/demo/DemoComponents.h"
#include "apps/story/StoryExtensions.h"
#include "bench/AllocCounter.h"
#include "bench/MedianReporter.h"
#include "character/Registration.h"
#include "engine/core/Log.h"
#include "engine/headless/HeadlessRunner.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/storage/DataFolder.h"
#include "engine/storage/Settings.h"
#include "engine/text/Locale.h"
#include "game/Registration.h"
#include "narrative/Registration.h"
#include "narrative/flow/NarrativeRandom.h"

namespace {

using Clock = std::chrono::steady_clock;
using Part = engine::Runtime::FramePart;
constexpr int kParts = static_cast<int>(Part::kCount);
constexpr const char* kPartNames[kParts] = {"first frames", "physics",      "updates",   "UI dispatch",
                                            "routines",     "late updates", "animation", "UI layout",
                                            "draw lists",   "audio",        "destroys",  "scene load"};
constexpr float kFrame = 1.0f / 60;
constexpr double kSlowMs = 16.0;

// What the menu's player does once the splash has gone (three seconds in): the name, a photo, Confirm
// and Play, which asks for the farm.
constexpr const char* kMenuScript =
    "at 3.5 click /Canvas/CharacterScreen/Panel/NameField\n"
    "at 3.6 text \"Rosa\"\n"
    "at 3.8 click /Canvas/CharacterScreen/Panel/Photos/Photo3\n"
    "at 4.0 click /Canvas/CharacterScreen/Panel/Confirm\n"
    "at 4.29 click /Canvas/Play\n";

struct Options {
    std::string script_file;  // empty: the menu, then the farm's script
    double seconds = 0;       // 0: one second past the script's last action
    int runs = 9;
    int child_fd = -1;  // a playthrough's own process: where its records go
};
Options options;

// Fixed-size records, so that a run's child process writes them down a pipe as they are.
struct FrameRecord {
    double ms = 0;
    double part_ms[kParts] = {};
    long long allocations = 0;
    double read_ms = 0;    // of the load: the scene's file read and its objects built
    bool load = false;     // a scene was loaded at the end of the frame (or before the first)
    char scene[24] = {};   // the scene the frame ran
    char loaded[24] = {};  // the scene it loaded
};
struct RunSummary {
    bool ok = false;
    char fault[160] = {};
    double wall_ms = 0;
    long long peak_rss_kb = 0;
    long long frames = 0;
};

void CopyName(char (&to)[24], const std::string& from) {
    std::snprintf(to, sizeof to, "%s", from.c_str());
}

long long PeakResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atoll(line.c_str() + 6);
    return -1;
}

// The frame being timed, as the frame loop's observer and the runner's hooks see it.
struct FrameClock {
    Clock::time_point start, mark;
    FrameRecord current;
};
FrameClock* frame_clock = nullptr;

void OnPartEnded(Part part) {
    const Clock::time_point now = Clock::now();
    FrameRecord& r = frame_clock->current;
    r.part_ms[static_cast<int>(part)] +=
        std::chrono::duration<double, std::milli>(now - frame_clock->mark).count();
    if (part == Part::kSceneChange) r.load = true;
    frame_clock->mark = now;
}

// The content's scenes, their reading and building timed apart from the switch to them (the old
// scene closed, the new one started).
class TimedSource : public engine::SceneSource {
public:
    explicit TimedSource(engine::SceneSource& inner) : inner_(inner) {}
    const std::vector<std::string>& BuildList() const override { return inner_.BuildList(); }
    bool CanLoad(std::string_view name) const override { return inner_.CanLoad(name); }
    engine::Expected<std::unique_ptr<engine::Scene>> Load(std::string_view name) override {
        const Clock::time_point t = Clock::now();
        auto scene = inner_.Load(name);
        if (frame_clock)
            frame_clock->current.read_ms +=
                std::chrono::duration<double, std::milli>(Clock::now() - t).count();
        return scene;
    }

private:
    engine::SceneSource& inner_;
};

class Player : public engine::FrameHooks {
public:
    Player(engine::HeadlessRunner& run, std::vector<FrameRecord>& frames, double seconds, bool chain_farm,
           engine::InputScript farm)
        : run_(run), frames_(frames), seconds_(seconds), chain_farm_(chain_farm), farm_(std::move(farm)) {}

    bool BeforeFrame(float&) override {
        if (!run_.script_fault()) return false;
        const bool script_done = run_.script().finished() && !chain_farm_;
        if (seconds_ > 0 ? run_.elapsed() + 1e-9 >= seconds_
                         : script_done && run_.elapsed() + 1e-9 >= LastActionTime() + 1.0)
            return false;
        clock_.current = FrameRecord();
        CopyName(clock_.current.scene, run_.scene() ? run_.scene()->name() : std::string());
        allocations_ = bench::Allocations();
        clock_.start = clock_.mark = Clock::now();
        return true;
    }
    void AfterFrame() override {
        FrameRecord& r = clock_.current;
        r.ms = std::chrono::duration<double, std::milli>(Clock::now() - clock_.start).count();
        r.allocations = bench::Allocations() - allocations_;
        if (r.load && run_.scene()) CopyName(r.loaded, run_.scene()->name());
        frames_.push_back(r);
        // The farm's own script, its times counted from the farm's first frame.
        if (chain_farm_ && r.load && run_.scene() && run_.scene()->name() == "Farm") {
            chain_farm_ = false;
            engine::InputScript shifted;
            for (engine::InputAction a : farm_.actions()) {
                a.time += run_.elapsed();
                shifted.Add(std::move(a));
            }
            run_.SetScript(std::move(shifted));
        }
    }
    FrameClock& clock() { return clock_; }

private:
    double LastActionTime() const {
        double last = 0;
        for (const engine::InputAction& a : run_.script().actions())
            last = std::max(last, a.time);
        return last;
    }

    engine::HeadlessRunner& run_;
    std::vector<FrameRecord>& frames_;
    double seconds_;
    bool chain_farm_;
    engine::InputScript farm_;
    FrameClock clock_;
    long long allocations_ = 0;
};

// One playthrough, in the child process: what a launch does, from registering the types to the end
// of the last frame.
RunSummary Play(const std::filesystem::path& folder, std::vector<FrameRecord>& frames) {
    RunSummary summary;
    auto fail = [&](const std::string& why) {
        std::snprintf(summary.fault, sizeof summary.fault, "%s", why.c_str());
        return summary;
    };
    const Clock::time_point start = Clock::now();

    engine::DataFolder::SetOverride(folder);
    engine::Locale::SetCurrent("en-US");
    Yarnwick::NarrativeRandom::Seed(1);
    // The log's lines are dropped: what a terminal makes of them is not the game's time.
    engine::Log::AddSink([](engine::LogLevel, std::string_view) {});
    demo::RegisterDemoTypes();
    story::RegisterStoryExtensions();
    Yarnwick::RegisterNarrativeTypes();
    Yarnwick::Demo::RegisterCharacterTypes();
    RegisterGameTypes();

    engine::HeadlessRunner run;
    run.frame_duration = kFrame;
    if (engine::Status st = run.OpenContent(YW_CONTENT_DIR); !st) return fail(st.message());
    const bool chain_farm = options.script_file.empty();
    engine::InputScript farm;
    if (chain_farm) {
        auto menu = engine::InputScript::Parse(kMenuScript, "menu");
        auto farm_script = engine::InputScript::Load(std::string(YW_CONTENT_DIR) + "/scripts/farm.input");
        if (!menu) return fail(menu.message());
        if (!farm_script) return fail(farm_script.message());
        run.SetScript(std::move(menu).value());
        farm = std::move(farm_script).value();
    } else {
        auto script = engine::InputScript::Load(options.script_file);
        if (!script) return fail(script.message());
        run.SetScript(std::move(script).value());
    }
    TimedSource source(*run.runtime().scene_source());
    run.runtime().SetSceneSource(&source);
    Player player(run, frames, options.seconds, chain_farm, std::move(farm));
    frame_clock = &player.clock();
    engine::Runtime::SetFramePartObserver(&OnPartEnded);

    // The first scene's load, before any frame, counts as a load frame of its own (frame 0).
    const std::string first = source.BuildList().at(0);
    {
        FrameRecord& r = player.clock().current;
        const Clock::time_point t = Clock::now();
        if (engine::Status st = run.LoadScene(first); !st) return fail(st.message());
        r.ms = std::chrono::duration<double, std::milli>(Clock::now() - t).count();
        r.part_ms[static_cast<int>(Part::kSceneChange)] = r.ms;
        r.load = true;
        CopyName(r.loaded, first);
        frames.push_back(r);
    }
    run.Run(engine::RunLimit{}, &player);
    run.runtime().Quit();
    summary.wall_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    summary.peak_rss_kb = PeakResidentKb();
    summary.frames = run.frames();
    engine::Runtime::SetFramePartObserver(nullptr);
    if (!run.script_fault()) return fail(run.script_fault().message());
    summary.ok = true;
    return summary;
}

// The playthrough in a fresh data folder, which goes once the game and its settings store are closed
// (they write to it to the last).
RunSummary PlayOnce(std::vector<FrameRecord>& frames) {
    char folder[] = "/tmp/yw-bench-play-XXXXXX";
    if (!mkdtemp(folder)) {
        RunSummary summary;
        std::snprintf(summary.fault, sizeof summary.fault, "no temporary data folder");
        return summary;
    }
    const RunSummary summary = Play(folder, frames);
    engine::Settings::Close();
    engine::DataFolder::ClearOverride();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return summary;
}

struct Run {
    RunSummary summary;
    std::vector<FrameRecord> frames;
};
std::vector<Run> runs;

bool WriteAll(int fd, const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, p, size);
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool ReadAll(int fd, void* data, std::size_t size) {
    char* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = read(fd, p, size);
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// The playthrough of a child process started by PlayInChild: its records go down `fd`.
int PlayAsChild(int fd) {
    std::vector<FrameRecord> frames;
    frames.reserve(4096);
    const RunSummary summary = PlayOnce(frames);
    const std::size_t count = frames.size();
    const bool written = WriteAll(fd, &summary, sizeof summary) && WriteAll(fd, &count, sizeof count) &&
                         WriteAll(fd, frames.data(), count * sizeof(FrameRecord));
    return written ? 0 : 1;
}

std::string program_path;

// A playthrough in a process of its own, this program started afresh (a fork alone would inherit
// the records of the runs before, and count them in its peak memory); its records come back down a
// pipe.
bool PlayInChild(Run& out, std::string& fault) {
    int fds[2];
    if (pipe(fds) != 0) {
        fault = "no pipe";
        return false;
    }
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid < 0) {
        fault = "no fork";
        return false;
    }
    if (pid == 0) {
        close(fds[0]);
        std::vector<std::string> args = {program_path, "--play-child", std::to_string(fds[1])};
        if (!options.script_file.empty()) args.insert(args.end(), {"--script", options.script_file});
        if (options.seconds > 0) args.insert(args.end(), {"--seconds", std::to_string(options.seconds)});
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(program_path.c_str(), argv.data());
        _exit(127);
    }
    close(fds[1]);
    std::size_t count = 0;
    bool read = ReadAll(fds[0], &out.summary, sizeof out.summary) && ReadAll(fds[0], &count, sizeof count);
    if (read) {
        out.frames.resize(count);
        read = ReadAll(fds[0], out.frames.data(), count * sizeof(FrameRecord));
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!read || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fault = "the playthrough's process failed";
        return false;
    }
    if (!out.summary.ok) {
        fault = out.summary.fault;
        return false;
    }
    return true;
}

void BM_Playthrough(benchmark::State& state) {
    for (auto _ : state) {
        Run run;
        std::string fault;
        if (!PlayInChild(run, fault)) {
            state.SkipWithError(fault.c_str());
            return;
        }
        state.SetIterationTime(run.summary.wall_ms / 1000.0);
        state.counters["frames"] = static_cast<double>(run.summary.frames);
        state.counters["peak_rss_MB"] = static_cast<double>(run.summary.peak_rss_kb) / 1024.0;
        runs.push_back(std::move(run));
    }
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string Describe(const FrameRecord& r) {
    // The parts that took a tenth of the frame or more, the slowest first.
    std::array<int, kParts> order;
    for (int i = 0; i < kParts; ++i)
        order[static_cast<std::size_t>(i)] = i;
    std::sort(order.begin(), order.end(), [&](int a, int b) { return r.part_ms[a] > r.part_ms[b]; });
    std::string text;
    for (int i : order) {
        if (r.part_ms[i] < 0.1 * r.ms && !text.empty()) break;
        char buf[64];
        std::snprintf(buf, sizeof buf, "%s%s %.2f ms", text.empty() ? "" : ", ", kPartNames[i], r.part_ms[i]);
        text += buf;
    }
    return text;
}

// Over the runs: the median of the whole, each scene's load, the slowest other frame, the frames over
// 16 ms. A frame is named by its index and its scene; the run whose slowest frame is the median one
// tells what it did.
void PrintSummary() {
    if (runs.empty()) return;
    std::vector<double> wall, rss, slow_counts;
    std::map<std::string, std::vector<double>> loads;
    std::map<std::string, std::vector<const FrameRecord*>> load_frames;
    std::vector<std::pair<double, std::pair<const FrameRecord*, long>>> slowest;
    for (const Run& run : runs) {
        wall.push_back(run.summary.wall_ms);
        rss.push_back(static_cast<double>(run.summary.peak_rss_kb) / 1024.0);
        const FrameRecord* worst = nullptr;
        long worst_index = -1;
        int slow = 0;
        for (std::size_t i = 0; i < run.frames.size(); ++i) {
            const FrameRecord& r = run.frames[i];
            if (r.load) {
                loads[r.loaded].push_back(r.ms);
                load_frames[r.loaded].push_back(&r);
                continue;
            }
            if (r.ms > kSlowMs) ++slow;
            if (!worst || r.ms > worst->ms) {
                worst = &r;
                worst_index = static_cast<long>(i);
            }
        }
        slow_counts.push_back(slow);
        if (worst) slowest.push_back({worst->ms, {worst, worst_index}});
    }
    std::printf("playthrough: %zu runs, %lld frames each\n", runs.size(), runs.front().summary.frames);
    std::printf("playthrough: wall time median %.1f ms\n", Median(wall));
    std::printf("playthrough: peak resident memory median %.1f MB (max %.1f MB)\n", Median(rss),
                *std::max_element(rss.begin(), rss.end()));
    for (const auto& [scene, times] : loads) {
        // The load frame nearest the median, to tell what its time went to.
        const double median = Median(times);
        const FrameRecord* pick = load_frames[scene].front();
        for (const FrameRecord* r : load_frames[scene])
            if (std::abs(r->ms - median) < std::abs(pick->ms - median)) pick = r;
        std::printf(
            "playthrough: load of %s: median %.2f ms; the median one: %s; of its load, reading and "
            "building %.2f ms, the switch (old scene closed, new one started) %.2f ms\n",
            scene.c_str(), median, Describe(*pick).c_str(), pick->read_ms,
            pick->part_ms[static_cast<int>(Part::kSceneChange)] - pick->read_ms);
    }
    if (!slowest.empty()) {
        std::sort(slowest.begin(), slowest.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        const auto& [ms, which] = slowest[slowest.size() / 2];
        std::printf(
            "playthrough: slowest other frame: median %.1f ms (max %.1f ms); the median run's is frame %ld "
            "in %s: %s\n",
            Median([&] {
                std::vector<double> v;
                for (const auto& s : slowest)
                    v.push_back(s.first);
                return v;
            }()),
            slowest.back().first, which.second, which.first->scene, Describe(*which.first).c_str());
    }
    std::printf("playthrough: frames other than loads over %.0f ms: median %.0f per run (max %.0f)\n",
                kSlowMs, Median(slow_counts), *std::max_element(slow_counts.begin(), slow_counts.end()));
    // The median run's slowest frames other than loads, to show what the first uses of things cost.
    std::vector<const Run*> by_wall;
    for (const Run& run : runs)
        by_wall.push_back(&run);
    std::sort(by_wall.begin(), by_wall.end(),
              [](const Run* a, const Run* b) { return a->summary.wall_ms < b->summary.wall_ms; });
    const Run& median_run = *by_wall[by_wall.size() / 2];
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < median_run.frames.size(); ++i)
        if (!median_run.frames[i].load) order.push_back(i);
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return median_run.frames[a].ms > median_run.frames[b].ms;
    });
    order.resize(std::min<std::size_t>(order.size(), 8));
    std::printf("playthrough: the median run's slowest frames other than loads:\n");
    for (std::size_t i : order) {
        const FrameRecord& r = median_run.frames[i];
        std::printf("playthrough:   frame %zu in %s: %.2f ms, %lld allocations (%s)\n", i, r.scene, r.ms,
                    r.allocations, Describe(r).c_str());
    }
    // Every frame other than a load over the mark in any run, by index, to show which are slow
    // always and which only now and then.
    std::map<long, std::vector<const FrameRecord*>> over;
    for (const Run& run : runs)
        for (std::size_t i = 0; i < run.frames.size(); ++i)
            if (!run.frames[i].load && run.frames[i].ms > kSlowMs)
                over[static_cast<long>(i)].push_back(&run.frames[i]);
    for (const auto& [index, records] : over) {
        const FrameRecord* worst = *std::max_element(
            records.begin(), records.end(), [](const auto* a, const auto* b) { return a->ms < b->ms; });
        std::printf("playthrough:   frame %ld in %s, over in %zu of %zu runs, worst %.1f ms: %s\n", index,
                    worst->scene, records.size(), runs.size(), worst->ms, Describe(*worst).c_str());
    }
}

// Takes --script FILE and --seconds S off the command line before the benchmark library reads it.
bool ParseOptions(int& argc, char** argv) {
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](const std::string& name, std::string& out) {
            if (arg == name && i + 1 < argc) {
                out = argv[++i];
                return true;
            }
            if (arg.rfind(name + "=", 0) == 0) {
                out = arg.substr(name.size() + 1);
                return true;
            }
            return false;
        };
        std::string text;
        if (value("--play-child", text)) {
            options.child_fd = std::atoi(text.c_str());
        } else if (value("--script", text)) {
            options.script_file = text;
        } else if (value("--runs", text)) {
            options.runs = std::atoi(text.c_str());
            if (options.runs < 1 || std::to_string(options.runs) != text) {
                std::fprintf(stderr, "--runs: not a whole number from 1: %s\n", text.c_str());
                return false;
            }
        } else if (value("--seconds", text)) {
            char* end = nullptr;
            options.seconds = std::strtod(text.c_str(), &end);
            if (text.empty() || *end || options.seconds <= 0) {
                std::fprintf(stderr, "--seconds: not a positive number: %s\n", text.c_str());
                return false;
            }
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (!ParseOptions(argc, argv)) return 2;
    if (options.child_fd >= 0) return PlayAsChild(options.child_fd);
    std::error_code ec;
    program_path = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    if (ec) {
        std::fprintf(stderr, "the program's own path cannot be read: %s\n", ec.message().c_str());
        return 1;
    }
    // One playthrough per repetition: the repetitions are the runs the medians are taken over.
    benchmark::RegisterBenchmark("BM_Playthrough", BM_Playthrough)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(options.runs)
        ->ReportAggregatesOnly(true);
    bench::MedianReporter reporter;
    if (!bench::RunBenchmarks(argc, argv, reporter)) return 1;
    PrintSummary();
    return 0;
}
