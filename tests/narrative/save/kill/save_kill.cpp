// Kills a process that saves a large record, at random moments, and checks after each kill what a
// player would find at the next start: the save file holds exactly the old or the new record, the
// last-save setting names a whole file, an earlier save of another name still loads, and no temporary
// file outlives the next save or listing.
//
// The writer is the game (a process that saves over and over through its save path) or the save-file
// tool (one `yw-save write` at a time, each killed at a random moment of its run or let finish).
//
//   save_kill [--kills N] [--folder DIR] [--seed S] [--writer game|tool]   (the checker; its figures)
//   save_kill --worker DIR                              (the game's saving process it starts and kills)
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/storage/DataFolder.h"
#include "engine/storage/FileIO.h"
#include "engine/storage/Settings.h"
#include "narrative/save/SaveFormat.h"
#include "narrative/save/SaveJson.h"
#include "narrative/save/SaveSystem.h"
#include "narrative/state/NarrativeData.h"

namespace {

using Yarnwick::NarrativeData;
using Yarnwick::SaveSystem;
namespace fs = std::filesystem;

constexpr const char* kSlot = "player";
constexpr const char* kEarlier = "earlier";
constexpr int kHistory = 20000;  // about 2.4 MB on disk

// The record of generation `gen`: every field depends on it, so any mix of two generations shows.
void Fill(NarrativeData& d, int gen) {
    d.time = static_cast<float>(gen) * 0.5f;
    d.dialogue_history->clear();
    for (int i = 0; i < kHistory; ++i) {
        const std::string n = std::to_string(i % 5);
        d.dialogue_history->emplace_back("npc" + n, "Title " + n,
                                         "generation " + std::to_string(gen) + ", line " + std::to_string(i) +
                                             ": the ferry leaves at dawn");
    }
    d.trigger_counts->clear();
    d.custom_values_str->clear();
    for (int i = 0; i < 500; ++i) {
        (*d.trigger_counts)["event" + std::to_string(i)] = gen + i;
        (*d.custom_values_str)["s" + std::to_string(i)] = "value " + std::to_string(gen * 1000 + i);
    }
    (*d.custom_values_int)["gen"] = gen;
}

// Whether `d` is the record of its own generation (its content, not the stamps a save puts on it).
bool IsWhole(const NarrativeData& d, const std::string& name) {
    NarrativeData expected(name);
    Fill(expected, d.GetCustomInt("gen"));
    expected.last_save = d.last_save;
    expected.version = d.version;
    return d == expected;
}

int Worker(const fs::path& folder) {
    engine::DataFolder::SetOverride(folder);
    NarrativeData* d = NarrativeData::LoadLast();  // as the game starts
    if (!d || d->filename != kSlot) return 3;
    for (int gen = d->GetCustomInt("gen") + 1;; ++gen) {
        Fill(*NarrativeData::Get(), gen);
        NarrativeData::Get()->Save();
        const std::string line = "saved " + std::to_string(gen) + "\n";
        if (::write(STDOUT_FILENO, line.data(), line.size()) < 0) return 4;
    }
}

// The tool's writer: `yw-save write` of generation `gen`, from its JSON in `input`.
struct ToolWriter {
    fs::path input;

    fs::path WriteInput(int gen) const {
        NarrativeData d(kSlot);
        Fill(d, gen);
        const fs::path json = input / ("gen" + std::to_string(gen) + ".json");
        std::ofstream(json) << Yarnwick::SaveToJson(d).dump();
        return json;
    }
    // Starts the tool; -1 on failure.
    static pid_t Start(const fs::path& json) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
            ::execl(YW_SAVE_TOOL, "yw-save", "write", json.c_str(), SaveSystem::FilePath(kSlot).c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        return pid;
    }
    // How long one whole write takes (the longest of three), in microseconds; 0 when one fails.
    long Measure(int& gen) const {
        long longest = 0;
        for (int i = 0; i < 3; ++i) {
            const fs::path json = WriteInput(++gen);
            const auto start = std::chrono::steady_clock::now();
            const pid_t pid = Start(json);
            int status = 0;
            if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
                WEXITSTATUS(status) != 0)
                return 0;
            const auto took = std::chrono::steady_clock::now() - start;
            longest =
                std::max<long>(longest, std::chrono::duration_cast<std::chrono::microseconds>(took).count());
            fs::remove(json);
        }
        return longest;
    }
};

