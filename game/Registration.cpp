#include "game/Registration.h"

#include "engine/scene/Reflect.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiTypes.h"
#include "game/Car.h"
#include "game/CarCustomize.h"
#include "game/LevelController.h"
#include "game/MouseFollow.h"
#include "game/MouseFollow3D.h"
#include "game/SceneChangerManager.h"
#include "game/SplashLoadManager.h"

void RegisterGameTypes() {
    engine::RegisterEngineTypes();
    engine::RegisterUiTypes();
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
