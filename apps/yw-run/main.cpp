// yw-run: plays a scene headless and prints what happens, one line per log line, stamped with the
// game time. Used by scripts/play when there is no display, and by authors to check a scene.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <new>
#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "apps/demo/DemoComponents.h"
#include "apps/story/StoryExtensions.h"
#include "engine/core/BuildInfo.h"
#include "engine/core/Log.h"
#include "engine/headless/HeadlessRunner.h"
#include "engine/scene/Time.h"
#include "engine/storage/DataFolder.h"
#include "engine/text/Locale.h"
#include "narrative/Registration.h"
#include "narrative/flow/NarrativeManager.h"
#include "narrative/flow/NarrativeRandom.h"
#include "narrative/flow/NarrativeTrace.h"
#include "narrative/flow/NarrativeTypes.h"
#include "narrative/save/SaveSystem.h"
#include "narrative/state/NarrativeData.h"

namespace {
int CountObjects(const engine::SceneObject& o) {
    int n = 1;
    for (const auto& c : o.children())
        n += CountObjects(*c);
    return n;
}

/// Decimal digits only, within 64 bits: a sign or an overflow is refused, never wrapped into another seed.
std::optional<std::uint64_t> ParseSeed(const std::string& text) {
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [p, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || p != end) return std::nullopt;
    return value;
}

/// Saves the current story record under `name` as the run ends, so that the next run with the same
/// data folder goes on from it (the manager loads the last save as it wakes). false, with the reason
/// on stderr, when there is nothing to save, the file could not be written, or the file was written
/// but its name could not be kept as the last save.
bool SaveRecord(const std::string& name) {
    Yarnwick::NarrativeData* current = Yarnwick::NarrativeData::Get();
    if (!current) {
        // Nothing is written: an empty record would replace a real save of that name.
        std::fprintf(stderr, "yw-run: --save %s: the scene keeps no story record (no NarrativeManager)\n",
                     name.c_str());
        return false;
    }
    const auto saved =
        Yarnwick::NarrativeData::Save(name, std::make_shared<Yarnwick::NarrativeData>(*current));
    if (!saved.written) {
        std::fprintf(stderr, "yw-run: --save %s: the save could not be written (see the log above)\n",
                     name.c_str());
        return false;
    }
    std::printf("t=%.3f saved \"%s\" to %s\n", engine::Time::GameTime(), name.c_str(),
                Yarnwick::SaveSystem::FilePath(name).c_str());
    if (!saved.last_save_kept) {
        // The file is whole, but the next run would not go on from it.
        std::fprintf(stderr,
                     "yw-run: --save %s: saved, but the name could not be kept as the last save in the "
                     "settings store (see the log above)\n",
                     name.c_str());
        return false;
    }
    return true;
}
}  // namespace

