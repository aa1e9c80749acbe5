/*
 * Carries one play of a scene from parsed command-line options to an exit code. Start must come
 * first and return nullopt; then the caller runs the loop, through RunHeadless or the runner
 * itself, and calls Finish once the loop has ended. Start keeps a copy of the options, which the
 * scene callback and the later steps read. Log lines, trace lines and scene lines go to stdout as
 * they happen, while reasons for failure go to stderr. GuardedMain wraps the whole program, so an
 * exception too ends in an exit code.
 */
#include "apps/yw-run/Session.h"

#include <charconv>
#include <cstdio>
#include <exception>
#include <new>

#include "apps/demo/DemoComponents.h"
#include "apps/story/StoryExtensions.h"
#include "character/Registration.h"
#include "engine/core/BuildInfo.h"
#include "engine/core/Log.h"
#include "engine/scene/Time.h"
#include "engine/storage/DataFolder.h"
#include "engine/text/Locale.h"
#include "game/GameTrace.h"
#include "game/Registration.h"
#include "narrative/Registration.h"
#include "narrative/audio/TheAudio.h"
#include "narrative/flow/NarrativeManager.h"
#include "narrative/flow/NarrativeRandom.h"
#include "narrative/flow/NarrativeTypes.h"
#include "narrative/save/SaveSystem.h"
#include "narrative/state/NarrativeData.h"
#include "narrative/ui/PanelTrace.h"

