/*
 * Start schedules LevelStart by name four seconds ahead; the label and the two rigs are then
 * handled separately, so one missing reference doesn't hold back the others.
 */
#include "game/LevelController.h"

#include "engine/scene/SceneObject.h"
#include "engine/ui/Text.h"

void LevelController::Start() {
    Invoke("LevelStart", kStartDelay);
}

void LevelController::LevelStart() {
    if (engine::Text* label = infoText.get()) {
        label->SetText(kMissionText);
        onMissionShown.Invoke(this);
    }
    if (engine::SceneObject* car = CarCam.get()) car->SetActive(true);
    if (engine::SceneObject* character = CharacterCam.get()) character->SetActive(false);
}
