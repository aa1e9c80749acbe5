#pragma once
// The mobile ads SDK as the game sees it: a platform interface. An implementation may call every
// callback given here, and raise every ad event, on a thread of its own; what must happen on the main
// thread goes through its dispatcher (MainThreadDispatcher.h). Ads are shared: the SDK may keep one
// alive while a callback is under way, so a caller's Destroy() is what ends an ad, not its release.
//
// Two implementations: ScriptedAds (synchronous, loads fail on demand; tests and headless runs) and
// DesktopAds (callbacks from a worker thread, ads shown as placeholder UI panels; the window).
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ads/AdEvent.h"
#include "ads/AdsTypes.h"
#include "ads/MainThreadDispatcher.h"

namespace ads {

/// A banner view: made at a size and position, then loaded with a request.
class BannerView {
public:
    virtual ~BannerView() = default;
    virtual const std::string& ad_unit_id() const = 0;
    virtual AdSize size() const = 0;
    virtual AdPosition position() const = 0;
    virtual void LoadAd(const AdRequest& request) = 0;
    /// Ends the banner: it is taken off the screen and loads no more. Calling it again is an error of
    /// the caller's (an SDK may fail on it).
    virtual void Destroy() = 0;

    AdEvent<> OnBannerAdLoaded;
    AdEvent<AdError> OnBannerAdLoadFailed;
    AdEvent<AdValue> OnAdPaid;
};

/// What every full-screen format raises.
class FullScreenAd {
public:
    virtual ~FullScreenAd() = default;
    virtual const std::string& ad_unit_id() const = 0;
    virtual void Destroy() = 0;

    AdEvent<> OnAdFullScreenContentOpened;
    AdEvent<> OnAdFullScreenContentClosed;
    AdEvent<AdError> OnAdFullScreenContentFailed;
    AdEvent<> OnAdImpressionRecorded;
    AdEvent<> OnAdClicked;
    AdEvent<AdValue> OnAdPaid;
};

class InterstitialAd : public FullScreenAd {
public:
    virtual bool CanShowAd() const = 0;
    virtual void Show() = 0;
};

/// Rewarded and rewarded interstitial ads are shown with a callback that receives the reward.
class RewardedAd : public FullScreenAd {
public:
    using RewardCallback = std::function<void(Reward)>;
    virtual bool CanShowAd() const = 0;
    virtual void Show(RewardCallback on_reward) = 0;
};

class RewardedInterstitialAd : public FullScreenAd {
public:
    using RewardCallback = std::function<void(Reward)>;
    virtual bool CanShowAd() const = 0;
    virtual void Show(RewardCallback on_reward) = 0;
};

/// A load's answer: an ad, or an error (an SDK may also give neither, which counts as a failure).
template <class Ad>
using LoadCallback = std::function<void(std::shared_ptr<Ad> ad, std::optional<AdError> error)>;

/// The SDK. Every operation is called on the main thread; callbacks may come on any thread.
class MobileAds {
public:
    virtual ~MobileAds() = default;

    virtual void SetRequestConfiguration(const RequestConfiguration& configuration) = 0;
    virtual void Initialize(std::function<void(InitializationStatus)> on_complete) = 0;
    virtual std::shared_ptr<BannerView> CreateBannerView(const std::string& ad_unit_id, AdSize size,
                                                         AdPosition position) = 0;
    virtual void LoadInterstitialAd(const std::string& ad_unit_id, const AdRequest& request,
                                    LoadCallback<InterstitialAd> on_load) = 0;
    virtual void LoadRewardedAd(const std::string& ad_unit_id, const AdRequest& request,
                                LoadCallback<RewardedAd> on_load) = 0;
    virtual void LoadRewardedInterstitialAd(const std::string& ad_unit_id, const AdRequest& request,
                                            LoadCallback<RewardedInterstitialAd> on_load) = 0;
    /// Opens the SDK's ad inspector; `on_closed` gets an error when it could not open.
    virtual void OpenAdInspector(std::function<void(std::optional<AdError>)> on_closed) = 0;

    MainThreadDispatcher& dispatcher() { return dispatcher_; }

private:
    MainThreadDispatcher dispatcher_;
};

/// The SDK in use: the one set with SetCurrent, else a process-wide ScriptedAds.
MobileAds& Current();
/// Main thread. Makes `sdk` the one in use (nullptr: back to the process-wide ScriptedAds); the caller
/// keeps it alive while it is set. Returns the one set before (nullptr for the default).
MobileAds* SetCurrent(MobileAds* sdk);

}  // namespace ads
