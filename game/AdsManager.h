#pragma once
// The ads wrapper: initialises the ads SDK, keeps one ad of each format and loads, shows and destroys
// them; at start an interstitial, and a top banner once the SDK is ready.
//
// Threads: the SDK may answer on any thread. Its callbacks here only hand work to the SDK's
// main-thread dispatcher, which the live manager drains first thing in its frame update; so every
// store of an ad, every listener attached to one and every log line happen on the main thread, from
// the drain after the callback came. The handed-over work holds the manager weakly: a manager that is
// gone by then gets nothing.
#include <memory>
#include <string>

#include "ads/MobileAds.h"
#include "engine/core/Handle.h"
#include "engine/scene/Component.h"
#include "game/IClickable.h"

/// Ad-unit and request settings that are not the manager's authored fields: put one in a scene to
/// override the built-in values.
class AdsSettings : public engine::Component {
public:
    static constexpr const char* kDefaultRewardedInterstitialKey = "yarnwick-rewarded-interstitial";
    static constexpr const char* kDefaultRequestKeyword = "yarnwick-game";

    std::string RewardedInterstitialKey = kDefaultRewardedInterstitialKey;
    std::string RequestKeyword = kDefaultRequestKeyword;
};

class AdsManager : public engine::Component, public IClickable {
public:
    std::shared_ptr<ads::BannerView> bannerView;
    std::shared_ptr<ads::InterstitialAd> interstitialAd;
    std::shared_ptr<ads::RewardedAd> rewardedAd;
    std::shared_ptr<ads::RewardedInterstitialAd> rewardedInterstitialAd;
    std::string BannerKey;
    std::string InterstitialAdsKey;
    std::string RewardedKey;

    /// The live manager (the last one created), or none once it is destroyed.
    static inline engine::Ref<AdsManager> instance;

    void Awake() override;
    void Start() override;
    void Update() override;

    /// Main thread, from the dispatcher: logs "Initialization complete." and requests the banner.
    void HandleInitCompleteAction(const ads::InitializationStatus& status);
    /// A request with the one keyword (AdsSettings' or the built-in one).
    ads::AdRequest CreateAdRequest() const;
    void RequestBannerAd();
    void DestroyBannerAd();
    void RequestAndLoadInterstitialAd();
    void ShowInterstitialAd();
    void DestroyInterstitialAd();
    void RequestAndLoadRewardedAd();
    void ShowRewardedAd();
    void RequestAndLoadRewardedInterstitialAd();
    void ShowRewardedInterstitialAd();
    void OpenAdInspector();
    void Deneme() override {}

    /// The rewarded interstitial's ad unit (AdsSettings' or the built-in one).
    std::string RewardedInterstitialKey() const;

    /// Main thread, from the dispatcher: holds a loaded ad and attaches its event listeners. A held ad
    /// of the format is replaced, not destroyed, as a successful load replaces it.
    void Hold(std::shared_ptr<ads::InterstitialAd> ad);
    void Hold(std::shared_ptr<ads::RewardedAd> ad);
    void Hold(std::shared_ptr<ads::RewardedInterstitialAd> ad);
};
