/*
 * Turns a bundle of files into one headless run and a report of how it went. Play writes the files
 * out, loads the scene and hands the script line by line to Apply, which acts on the runner, the
 * scene or the current manager. The report's frame count goes into Apply by reference, so the
 * budget covers the whole script and not one line. State is reset before the runner exists and
 * again only after it is gone.
 */
#include "tests/narrative/support/StoryPlay.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>
#include <system_error>

#include "engine/content/Resources.h"
#include "engine/headless/HeadlessRunner.h"
#include "engine/input/Input.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/storage/DataFolder.h"
#include "engine/storage/Settings.h"
#include "narrative/definitions/ActorData.h"
#include "narrative/definitions/QuestData.h"
#include "narrative/flow/NarrativeManager.h"
#include "narrative/flow/NarrativeTrace.h"
#include "narrative/state/NarrativeData.h"

namespace story_test {

namespace fs = std::filesystem;

namespace {

// Emptying the folder first keeps files of an earlier bundle out of this one. Parent folders are
// made for each file, since its path may name folders that do not exist yet.
void WriteFiles(const std::vector<content_test::BundleFile>& files, const fs::path& folder) {
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::create_directories(folder, ec);
    for (const content_test::BundleFile& f : files) {
        const fs::path file = folder / f.path;
        fs::create_directories(file.parent_path(), ec);
        std::ofstream(file, std::ios::binary) << f.text;
    }
}

// Empty when the bundle has no script: Play then runs no frame but still reports the scene as
// loaded.
std::string ScriptOf(const std::vector<content_test::BundleFile>& files) {
    for (const content_test::BundleFile& f : files)
        if (f.path == "play") return f.text;
    return {};
}

// One action of the script; false when the frame budget is spent.
bool Apply(std::string_view line, engine::HeadlessRunner& run, long& frames) {
    // A missing number leaves 0: "steps" alone runs nothing, "step" alone calls Step(0), and
    // "choose" alone picks index 0.
    std::istringstream in{std::string(line)};
    std::string verb;
    in >> verb;
    Yarnwick::NarrativeManager* manager = Yarnwick::NarrativeManager::Get();
    if (verb == "steps") {
        long n = 0;
        in >> n;
        for (long i = 0; i < n; ++i) {
            // Checked before each frame: after 300 frames, "steps 200" runs 100 more and then ends
            // the script. After exactly 400, later taps and choices still apply.
            if (frames >= kMaxFrames) return false;
            run.Step();
            ++frames;
        }
    } else if (verb == "step") {
        float seconds = 0;
        in >> seconds;
        if (frames >= kMaxFrames) return false;
        run.Step(seconds);
        ++frames;
    } else if (verb == "tap") {
        std::string key;
        in >> key;
        if (auto k = engine::KeyFromName(key)) run.Tap(*k);
    } else if (verb == "click") {
        int button = 0;
        in >> button;
        run.Click(button,
                  {engine::Input::kDefaultScreenWidth / 2.0f, engine::Input::kDefaultScreenHeight / 2.0f});
    } else if (verb == "choose") {
        int index = 0;
        in >> index;
        if (manager) manager->SelectChoice(index);
    } else if (verb == "stop") {
        if (manager) manager->StopDialogue();
    } else if (verb == "move") {
        std::string path;
        engine::Vector3 at;
        in >> path >> at.x >> at.y >> at.z;
        // The path and all three numbers must read, or the object would be put at a half-read
        // position.
        engine::SceneObject* o = run.scene() && in ? run.scene()->Find(path) : nullptr;
        if (o) o->transform().SetPosition(at);
    }
    return true;
}

long CountObjects(const engine::SceneObject& o) {
    long n = 1;
    for (const auto& child : o.children())
        n += CountObjects(*child);
    return n;
}

}  // namespace

// The registries are emptied before the assets are unloaded, so they never hold pointers to assets
// already gone.
void ResetStoryState() {
    Yarnwick::NarrativeData::Unload();
    Yarnwick::NarrativeData::getData = nullptr;
    Yarnwick::QuestData::quest_list.clear();
    Yarnwick::ActorData::actor_list.clear();
    engine::Resources::UnloadAllForTests();
}

PlayReport Play(const std::vector<content_test::BundleFile>& files, const fs::path& folder) {
    WriteFiles(files, folder);
    engine::Settings::Close();
    engine::DataFolder::SetOverride(folder / "data");
    ResetStoryState();
    PlayReport report;
    {
        // The inner block destroys the runner and the trace before the reset below unloads the
        // assets.
        engine::HeadlessRunner run;
        // The trace formats every callback's details: it runs as it would in the command-line runner.
        Yarnwick::NarrativeTrace trace([](const std::string&) {});
        // Connected before LoadScene, so that the first scene's manager is traced too.
        const engine::Connection attached = run.runtime().onSceneLoaded.Connect([&](engine::Scene&) {
            if (Yarnwick::NarrativeManager* m = Yarnwick::NarrativeManager::Get()) trace.Attach(*m);
        });
        if (engine::Status st = run.OpenContent(folder); !st) {
            report.refusal = st.message();
        } else if (engine::Status loaded = run.LoadScene(kSceneName); !loaded) {
            report.refusal = loaded.message();
        } else {
            report.loaded = true;
            const std::string script = ScriptOf(files);
            std::istringstream lines(script);
            for (std::string line; std::getline(lines, line);)
                if (!Apply(line, run, report.frames)) break;
            if (const engine::Scene* scene = run.scene())
                for (const auto& root : scene->roots())
                    report.objects += CountObjects(*root);
        }
    }
    ResetStoryState();
    engine::Settings::Close();
    engine::DataFolder::ClearOverride();
    return report;
}

}  // namespace story_test
