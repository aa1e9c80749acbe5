/*
 * Lets the screen stay until a profile is stored, using the "CharacterScreen" key as the marker:
 * Start tests only that the key exists, and SelectProfile writes it once a name is given. Both
 * raise onShowHide before asking the scene to destroy the object, so observers still find it
 * whole.
 */
#include "game/CharacterScreenController.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/storage/Settings.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "game/ProfileManager.h"

void CharacterScreenController::Start() {
    const bool stored = engine::Settings::HasKey("CharacterScreen");
    onShowHide.Invoke(this, !stored);
    if (stored)
        if (engine::Scene* s = scene()) s->Destroy(object());
}

void CharacterScreenController::SelectProfile() {
    const engine::InputField* field = nameInput.get();
    const std::string name = field ? field->text() : std::string();
    if (name.empty()) {
        if (engine::Text* info = infoArea.get()) info->SetText("Please entry your name !");
        return;
    }
    engine::Settings::SetInt("CharacterScreen", 1);
    engine::Log::Info(name);
    engine::Settings::SetString("ProfileName", name);
    engine::Scene* s = scene();
    if (!s) return;
    onShowHide.Invoke(this, false);
    s->Destroy(object());
    // The name is already in the settings by now, and s was fetched before the destroy, so neither
    // depends on this object.
    if (ProfileManager* display = s->FindFirst<ProfileManager>()) display->SetProfile();
}