struct Figures {
    int kills = 0, old_file = 0, new_file = 0, torn = 0, lost = 0;
    int temporaries_seen = 0, temporaries_left = 0, last_save_whole = 0, saves_done = 0;
};

std::vector<std::string> Temporaries(const fs::path& folder) {
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(folder))
        if (engine::AtomicFile::IsTemporaryName(e.path().filename().string()))
            found.push_back(e.path().filename());
    return found;
}

std::shared_ptr<NarrativeData> ReadSave(const std::string& name) {
    auto read = Yarnwick::SaveFormat::ReadFile(SaveSystem::FilePath(name));
    if (!read) {
        std::fprintf(stderr, "  %s: %s\n", name.c_str(), read.message().c_str());
        return nullptr;
    }
    return std::move(read).value();
}

// Starts the worker with its output on a pipe; -1 on failure.
pid_t StartWorker(const fs::path& folder, int& out) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        ::execl("/proc/self/exe", "save_kill", "--worker", folder.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    out = fds[0];
    return pid;
}

// The last generation the worker said it saved, or `known` when it said nothing.
int LastReported(int out, int known) {
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(out, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(out);
    const std::size_t end = text.rfind('\n');
    if (end == std::string::npos) return known;
    const std::size_t begin = text.rfind("saved ", end);
    return begin == std::string::npos ? known : std::atoi(text.c_str() + begin + 6);
}

int Check(const fs::path& folder, int kills, unsigned seed, bool tool) {
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::create_directories(folder);
    engine::DataFolder::SetOverride(folder);
    {
        // An earlier save of another name, then generation 0 of the slot, the last save.
        auto earlier = std::make_shared<NarrativeData>(kEarlier);
        Fill(*earlier, 7);
        NarrativeData::Save(kEarlier, earlier);
        auto first = std::make_shared<NarrativeData>(kSlot);
        Fill(*first, 0);
        NarrativeData::Save(kSlot, first);
        NarrativeData::Unload();
        engine::Settings::Close();
    }
    std::mt19937 random(seed);
    int known = 0;
    // Most kills land inside a save (a save takes a few milliseconds to tens of them, with its
    // flush to the disk); some land while the worker starts or loads. The tool's kills spread over
    // its whole run (reading its input included) and a little after, so that some writes finish.
    int max_delay_us = 80000;
    ToolWriter writer{folder / "input"};
    if (tool) {
        fs::create_directories(writer.input);
        const long whole_write_us = writer.Measure(known);
        if (whole_write_us <= 0) {
            std::fprintf(stderr, "save kill test: %s write does not run\n", YW_SAVE_TOOL);
            return 2;
        }
        max_delay_us = static_cast<int>(whole_write_us * 5 / 4);
        std::printf(
            "save kill test: the tool writes the record in %.1f ms; kills within %.1f ms of its start\n",
            whole_write_us / 1000.0, max_delay_us / 1000.0);
        std::fflush(stdout);
    }
    std::uniform_int_distribution<int> delay_us(0, max_delay_us);
    Figures f;
    std::set<std::string> left_by_last_kill;
    for (int k = 0; k < kills; ++k) {
        const int known_before = known;
        int out = -1;
        const fs::path json = tool ? writer.WriteInput(known + 1) : fs::path();
        const pid_t pid = tool ? ToolWriter::Start(json) : StartWorker(folder, out);
        if (pid < 0) return 2;
        const int wait_us = delay_us(random);
        const timespec pause{wait_us / 1000000, (wait_us % 1000000) * 1000L};
        ::nanosleep(&pause, nullptr);
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ++f.kills;
        // The tool saved when it ended of itself, with success; the game's worker says what it saved.
        const bool tool_saved = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        const int reported = tool ? known + (tool_saved ? 1 : 0) : LastReported(out, known);
        if (tool) fs::remove(json);
        if (reported > known) f.saves_done += reported - known;

        // The file is the record the worker last finished, or the one it was writing: whole.
        const auto slot = ReadSave(kSlot);
        if (!slot || !IsWhole(*slot, kSlot)) {
            ++f.torn;
            std::fprintf(stderr, "kill %d: the save is torn\n", k);
        } else {
            const int gen = slot->GetCustomInt("gen");
            if (gen == reported) {
                ++f.old_file;
            } else if (gen == reported + 1) {
                ++f.new_file;
            } else {
                ++f.lost;
                std::fprintf(stderr, "kill %d: the save holds generation %d, %d was saved\n", k, gen,
                             reported);
            }
            known = gen;
        }
        // The last save names a file that loads whole; the earlier save of another name still loads.
        const std::string last = SaveSystem::GetLastSave();
        engine::Settings::Close();
        const auto named = last.empty() ? nullptr : ReadSave(last);
        if (named && IsWhole(*named, last))
            ++f.last_save_whole;
        else {
            ++f.lost;
            std::fprintf(stderr, "kill %d: the last save \"%s\" is not a whole file\n", k, last.c_str());
        }
        const auto earlier = ReadSave(kEarlier);
        if (!earlier || !IsWhole(*earlier, kEarlier) || earlier->GetCustomInt("gen") != 7) {
            ++f.lost;
            std::fprintf(stderr, "kill %d: the earlier save is lost\n", k);
        }

        // What one kill left is gone after the next save of that name (odd kills, when the next worker
        // saved at all) or after a listing (even kills).
        for (const std::string& name : left_by_last_kill)
            if (fs::exists(folder / name) && reported > known_before) {
                ++f.temporaries_left;
                std::fprintf(stderr, "kill %d: %s outlived the next save\n", k, name.c_str());
            }
        const std::vector<std::string> now = Temporaries(folder);
        f.temporaries_seen += static_cast<int>(now.size());
        left_by_last_kill.clear();
        if (k % 2 == 0) {
            SaveSystem::GetAllSave();
            const int after = static_cast<int>(Temporaries(folder).size());
            f.temporaries_left += after;
            if (after > 0) std::fprintf(stderr, "kill %d: a listing left %d temporary files\n", k, after);
        } else {
            left_by_last_kill.insert(now.begin(), now.end());
        }
        known = std::max(known, reported);
    }
    // The last kill's leftovers: a final listing.
    SaveSystem::GetAllSave();
    f.temporaries_left += static_cast<int>(Temporaries(folder).size());
    std::printf(
        "save kill test (%s): %d kills during %d completed saves; the file held the old record %d times and "
        "the "
        "new one %d times; torn %d, lost %d; the last save named a whole file %d of %d times; temporary "
        "files seen after a kill %d, left after the next save or listing %d\n",
        tool ? "yw-save write" : "the game's save", f.kills, f.saves_done, f.old_file, f.new_file, f.torn,
        f.lost, f.last_save_whole, f.kills, f.temporaries_seen, f.temporaries_left);
    fs::remove_all(folder, ec);
    const bool ok = f.torn == 0 && f.lost == 0 && f.temporaries_left == 0;
    std::printf("%d passed, %d failed\n", ok ? 1 : 0, ok ? 0 : 1);
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--worker") == 0) return Worker(argv[2]);
    int kills = 1000;
    unsigned seed = std::random_device{}();
    fs::path folder;
    bool tool = false;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--kills")
            kills = std::atoi(argv[i + 1]);
        else if (flag == "--seed")
            seed = static_cast<unsigned>(std::strtoul(argv[i + 1], nullptr, 10));
        else if (flag == "--folder")
            folder = argv[i + 1];
        else if (flag == "--writer" &&
                 (std::strcmp(argv[i + 1], "game") == 0 || std::strcmp(argv[i + 1], "tool") == 0))
            tool = std::strcmp(argv[i + 1], "tool") == 0;
        else {
            std::fprintf(stderr,
                         "usage: save_kill [--kills N] [--folder DIR] [--seed S] [--writer game|tool]\n");
            return 2;
        }
    }
    if (folder.empty()) {
        std::string pattern = (fs::temp_directory_path() / "yw-save-kill-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) return 2;
        folder = pattern;
    }
    std::printf("save kill test: seed %u, folder %s\n", seed, folder.c_str());
    std::fflush(stdout);
    return Check(folder, kills, seed, tool);
}
