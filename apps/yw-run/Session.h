#pragma once
// What yw-run and yw-play share: the options that say what to play, and a play session that opens the
// content, loads the scene, runs the game loop and saves as the run ends. Both programs print the same
// lines for the same run, so an input script gives the same trace headless and in the window.
#include <cstdint>
#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "engine/headless/HeadlessRunner.h"
#include "narrative/flow/NarrativeTrace.h"

namespace apps {

struct PlayOptions {
    std::string content;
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

    /// Adds the options to `app`; their help texts say what yw-run does with them.
    void AddTo(CLI::App& app);
    bool frame_time_given(const CLI::App& app) const { return app.count("--frame-time") > 0; }
};

class PlaySession {
public:
    /// `program` stands before every message ("yw-run: ...").
    explicit PlaySession(std::string program) : program_(std::move(program)) {}
    ~PlaySession() = default;

    /// Applies the options that change the process (data folder, locale, seed), checks the others,
    /// registers the game's types, opens the content, loads the script and the scene. Every scene that
    /// starts, this one and those it leads to, prints its scene line. nullopt to go on; otherwise the exit
    /// code, with the reason on stderr.
    std::optional<int> Start(const PlayOptions& options, const CLI::App& app);

    engine::HeadlessRunner& runner() { return run_; }

    /// The headless run: the frames or seconds asked for (5 seconds when neither is).
    void RunHeadless();
    /// Prints the closing line and saves when asked to; the exit code.
    int Finish();

private:
    bool SaveRecord(const std::string& name);

    std::string program_;
    PlayOptions options_;
    bool save_ = false;
    engine::HeadlessRunner run_;
    std::optional<Yarnwick::NarrativeTrace> tracer_;
    engine::Connection attached_;
};

/// Decimal digits only, within 64 bits: a sign or an overflow is refused, never wrapped into another seed.
std::optional<std::uint64_t> ParseSeed(const std::string& text);

/// Runs `body`, turning whatever escapes it (memory running out while a huge file is read, above all)
/// into a message and exit status 1, never an abort.
int GuardedMain(const char* program, int (*body)(int, char**), int argc, char** argv);

}  // namespace apps
