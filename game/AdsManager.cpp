#include "game/AdsManager.h"

#include <utility>

#include "engine/core/Log.h"
#include "engine/scene/Reflect.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "game/AdsTimer.h"
#include "game/ShowAds.h"

namespace {

// These listeners change nothing in the game; they are there so that a build that
// does want to react has the place. They run on whatever thread the SDK raises them on.
void AttachListeners(ads::FullScreenAd& ad) {
    ad.OnAdFullScreenContentOpened.Add([] {});
    ad.OnAdFullScreenContentClosed.Add([] {});
    ad.OnAdFullScreenContentFailed.Add([](ads::AdError) {});
    ad.OnAdImpressionRecorded.Add([] {});
    ad.OnAdClicked.Add([] {});
    ad.OnAdPaid.Add([](ads::AdValue) {});
}

// The SDK's load callback, on any thread: a failure is dropped there (nothing stored, nothing
// retried); an ad goes to the main thread, to a manager that may be gone by then.
template <class Ad>
ads::LoadCallback<Ad> HandOver(engine::Ref<AdsManager> manager, ads::MainThreadDispatcher& dispatcher) {
    return [manager, &dispatcher](std::shared_ptr<Ad> ad, std::optional<ads::AdError> error) {
        if (error || !ad) return;
        dispatcher.Post([manager, ad = std::move(ad)]() mutable {
            if (AdsManager* m = manager.get()) m->Hold(std::move(ad));
        });
    };
}

}  // namespace

void AdsManager::Awake() {
    instance = this;
}

void AdsManager::Start() {
    ads::MobileAds& sdk = ads::Current();
    sdk.SetRequestConfiguration(ads::RequestConfiguration{ads::TagForChildDirectedTreatment::Unspecified});
    engine::Ref<AdsManager> self(this);
    ads::MainThreadDispatcher& dispatcher = sdk.dispatcher();
    sdk.Initialize([self, &dispatcher](ads::InitializationStatus status) {
        dispatcher.Post([self, status = std::move(status)] {
            if (AdsManager* m = self.get()) m->HandleInitCompleteAction(status);
        });
    });
    RequestAndLoadInterstitialAd();
}

void AdsManager::Update() {
    // One drain a frame, by the live manager only, whichever of several updates first.
    if (instance.get() == this) ads::Current().dispatcher().Drain();
}

void AdsManager::HandleInitCompleteAction(const ads::InitializationStatus&) {
    engine::Log::Info("Initialization complete.");
    RequestBannerAd();
}

ads::AdRequest AdsManager::CreateAdRequest() const {
    const AdsSettings* settings = scene() ? scene()->FindFirst<AdsSettings>() : nullptr;
    return ads::AdRequest{{settings ? settings->RequestKeyword : AdsSettings::kDefaultRequestKeyword}};
}

std::string AdsManager::RewardedInterstitialKey() const {
    const AdsSettings* settings = scene() ? scene()->FindFirst<AdsSettings>() : nullptr;
    return settings ? settings->RewardedInterstitialKey : AdsSettings::kDefaultRewardedInterstitialKey;
}

void AdsManager::RequestBannerAd() {
    DestroyBannerAd();
    bannerView = ads::Current().CreateBannerView(BannerKey, ads::AdSize::Banner(), ads::AdPosition::Top);
    if (bannerView) bannerView->LoadAd(CreateAdRequest());
}

// A destroyed ad is let go at once, so that nothing shows or destroys it again.
void AdsManager::DestroyBannerAd() {
    if (!bannerView) return;
    bannerView->Destroy();
    bannerView = nullptr;
}

void AdsManager::RequestAndLoadInterstitialAd() {
    DestroyInterstitialAd();
    ads::MobileAds& sdk = ads::Current();
    sdk.LoadInterstitialAd(InterstitialAdsKey, CreateAdRequest(),
                           HandOver<ads::InterstitialAd>(engine::Ref<AdsManager>(this), sdk.dispatcher()));
}

void AdsManager::ShowInterstitialAd() {
    if (!interstitialAd || !interstitialAd->CanShowAd()) return;
    interstitialAd->Show();
    Invoke("RequestAndLoadInterstitialAd", 1.0f);
}

void AdsManager::DestroyInterstitialAd() {
    if (!interstitialAd) return;
    interstitialAd->Destroy();
    interstitialAd = nullptr;
}

void AdsManager::RequestAndLoadRewardedAd() {
    ads::MobileAds& sdk = ads::Current();
    sdk.LoadRewardedAd(RewardedKey, CreateAdRequest(),
                       HandOver<ads::RewardedAd>(engine::Ref<AdsManager>(this), sdk.dispatcher()));
}

void AdsManager::ShowRewardedAd() {
    if (rewardedAd) rewardedAd->Show([](ads::Reward) {});
}

void AdsManager::RequestAndLoadRewardedInterstitialAd() {
    ads::MobileAds& sdk = ads::Current();
    sdk.LoadRewardedInterstitialAd(
        RewardedInterstitialKey(), CreateAdRequest(),
        HandOver<ads::RewardedInterstitialAd>(engine::Ref<AdsManager>(this), sdk.dispatcher()));
}

void AdsManager::ShowRewardedInterstitialAd() {
    if (rewardedInterstitialAd) rewardedInterstitialAd->Show([](ads::Reward) {});
}

void AdsManager::OpenAdInspector() {
    ads::Current().OpenAdInspector([](std::optional<ads::AdError>) {});
}

void AdsManager::Hold(std::shared_ptr<ads::InterstitialAd> ad) {
    AttachListeners(*ad);
    interstitialAd = std::move(ad);
}
void AdsManager::Hold(std::shared_ptr<ads::RewardedAd> ad) {
    AttachListeners(*ad);
    rewardedAd = std::move(ad);
}
void AdsManager::Hold(std::shared_ptr<ads::RewardedInterstitialAd> ad) {
    AttachListeners(*ad);
    rewardedInterstitialAd = std::move(ad);
}
