#include "game/Registration.h"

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
#include "game/Car.h"
#include "game/CarCustomize.h"
#include "game/CharacterScreenController.h"
#include "game/ImageSelector.h"
#include "game/LevelController.h"
#include "game/MouseFollow.h"
#include "game/MouseFollow3D.h"
#include "game/ProfileManager.h"
#include "game/SceneChangerManager.h"
#include "game/SplashLoadManager.h"

void RegisterGameTypes() {
    engine::RegisterEngineTypes();
    engine::RegisterUiTypes();
    engine::RegisterComponent<CharacterScreenController>("CharacterScreenController")
        .Field("nameInput", &CharacterScreenController::nameInput)
        .Field("infoArea", &CharacterScreenController::infoArea)
        .Method("SelectProfile", &CharacterScreenController::SelectProfile);
    engine::RegisterComponent<ImageSelector>("ImageSelector")
        .Field("buttons", &ImageSelector::buttons)
        .Field("isUsePhoto", &ImageSelector::isUsePhoto)
        .Field("useKey", &ImageSelector::useKey)
        .Method("ButtonSelect", &ImageSelector::ButtonSelect);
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
    engine::RegisterComponent<SceneChangerManager>("SceneChangerManager")
        .Field("sceneNumber", &SceneChangerManager::sceneNumber)
        .Field("isAutoNext", &SceneChangerManager::isAutoNext)
        .Field("autoNextTime", &SceneChangerManager::autoNextTime)
        .Method("SceneChanger", &SceneChangerManager::SceneChanger)
        .Method("SceneChangerWithValue", &SceneChangerManager::SceneChangerWithValue);
    engine::RegisterComponent<LevelController>("LevelController")
        .Field("infoText", &LevelController::infoText)
        .Field("CarCam", &LevelController::CarCam)
        .Field("CharacterCam", &LevelController::CharacterCam)
        .Method("LevelStart", &LevelController::LevelStart);
    engine::RegisterComponent<MouseFollow>("MouseFollow");
    engine::RegisterComponent<MouseFollow3D>("MouseFollow3D");
    engine::RegisterComponent<CarCustomize>("CarCustomize")
        .Field("_customizeValue", &CarCustomize::_customizeValue)
        .Method("BuyItem", &CarCustomize::BuyItem);
    engine::RegisterComponent<Car, CarCustomize>("Car");
}
