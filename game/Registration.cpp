/*
 * Publishes the game shell's components and enums under the names content files use, so that
 * content can create them, set their fields and bind events to their methods. RegisterGameTypes
 * brings in the engine and UI types first, hands the ads to their own function, and registers the
 * render types ahead of the checkpoint group. An entry pairs a string with a member pointer: the
 * compiler checks the pointer but not the string, so changing a string breaks content without a
 * build error.
 */
#include "game/Registration.h"

#include "engine/render/Material.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Reflect.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiTypes.h"
#include "game/AdsManager.h"
#include "game/AdsRegistration.h"
#include "game/Car.h"
#include "game/CarCustomize.h"
#include "game/CharacterScreenController.h"
#include "game/CheckpointChangeColor.h"
#include "game/CheckpointChangeMaterial.h"
#include "game/CheckpointChangeScale.h"
#include "game/CheckpointGamemanager.h"
#include "game/CheckpointHandler.h"
#include "game/CheckpointSaveResponse.h"
#include "game/ImageSelector.h"
#include "game/LevelController.h"
#include "game/MouseFollow.h"
#include "game/MouseFollow3D.h"
#include "game/ProfileManager.h"
#include "game/SceneChangerManager.h"
#include "game/SplashLoadManager.h"
#include "game/StorySaver.h"
#include "game/checkpoint.h"

