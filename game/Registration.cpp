#include "game/Registration.h"

#include "engine/render/Sprite.h"
#include "engine/scene/Reflect.h"
#include "engine/scene/Runtime.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiTypes.h"
#include "game/AdsManager.h"
#include "game/CharacterScreenController.h"
#include "game/ImageSelector.h"
#include "game/ProfileManager.h"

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
}
