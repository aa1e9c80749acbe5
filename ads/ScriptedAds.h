#pragma once
// The scripted ads SDK: synchronous (every callback runs inside the call that asked for it, on the
// calling thread), loads that fail on demand, and a record of every call with its arguments. Tests
// and headless runs use it; it shows nothing.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ads/MobileAds.h"

namespace ads {

enum class AdFormat { Banner, Interstitial, Rewarded, RewardedInterstitial };

/// What a scripted ad was asked to do.
struct ScriptedAdRecord {
    int shows = 0;
    int destroy_calls = 0;
    /// Show, load or destroy calls that came after the first Destroy (a real SDK may fail on them).
    int calls_after_destroy = 0;
    int loads = 0;  // banners only
    bool destroyed() const { return destroy_calls > 0; }
};

class ScriptedAds : public MobileAds {
public:
    /// Every call, one line each, e.g. "LoadInterstitialAd unit-1 [kw]" (see ScriptedAds.cpp).
    std::vector<std::string> calls;
    /// False: Initialize keeps its callback until CompleteInitialization().
    bool complete_initialization_at_once = true;
    /// False: a shown full-screen ad says it cannot be shown again (as an SDK's ad is shown once).
    bool can_show_shown_ads = false;

    /// Loads of `format` fail with `error` from now on (or succeed again with fail = false). A
    /// failing banner raises OnBannerAdLoadFailed.
    void FailLoads(AdFormat format, bool fail = true, AdError error = {3, "No fill."});
    /// Runs the kept initialisation callback, if any.
    void CompleteInitialization();

    const RequestConfiguration& configuration() const { return configuration_; }
    /// Every ad made, in order, with its record.
    struct Made {
        AdFormat format;
        std::string ad_unit_id;
        std::shared_ptr<ScriptedAdRecord> record;
    };
    const std::vector<Made>& made() const { return made_; }
    /// The record of the last ad made of `format`, or nullptr.
    const ScriptedAdRecord* LastOf(AdFormat format) const;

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

private:
    std::optional<AdError> FailureOf(AdFormat format) const;
    std::shared_ptr<ScriptedAdRecord> Record(AdFormat format, const std::string& ad_unit_id);

    RequestConfiguration configuration_;
    std::function<void(InitializationStatus)> pending_init_;
    std::optional<AdError> failures_[4];
    std::vector<Made> made_;
};

/// "[a, b]": a request's keywords as the call record writes them.
std::string KeywordsText(const AdRequest& request);

}  // namespace ads
