/*
 * Describes the ads components to the engine's reflection by string name: which fields and which
 * methods of each one can be reached that way. Nothing is created or loaded here; the manager's
 * ads start loading in its own Start.
 */
#include "game/AdsRegistration.h"

#include "engine/scene/Reflect.h"
#include "engine/scene/Runtime.h"
#include "game/AdsManager.h"
#include "game/AdsTimer.h"
#include "game/ShowAds.h"

void RegisterAdsTypes() {
    using engine::RegisterComponent;
    engine::RegisterEngineTypes();
    // The field defaults equal the constants AdsManager falls back on, so an untouched component
    // acts like none at all. The fallback covers only a missing component: a field set to empty is
    // used as empty.
    RegisterComponent<AdsSettings>("AdsSettings")
        .Field("RewardedInterstitialKey", &AdsSettings::RewardedInterstitialKey)
        .Field("RequestKeyword", &AdsSettings::RequestKeyword);
    // ShowInterstitialAd passes "RequestAndLoadInterstitialAd" to Invoke as a string, so that name
    // must stay the same in both places. The held ads are left out, being runtime state.
    RegisterComponent<AdsManager>("AdsManager")
        .Field("BannerKey", &AdsManager::BannerKey)
        .Field("InterstitialAdsKey", &AdsManager::InterstitialAdsKey)
        .Field("RewardedKey", &AdsManager::RewardedKey)
        .Method("RequestBannerAd", &AdsManager::RequestBannerAd)
        .Method("DestroyBannerAd", &AdsManager::DestroyBannerAd)
        .Method("RequestAndLoadInterstitialAd", &AdsManager::RequestAndLoadInterstitialAd)
        .Method("ShowInterstitialAd", &AdsManager::ShowInterstitialAd)
        .Method("DestroyInterstitialAd", &AdsManager::DestroyInterstitialAd)
        .Method("RequestAndLoadRewardedAd", &AdsManager::RequestAndLoadRewardedAd)
        .Method("ShowRewardedAd", &AdsManager::ShowRewardedAd)
        .Method("RequestAndLoadRewardedInterstitialAd", &AdsManager::RequestAndLoadRewardedInterstitialAd)
        .Method("ShowRewardedInterstitialAd", &AdsManager::ShowRewardedInterstitialAd)
        .Method("OpenAdInspector", &AdsManager::OpenAdInspector)
        .Method("Deneme", &AdsManager::Deneme);
    // The compiler checks the member pointers but not the strings beside them, so a mistyped name
    // still builds.
    RegisterComponent<AdsTimer>("AdsTimer")
        .Field("AdsTimePanel", &AdsTimer::AdsTimePanel)
        .Field("AdsLoadingText", &AdsTimer::AdsLoadingText)
        .Field("Timer", &AdsTimer::Timer)
        .Field("AdsTime", &AdsTimer::AdsTime)
        .Method("ResetAds", &AdsTimer::ResetAds)
        .Method("ReturnToHome", &AdsTimer::ReturnToHome);
    RegisterComponent<ShowAds>("ShowAds")
        .Field("ShowButton", &ShowAds::ShowButton)
        .Method("ShowAdsFunc", &ShowAds::ShowAdsFunc);
}