static int Run(int argc, char** argv) {
    CLI::App app{"Plays a scene without a window and prints what happens."};
    std::string content = engine::build::kContentDir;
    std::string scene_name;
    std::string script_file;
    std::string data_dir;
    std::string locale;
    double seconds = 0;
    long frames = 0;
    float frame_time = 1.0f / 60.0f;
    bool trace = false;
    std::string seed_text;
    std::string save_name;
    app.add_option("--content", content, "content folder (build.json, Scenes/, Resources/)");
    app.add_option("--scene", scene_name, "scene to play (default: the first of the build list)");
    app.add_option("--script", script_file, "input script: lines like \"at 1.5 press E\"");
    app.add_option("--seconds", seconds, "seconds of real time to run")->check(CLI::NonNegativeNumber);
    app.add_option("--frames", frames, "frames to run (instead of --seconds)")->check(CLI::NonNegativeNumber);
    app.add_option("--frame-time", frame_time, "seconds per frame (default 1/60)")
        ->check(CLI::PositiveNumber);
    app.add_option("--data-dir", data_dir, "persistent data folder (settings, saves)");
    app.add_option("--locale", locale,
                   "locale of texts and numbers, e.g. de-DE (default: from LC_ALL, LC_MESSAGES, LANG)");
    app.add_flag("--trace", trace, "print a line for every callback of the narrative manager");
    app.add_option("--seed", seed_text, "seed of the story's random draws (default: a random seed)");
    app.add_option("--save", save_name, "save the story record under this name when the run ends");
    app.set_version_flag("--version", std::string(engine::build::kVersion));
    CLI11_PARSE(app, argc, argv);

    if (!data_dir.empty()) engine::DataFolder::SetOverride(data_dir);
    if (!locale.empty() && !engine::Locale::SetCurrent(locale)) {
        std::fprintf(stderr, "yw-run: --locale: not a locale name: %s\n", locale.c_str());
        return 2;
    }
    if (app.count("--save") && !Yarnwick::SaveSystem::IsValidFilename(save_name)) {
        std::fprintf(stderr,
                     "yw-run: --save \"%s\" is not a valid save name (not blank, no '.', '/' or NUL, "
                     "valid UTF-8, at most %zu bytes)\n",
                     save_name.c_str(), Yarnwick::SaveSystem::MaxNameBytes());
        return 2;
    }
    if (app.count("--seed")) {
        const std::optional<std::uint64_t> seed = ParseSeed(seed_text);
        if (!seed) {
            std::fprintf(stderr, "yw-run: --seed \"%s\" is not a whole number from 0 to %llu\n",
                         seed_text.c_str(), static_cast<unsigned long long>(UINT64_MAX));
            return 2;
        }
        Yarnwick::NarrativeRandom::Seed(*seed);
    }
    engine::Log::AddSink([](engine::LogLevel level, std::string_view text) {
        std::printf("t=%.3f %s%.*s\n", engine::Time::GameTime(),
                    level == engine::LogLevel::Warning ? "warning: " : "", static_cast<int>(text.size()),
                    text.data());
        std::fflush(stdout);
    });

    demo::RegisterDemoTypes();
    story::RegisterStoryExtensions();
    Yarnwick::RegisterNarrativeTypes();
    engine::HeadlessRunner run;
    Yarnwick::NarrativeTrace tracer([](const std::string& line) {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    });
    auto attach = [&](engine::Scene&) {
        if (trace)
            if (Yarnwick::NarrativeManager* m = Yarnwick::NarrativeManager::Get()) tracer.Attach(*m);
    };
    const engine::Connection attached = run.runtime().onSceneLoaded.Connect(attach);
    run.frame_duration = frame_time;
    if (engine::Status st = run.OpenContent(content); !st) {
        std::fprintf(stderr, "yw-run: %s\n", st.message().c_str());
        return 1;
    }
    if (scene_name.empty()) {
        const auto& list = run.runtime().scene_source()->BuildList();
        if (list.empty()) {
            std::fprintf(stderr, "yw-run: the build list is empty\n");
            return 1;
        }
        scene_name = list.front();
    }
    if (!script_file.empty()) {
        auto script = engine::InputScript::Load(script_file);
        if (!script) {
            std::fprintf(stderr, "yw-run: %s\n", script.message().c_str());
            return 1;
        }
        run.SetScript(std::move(script).value());
    }
    if (engine::Status st = run.LoadScene(scene_name); !st) {
        std::fprintf(stderr, "yw-run: %s\n", st.message().c_str());
        return 1;
    }
    int objects = 0;
    for (const auto& r : run.scene()->roots())
        objects += CountObjects(*r);
    std::printf("t=%.3f scene %s: %d objects\n", engine::Time::GameTime(), run.scene()->name().c_str(),
                objects);

    if (frames > 0)
        run.StepFrames(static_cast<int>(frames));
    else
        run.RunFor(seconds > 0 ? seconds : 5.0);

    std::printf("t=%.3f stopped after %ld frames\n", engine::Time::GameTime(), run.frames());
    if (app.count("--save") && !SaveRecord(save_name)) return 1;
    return 0;
}

int main(int argc, char** argv) {
    // Whatever escapes the run (memory running out while a huge file is read, above all) ends it with
    // a message and exit status 1, never an abort.
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "yw-run: out of memory\n");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "yw-run: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "yw-run: stopped by an unexpected fault\n");
    }
    return 1;
}
