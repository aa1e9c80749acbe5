/*
 * Start hooks the click of the button it finds to ShowAdsFunc, which looks up the AdsManager anew
 * at each click.
 */
#include "game/ShowAds.h"

#include "engine/scene/Reflect.h"
#include "engine/scene/SceneObject.h"
#include "game/AdsManager.h"

void ShowAds::Start() {
    engine::Button* button = GetComponent<engine::Button>();
    ShowButton = button;
    if (button) button->onClick.Add(*this, [this] { ShowAdsFunc(); });
}

void ShowAds::ShowAdsFunc() {
    if (AdsManager* m = AdsManager::instance.get()) m->ShowInterstitialAd();
}
