// yw-run: plays a scene headless and prints what happens, one line per log line, stamped with the
// game time. Used by scripts/play when there is no display, and by authors to check a scene.
#include <cstdio>
#include <string>

#include <CLI/CLI.hpp>

#include "apps/demo/DemoComponents.h"
#include "apps/story/StoryExtensions.h"
#include "engine/core/BuildInfo.h"
#include "engine/core/Log.h"
#include "engine/headless/HeadlessRunner.h"
#include "engine/scene/Time.h"
#include "engine/storage/DataFolder.h"
#include "narrative/Registration.h"
#include "narrative/flow/NarrativeManager.h"
#include "narrative/flow/NarrativeTrace.h"
#include "narrative/flow/NarrativeTypes.h"

namespace {
int CountObjects(const engine::SceneObject& o) {
    int n = 1;
    for (const auto& c : o.children())
        n += CountObjects(*c);
    return n;
}
}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Plays a scene without a window and prints what happens."};
    std::string content = engine::build::kContentDir;
    std::string scene_name;
    std::string script_file;
    std::string data_dir;
    double seconds = 0;
    long frames = 0;
    float frame_time = 1.0f / 60.0f;
    bool trace = false;
    app.add_option("--content", content, "content folder (build.json, Scenes/, Resources/)");
    app.add_option("--scene", scene_name, "scene to play (default: the first of the build list)");
    app.add_option("--script", script_file, "input script: lines like \"at 1.5 press E\"");
    app.add_option("--seconds", seconds, "seconds of real time to run")->check(CLI::NonNegativeNumber);
    app.add_option("--frames", frames, "frames to run (instead of --seconds)")->check(CLI::NonNegativeNumber);
    app.add_option("--frame-time", frame_time, "seconds per frame (default 1/60)")
        ->check(CLI::PositiveNumber);
    app.add_option("--data-dir", data_dir, "persistent data folder (settings, saves)");
    app.add_flag("--trace", trace, "print a line for every callback of the narrative manager");
    app.set_version_flag("--version", std::string(engine::build::kVersion));
    CLI11_PARSE(app, argc, argv);

    if (!data_dir.empty()) engine::DataFolder::SetOverride(data_dir);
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
    return 0;
}