// A member without an entry stays out of content's reach, so a new authored field needs a line
// here besides its declaration.
void RegisterGameTypes() {
    engine::RegisterEngineTypes();
    engine::RegisterUiTypes();
    engine::RegisterComponent<CharacterScreenController>("CharacterScreenController")
        .Field("nameInput", &CharacterScreenController::nameInput)
        .Field("infoArea", &CharacterScreenController::infoArea)
        .Method("SelectProfile", &CharacterScreenController::SelectProfile);
    // Each button's binding supplies the int that ButtonSelect takes: the third button in
    // `buttons` passes 2.
    engine::RegisterComponent<ImageSelector>("ImageSelector")
        .Field("buttons", &ImageSelector::buttons)
        .Field("isUsePhoto", &ImageSelector::isUsePhoto)
        .Field("useKey", &ImageSelector::useKey)
        .Method("ButtonSelect", &ImageSelector::ButtonSelect);
    // SetProfile already runs from Start; registering it also lets an event refresh the display
    // later. The onProfileShown signal has no entry here, so it is for C++ listeners.
    engine::RegisterComponent<ProfileManager>("ProfileManager")
        .Field("profilePhotos", &ProfileManager::profilePhotos)
        .Field("profileName", &ProfileManager::profileName)
        .Field("profileImage", &ProfileManager::profileImage)
        .Method("SetProfile", &ProfileManager::SetProfile);
    RegisterAdsTypes();
    // Scene flow.
    engine::RegisterComponent<SplashLoadManager>("SplashLoadManager")
        .Field("_nextTime", &SplashLoadManager::_nextTime)
        .Method("SplashNextScene", &SplashLoadManager::SplashNextScene);
    // SceneChanger takes no argument and loads the authored sceneNumber, while
    // SceneChangerWithValue gets its index from the binding. "SceneChanger" is also the string
    // that Start passes to Invoke, so keep the two alike.
    engine::RegisterComponent<SceneChangerManager>("SceneChangerManager")
        .Field("sceneNumber", &SceneChangerManager::sceneNumber)
        .Field("isAutoNext", &SceneChangerManager::isAutoNext)
        .Field("autoNextTime", &SceneChangerManager::autoNextTime)
        .Method("SceneChanger", &SceneChangerManager::SceneChanger)
        .Method("SceneChangerWithValue", &SceneChangerManager::SceneChangerWithValue);
    // The delay and the mission text are constants of the class, not fields, so content can't
    // change them. "LevelStart" must stay the same string as the one Start gives to Invoke.
    engine::RegisterComponent<LevelController>("LevelController")
        .Field("infoText", &LevelController::infoText)
        .Field("CarCam", &LevelController::CarCam)
        .Field("CharacterCam", &LevelController::CharacterCam)
        .Method("LevelStart", &LevelController::LevelStart);
    // Nothing to author: the plane's depth is the constant kDepth.
    engine::RegisterComponent<MouseFollow>("MouseFollow");
    engine::RegisterComponent<MouseFollow3D>("MouseFollow3D");
    engine::RegisterComponent<CarCustomize>("CarCustomize")
        .Field("_customizeValue", &CarCustomize::_customizeValue)
        .Method("BuyItem", &CarCustomize::BuyItem);
    // The second template argument names the base, which is registered just above; Car adds no
    // entries of its own.
    engine::RegisterComponent<Car, CarCustomize>("Car");

    // Checkpoints
    engine::RegisterRenderTypes();
    // Content spells a state by these strings, not by its number, so a state added to the enum
    // needs a pair here before content can name it.
    engine::RegisterEnum<checkpoint::state>("checkpoint.state", {{"Inactive", checkpoint::state::Inactive},
                                                                 {"Active", checkpoint::state::Active},
                                                                 {"Used", checkpoint::state::Used},
                                                                 {"Locked", checkpoint::state::Locked}});
    engine::RegisterEnum<CheckpointHandler::Mode>("CheckpointHandler.Mode",
                                                  {{"Regular", CheckpointHandler::Mode::Regular},
                                                   {"Locked", CheckpointHandler::Mode::Locked},
                                                   {"Ordered", CheckpointHandler::Mode::Ordered}});
    // Content may start a checkpoint in another state, such as "Locked"; without an authored value
    // it starts as Inactive. From then on the handler writes the status.
    engine::RegisterComponent<checkpoint>("checkpoint").Field("status", &checkpoint::status);
    // UpdateCheckpoints has no entry because checkpoint::Entered calls it directly from C++, not
    // through a content binding.
    engine::RegisterComponent<CheckpointHandler>("CheckpointHandler")
        .Field("player", &CheckpointHandler::player)
        .Field("spawn", &CheckpointHandler::spawn)
        .Field("saveToSettings", &CheckpointHandler::saveToSettings)
        .Field("index", &CheckpointHandler::index)
        .Field("mode", &CheckpointHandler::mode)
        .Field("checkpoints", &CheckpointHandler::checkpoints)
        .Method("Restart", &CheckpointHandler::Restart)
        .Method("ResetLevelCheckpoints", &CheckpointHandler::ResetLevelCheckpoints);
    // One field for each of the four checkpoint states; a new state would need its own here and in
    // the material variant below.
    engine::RegisterComponent<CheckpointChangeColor>("CheckpointChangeColor")
        .Field("active", &CheckpointChangeColor::active)
        .Field("inactive", &CheckpointChangeColor::inactive)
        .Field("used", &CheckpointChangeColor::used)
        .Field("locked", &CheckpointChangeColor::locked);
    engine::RegisterComponent<CheckpointChangeMaterial>("CheckpointChangeMaterial")
        .Field("active", &CheckpointChangeMaterial::active)
        .Field("inactive", &CheckpointChangeMaterial::inactive)
        .Field("used", &CheckpointChangeMaterial::used)
        .Field("locked", &CheckpointChangeMaterial::locked);
    engine::RegisterComponent<CheckpointChangeScale>("CheckpointChangeScale")
        .Field("activeScale", &CheckpointChangeScale::activeScale)
        .Field("inactiveScale", &CheckpointChangeScale::inactiveScale)
        .Field("usedScale", &CheckpointChangeScale::usedScale);
    engine::RegisterComponent<CheckpointGamemanager>("CheckpointGamemanager");

    // Saving the story
    engine::RegisterComponent<StorySaver>("StorySaver")
        .Field("saveOnSceneChange", &StorySaver::saveOnSceneChange)
        .Field("saveOnQuit", &StorySaver::saveOnQuit)
        // A binding has nowhere to hand the result, so the saver keeps it.
        .Function<>("Save", [](StorySaver& saver) { saver.lastResult = saver.Save(); });
    engine::RegisterComponent<CheckpointSaveResponse>("CheckpointSaveResponse");
}
