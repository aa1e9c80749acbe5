#pragma once
// The desktop ads SDK: it answers from a worker thread of its own, as a real SDK may, and shows its
// ads as placeholder UI panels in the running scene ("Banner ad" at its position; "Interstitial ad",
// "Rewarded ad" and the ad inspector over the whole screen with a Close button), which the window
// draws as it draws any UI. Loads succeed, except for an empty ad unit identifier.
//
// Threads: operations are called on the main thread; initialisation and load callbacks, banner
// loads and the full-screen and revenue events come from the worker; the panels are made and removed
// on the main thread only, through the dispatcher. Flush() lets a test wait for the worker without
// sleeping.
#include <memory>
#include <thread>

#include "ads/MobileAds.h"

namespace ads {

class DesktopAds : public MobileAds {
public:
    struct Options {
        /// The worker runs what it was given only inside Flush() (tests choose when callbacks come);
        /// otherwise at once.
        bool deliver_on_flush = false;
    };
    DesktopAds();
    explicit DesktopAds(Options options);
    /// Stops the worker: work it has not started is dropped, and the callbacks in it never come.
    ~DesktopAds() override;
    DesktopAds(const DesktopAds&) = delete;
    DesktopAds& operator=(const DesktopAds&) = delete;

    /// Main thread. Returns once the worker has run everything given to it before this call (its
    /// callbacks have returned and what they posted is in the dispatcher), without sleeping.
    void Flush();
    /// The worker's thread (callbacks come on it).
    std::thread::id worker_thread() const;

    void SetRequestConfiguration(const RequestConfiguration& configuration) override;
    void Initialize(std::function<void(InitializationStatus)> on_complete) override;
    std::shared_ptr<BannerView> CreateBannerView(const std::string& ad_unit_id, AdSize size,
                                                 AdPosition position) override;
    void LoadInterstitialAd(const std::string& ad_unit_id, const AdRequest& request,
                            LoadCallback<InterstitialAd> on_load) override;
    void LoadRewardedAd(const std::string& ad_unit_id, const AdRequest& request,
                        LoadCallback<RewardedAd> on_load) override;
    void LoadRewardedInterstitialAd(const std::string& ad_unit_id, const AdRequest& request,
                                    LoadCallback<RewardedInterstitialAd> on_load) override;
    void OpenAdInspector(std::function<void(std::optional<AdError>)> on_closed) override;

    /// The worker and the way to the dispatcher, shared with the ads it made (DesktopAds.cpp).
    class Core;

private:
    std::shared_ptr<Core> core_;
};

}  // namespace ads