namespace apps {
namespace {
int CountObjects(const engine::SceneObject& o) {
    // The object counts itself, then adds its whole subtree: a root with two children, one of
    // which has a child of its own, gives 1 + 2 + 1 = 4.
    int n = 1;
    for (const auto& c : o.children())
        n += CountObjects(*c);
    return n;
}
}  // namespace

std::optional<std::uint64_t> ParseSeed(const std::string& text) {
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [p, ec] = std::from_chars(text.data(), end, value);
    // from_chars stops at the first character that is no digit, so "12x" parses as 12 but leaves p
    // short of the end and is refused. 18446744073709551616, one past the 64-bit maximum, sets ec
    // instead.
    if (text.empty() || ec != std::errc() || p != end) return std::nullopt;
    return value;
}

void PlayOptions::AddTo(CLI::App& app) {
    // Set before parsing, so it stands unless --content replaces it. CLI11 keeps references to
    // these fields, so the PlayOptions object must stay in place until the parse is done.
    content = engine::build::kContentDir;
    app.add_option("--content", content, "content folder (build.json, Scenes/, Resources/)");
    app.add_option("--scene", scene_name, "scene to play (default: the first of the build list)");
    app.add_option("--script", script_file, "input script: lines like \"at 1.5 press E\"");
    app.add_option("--seconds", seconds, "seconds of real time to run")->check(CLI::NonNegativeNumber);
    app.add_option("--frames", frames, "frames to run (instead of --seconds)")->check(CLI::NonNegativeNumber);
    // Zero is refused here, whereas --seconds and --frames accept it, their default, as not given.
    app.add_option("--frame-time", frame_time, "seconds per frame (default 1/60)")
        ->check(CLI::PositiveNumber);
    app.add_option("--data-dir", data_dir, "persistent data folder (settings, saves)");
    app.add_option("--locale", locale,
                   "locale of texts and numbers, e.g. de-DE (default: from LC_ALL, LC_MESSAGES, LANG)");
    app.add_flag(
        "--trace", trace,
        "print a line for every callback of the narrative manager, every sound its audio channels play, and "
        "what the panels and the game's screens show");
    app.add_option("--seed", seed_text, "seed of the story's random draws (default: a random seed)");
    app.add_option("--save", save_name, "save the story record under this name when the run ends");
    app.set_version_flag("--version", std::string(engine::build::kVersion));
}

// Exit code 2 means an option's value was refused; 1 means the content, the script or the scene
// could not be loaded. The order matters: options that change the process come first, then output
// and types, and the scene last, since it wakes under all of them.
std::optional<int> PlaySession::Start(const PlayOptions& options, const CLI::App& app) {
    options_ = options;
    const char* p = program_.c_str();
    // Counted rather than tested for an empty string, so that --save "" reaches the name check
    // below instead of passing for no --save.
    save_ = app.count("--save") > 0;
    if (!options_.data_dir.empty()) engine::DataFolder::SetOverride(options_.data_dir);
    if (!options_.locale.empty() && !engine::Locale::SetCurrent(options_.locale)) {
        std::fprintf(stderr, "%s: --locale: not a locale name: %s\n", p, options_.locale.c_str());
        return 2;
    }
    // Checked before anything plays, so that a bad name fails at once and not after a long run.
    if (save_ && !Yarnwick::SaveSystem::IsValidFilename(options_.save_name)) {
        std::fprintf(stderr,
                     "%s: --save \"%s\" is not a valid save name (not blank, no '.', '/' or NUL, "
                     "valid UTF-8, at most %zu bytes)\n",
                     p, options_.save_name.c_str(), Yarnwick::SaveSystem::MaxNameBytes());
        return 2;
    }
    if (app.count("--seed")) {
        const std::optional<std::uint64_t> seed = ParseSeed(options_.seed_text);
        if (!seed) {
            std::fprintf(stderr, "%s: --seed \"%s\" is not a whole number from 0 to %llu\n", p,
                         options_.seed_text.c_str(), static_cast<unsigned long long>(UINT64_MAX));
            return 2;
        }
        Yarnwick::NarrativeRandom::Seed(*seed);
    }
    // The sink captures nothing, so it does not depend on this session staying alive. The text is
    // a string_view, which need not end in NUL, hence the explicit length in the format.
    engine::Log::AddSink([](engine::LogLevel level, std::string_view text) {
        std::printf("t=%.3f %s%.*s\n", engine::Time::GameTime(),
                    level == engine::LogLevel::Warning ? "warning: " : "", static_cast<int>(text.size()),
                    text.data());
        // Stdout is usually block-buffered when piped; flushing each line shows it as it happens
        // and keeps its order against stderr.
        std::fflush(stdout);
    });

    demo::RegisterDemoTypes();
    story::RegisterStoryExtensions();
    Yarnwick::RegisterNarrativeTypes();
    Yarnwick::Demo::RegisterCharacterTypes();
    RegisterGameTypes();
    // Made whether or not --trace was given; without the option it is never attached to anything.
    tracer_.emplace([](const std::string& line) {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    });
    // Every scene that starts says so, not only the first: a run that goes from the splash through the
    // menu into a level reads as the player saw it.
    attached_ = run_.runtime().onSceneLoaded.Connect([this](engine::Scene& scene) {
        // Connected before LoadScene below, so the first scene is reported too. The callback holds
        // `this`, so the session must not move while scenes can still load.
        int objects = 0;
        for (const auto& r : scene.roots())
            objects += CountObjects(*r);
        std::printf("t=%.3f scene %s: %d objects\n", engine::Time::GameTime(), scene.name().c_str(), objects);
        std::fflush(stdout);
        if (!options_.trace) return;
        // A scene may have no narrative manager or audio, a splash screen for instance, so each is
        // attached only if present.
        if (Yarnwick::NarrativeManager* m = Yarnwick::NarrativeManager::Get()) tracer_->Attach(*m);
        if (Yarnwick::TheAudio* a = Yarnwick::TheAudio::Get()) tracer_->AttachAudio(*a);
        Yarnwick::AttachPanelTrace(*tracer_, scene);
        AttachGameTrace(*tracer_, scene);
    });
    run_.frame_duration = options_.frame_time;
    if (engine::Status st = run_.OpenContent(options_.content); !st) {
        std::fprintf(stderr, "%s: %s\n", p, st.message().c_str());
        return 1;
    }
    std::string scene_name = options_.scene_name;
    if (scene_name.empty()) {
        // The build list belongs to the opened content, so this has to follow OpenContent. Calling
        // front() on an empty list would be undefined, hence the check.
        const auto& list = run_.runtime().scene_source()->BuildList();
        if (list.empty()) {
            std::fprintf(stderr, "%s: the build list is empty\n", p);
            return 1;
        }
        scene_name = list.front();
    }
    // Loaded ahead of the scene, so an unreadable script ends the start before any scene wakes.
    if (!options_.script_file.empty()) {
        auto script = engine::InputScript::Load(options_.script_file);
        if (!script) {
            std::fprintf(stderr, "%s: %s\n", p, script.message().c_str());
            return 1;
        }
        run_.SetScript(std::move(script).value());
    }
    if (engine::Status st = run_.LoadScene(scene_name); !st) {
        std::fprintf(stderr, "%s: %s\n", p, st.message().c_str());
        return 1;
    }
    return std::nullopt;
}

void PlaySession::RunHeadless() {
    run_.Run(engine::RunLimit::Of(options_.frames, options_.seconds));
}

int PlaySession::Finish() {
    // The run is over as a player's closing of the window is: what keeps the game on quitting does so
    // while the scene is still there.
    run_.runtime().Quit();
    // Printed before the checks below, so the closing line appears even when the exit code is 1.
    std::printf("t=%.3f stopped after %ld frames\n", engine::Time::GameTime(), run_.frames());
    // A script fault returns before the save, so a run whose script failed leaves the save under
    // that name untouched.
    if (const engine::Status& fault = run_.script_fault(); !fault) {
        std::fprintf(stderr, "%s: %s\n", program_.c_str(), fault.message().c_str());
        return 1;
    }
    if (save_ && !SaveRecord(options_.save_name)) return 1;
    return 0;
}

/// Saves the current story record under `name` as the run ends, so that the next run with the same
/// data folder goes on from it (the manager loads the last save as it wakes). false, with the reason
/// on stderr, when there is nothing to save, the file could not be written, or the file was written
/// but its name could not be kept as the last save.
bool PlaySession::SaveRecord(const std::string& name) {
    const char* p = program_.c_str();
    Yarnwick::NarrativeData* current = Yarnwick::NarrativeData::Get();
    if (!current) {
        // Nothing is written: an empty record would replace a real save of that name.
        std::fprintf(stderr, "%s: --save %s: the scene keeps no story record (no NarrativeManager)\n", p,
                     name.c_str());
        return false;
    }
    // Get gives a plain pointer to a record owned elsewhere. Wrapping that pointer in a shared_ptr
    // would delete it a second time, so a new record is constructed from it.
    const auto saved =
        Yarnwick::NarrativeData::Save(name, std::make_shared<Yarnwick::NarrativeData>(*current));
    if (!saved.written) {
        std::fprintf(stderr, "%s: --save %s: the save could not be written (see the log above)\n", p,
                     name.c_str());
        return false;
    }
    std::printf("t=%.3f saved \"%s\" to %s\n", engine::Time::GameTime(), name.c_str(),
                Yarnwick::SaveSystem::FilePath(name).c_str());
    // Counts as a failure although the file exists: the "saved" line has already been printed, and
    // the exit code is still 1.
    if (!saved.last_save_kept) {
        // The file is whole, but the next run would not go on from it.
        std::fprintf(stderr,
                     "%s: --save %s: saved, but the name could not be kept as the last save in the "
                     "settings store (see the log above)\n",
                     p, name.c_str());
        return false;
    }
    return true;
}

int GuardedMain(const char* program, int (*body)(int, char**), int argc, char** argv) {
    // The stack unwinds before a handler prints, so the session is already destroyed by then; a
    // fault during the run skips Finish and saves nothing. bad_alloc derives from std::exception
    // and must be caught first to get its own message.
    try {
        return body(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s: out of memory\n", program);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", program, e.what());
    } catch (...) {
        std::fprintf(stderr, "%s: stopped by an unexpected fault\n", program);
    }
    return 1;
}

}  // namespace apps
