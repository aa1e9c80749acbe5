/*
 * Turns the signals of the game shell's components into trace lines. AttachGameTrace repeats one
 * step for each component type: collect the components from the scene, then add an observer that
 * writes a line when the signal is raised. The collecting happens once, so a component added to
 * the scene later is not traced. The observers hold the trace by reference, so it has to outlive
 * the signals they are attached to.
 */
#include "game/GameTrace.h"

#include <filesystem>
#include <string>
#include <vector>

#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/storage/DataFolder.h"
#include "engine/storage/Settings.h"
#include "engine/ui/Text.h"
#include "game/AdsTimer.h"
#include "game/CharacterScreenController.h"
#include "game/CheckpointHandler.h"
#include "game/LevelController.h"
#include "game/ProfileManager.h"
#include "game/StorySaver.h"
#include "narrative/flow/NarrativeTrace.h"
#include "narrative/save/SaveSystem.h"

namespace {
/// The save's file as seen from the data folder; the whole path only if it lies elsewhere.
std::string SaveFile(const std::string& name) {
    const std::filesystem::path file = Yarnwick::SaveSystem::FilePath(name);
    // With the data folder /data, the file /data/saves/a gives saves/a, while /other/a gives
    // ../other/a, which starts with ".." and so is reported by its whole path.
    const std::filesystem::path relative = file.lexically_relative(engine::DataFolder::Get());
    // The empty test must come first, since an empty path has no first part to look at. Empty
    // means that no relative path exists, as between two drives.
    if (relative.empty() || *relative.begin() == "..") return file.string();
    return relative.string();
}
}  // namespace

void AttachGameTrace(Yarnwick::NarrativeTrace& trace, engine::Scene& scene) {
    std::vector<CharacterScreenController*> screens;
    scene.FindAll(screens, true);
    for (CharacterScreenController* screen : screens)
        screen->onShowHide.AddObserver(*screen, [&trace](CharacterScreenController* s, bool shown) {
            // The path can be read for "gone" too, because the screen raises the signal before it
            // asks for its own destruction.
            trace.Write("characterScreen " + s->object().Path() + (shown ? " shown" : " gone"));
        });

    std::vector<ProfileManager*> displays;
    scene.FindAll(displays, true);
    for (ProfileManager* display : displays)
        display->onProfileShown.AddObserver(*display, [&trace](ProfileManager* d) {
            // What the label shows; the stored name when the display has no label.
            const engine::Text* label = d->profileName.get();
            const std::string name = label ? label->text() : engine::Settings::GetString("ProfileName", "");
            trace.Write("profile " + d->object().Path() + " " + Yarnwick::TraceQuoted(name));
        });

    std::vector<LevelController*> levels;
    scene.FindAll(levels, true);
    for (LevelController* level : levels)
        level->onMissionShown.AddObserver(*level, [&trace](LevelController* l) {
            const engine::Text* label = l->infoText.get();
            // Without a label no mission text reaches the player, so no line is written.
            if (!label) return;
            trace.Write("mission " + label->object().Path() + " " + Yarnwick::TraceQuoted(label->text()));
        });

    std::vector<CheckpointHandler*> handlers;
    scene.FindAll(handlers, true);
    for (CheckpointHandler* handler : handlers) {
        // cp needs no null test: UpdateCheckpoints returns on null before it raises this signal.
        handler->onReached.AddObserver(*handler, [&trace](CheckpointHandler*, engine::SceneObject* cp) {
            trace.Write("checkpoint " + cp->Path() + " reached");
        });
        handler->onRestart.AddObserver(
            *handler, [&trace](CheckpointHandler* h, const engine::SceneObject* at) {
                // The target at is never null here, since Restart raises the signal only after
                // PlacePlayerAt has succeeded. The player is looked up through its weak reference,
                // with a dash written if it reads as none.
                const engine::SceneObject* p = h->player.get();
                trace.Write("restart " + (p ? p->Path() : std::string("-")) + " at " + at->Path());
            });
    }

    std::vector<AdsTimer*> timers;
    scene.FindAll(timers, true);
    for (AdsTimer* timer : timers)
        timer->onPanelShowHide.AddObserver(*timer, [&trace](AdsTimer* t, bool shown) {
            const engine::SceneObject* panel = t->AdsTimePanel.get();
            trace.Write("adsPanel " + (panel ? panel->Path() : std::string("-")) +
                        (shown ? " shown" : " gone"));
        });

    std::vector<StorySaver*> savers;
    scene.FindAll(savers, true);
    for (StorySaver* saver : savers)
        saver->onSaved.AddObserver(*saver, [&trace](StorySaver*, StorySaver::Moment moment,
                                                    const std::string& name, const engine::Status& result) {
            std::string line = std::string("storySave ") + StorySaver::MomentName(moment) + " " +
                               Yarnwick::TraceQuoted(name);
            // A result that tests true means the save succeeded. The file is named only then;
            // after a failure the message takes its place.
            trace.Write(result ? line + " " + SaveFile(name) : line + " failed: " + result.message());
        });
}
