/*
 * Ads without threads or display: each call is written as a line of text to the SDK's calls list,
 * and its callbacks and events run before it returns, except that initialisation can be held back
 * until CompleteInitialization. Each ad made gets a record, shared between the ad and the SDK's
 * made_ list, where uses are counted and stay readable after the ad is released. Failures are set
 * per format beforehand and looked up when a banner is created or a full-screen ad is loaded. Ads
 * keep a plain reference to their ScriptedAds, which must outlive their use. The end of the file
 * holds the choice of the SDK in use.
 */
#include "ads/ScriptedAds.h"

#include <utility>

namespace ads {
namespace {

const char* PositionName(AdPosition p) {
    switch (p) {
        case AdPosition::Top:
            return "Top";
        case AdPosition::Bottom:
            return "Bottom";
        case AdPosition::TopLeft:
            return "TopLeft";
        case AdPosition::TopRight:
            return "TopRight";
        case AdPosition::BottomLeft:
            return "BottomLeft";
        case AdPosition::BottomRight:
            return "BottomRight";
        case AdPosition::Center:
            return "Center";
    }
    // Only a value outside the enumeration gets here.
    return "?";
}

// Counts what the holder asks of an ad, so that a test sees a use of a destroyed one.
struct Use {
    static void Note(ScriptedAdRecord& r) {
        if (r.destroyed()) ++r.calls_after_destroy;
    }
};

// Whether loads fail is fixed when CreateBannerView copies the failure in, so a later FailLoads
// affects new banners but not this one.
class ScriptedBanner final : public BannerView {
public:
    ScriptedBanner(ScriptedAds& sdk, std::string unit, AdSize size, AdPosition position,
                   std::shared_ptr<ScriptedAdRecord> record)
        : sdk_(sdk), unit_(std::move(unit)), size_(size), position_(position), record_(std::move(record)) {}
    const std::string& ad_unit_id() const override { return unit_; }
    AdSize size() const override { return size_; }
    AdPosition position() const override { return position_; }
    void LoadAd(const AdRequest& request) override {
        Use::Note(*record_);
        ++record_->loads;
        // Logged before the event is raised, so calls a listener makes in answer come later in the
        // list.
        sdk_.calls.push_back("BannerView.LoadAd " + unit_ + " " + KeywordsText(request));
        if (failure)
            OnBannerAdLoadFailed.Raise(*failure);
        else
            OnBannerAdLoaded.Raise();
    }
    void Destroy() override {
        // Noted before destroy_calls rises, so the check sees the record as it stood before this
        // call.
        Use::Note(*record_);
        ++record_->destroy_calls;
        sdk_.calls.push_back("BannerView.Destroy " + unit_);
    }
    std::optional<AdError> failure;

private:
    ScriptedAds& sdk_;
    std::string unit_;
    AdSize size_;
    AdPosition position_;
    std::shared_ptr<ScriptedAdRecord> record_;
};

// ShowArgs is empty for interstitials and one reward callback for the rewarded formats.
template <class Base, class... ShowArgs>
class ScriptedFullScreen final : public Base {
public:
    ScriptedFullScreen(ScriptedAds& sdk, std::string kind, std::string unit,
                       std::shared_ptr<ScriptedAdRecord> record)
        : sdk_(sdk), kind_(std::move(kind)), unit_(std::move(unit)), record_(std::move(record)) {}
    const std::string& ad_unit_id() const override { return unit_; }
    bool CanShowAd() const override {
        // Asking a destroyed ad counts as a use too. The method is const, but the record lies
        // behind a pointer and can still be changed.
        if (record_->destroyed()) ++record_->calls_after_destroy;
        return !record_->destroyed() && (record_->shows == 0 || sdk_.can_show_shown_ads);
    }
    // Plays the whole life of a showing before it returns: opened, impression, revenue, reward,
    // closed. It does not consult CanShowAd, so a caller that skips that check still gets every
    // event, and shows records the extra call.
    void Show(ShowArgs... on_reward) override {
        Use::Note(*record_);
        ++record_->shows;
        sdk_.calls.push_back(kind_ + ".Show " + unit_);
        this->OnAdFullScreenContentOpened.Raise();
        this->OnAdImpressionRecorded.Raise();
        // In millionths, so 1000 is 0.001 USD.
        this->OnAdPaid.Raise(AdValue{AdValue::Precision::Estimated, 1000, "USD"});
        if constexpr (sizeof...(ShowArgs) == 1) ((on_reward ? on_reward(Reward{"coins", 10}) : void()), ...);
        this->OnAdFullScreenContentClosed.Raise();
    }
    void Destroy() override {
        Use::Note(*record_);
        ++record_->destroy_calls;
        sdk_.calls.push_back(kind_ + ".Destroy " + unit_);
    }

private:
    ScriptedAds& sdk_;
    std::string kind_;
    std::string unit_;
    std::shared_ptr<ScriptedAdRecord> record_;
};

using ScriptedInterstitial = ScriptedFullScreen<InterstitialAd>;
using ScriptedRewarded = ScriptedFullScreen<RewardedAd, RewardedAd::RewardCallback>;
using ScriptedRewardedInterstitial =
    ScriptedFullScreen<RewardedInterstitialAd, RewardedInterstitialAd::RewardCallback>;

}  // namespace

// Keywords a and b give "[a, b]", and none give "[]", so a logged load always ends in brackets.
std::string KeywordsText(const AdRequest& request) {
    std::string s = "[";
    for (std::size_t i = 0; i < request.keywords.size(); ++i) {
        if (i) s += ", ";
        s += request.keywords[i];
    }
    return s + "]";
}

// The format's number is the index into failures_. The error is kept only when fail is true; false
// clears the entry, and loads succeed again.
void ScriptedAds::FailLoads(AdFormat format, bool fail, AdError error) {
    failures_[static_cast<int>(format)] = fail ? std::optional<AdError>(std::move(error)) : std::nullopt;
}

std::optional<AdError> ScriptedAds::FailureOf(AdFormat format) const {
    return failures_[static_cast<int>(format)];
}

// Searches from the newest entry back; null when none of that format was made. The record belongs
// to made_ and the ad, not to the caller.
const ScriptedAdRecord* ScriptedAds::LastOf(AdFormat format) const {
    for (auto it = made_.rbegin(); it != made_.rend(); ++it)
        if (it->format == format) return it->record.get();
    return nullptr;
}

std::shared_ptr<ScriptedAdRecord> ScriptedAds::Record(AdFormat format, const std::string& ad_unit_id) {
    auto record = std::make_shared<ScriptedAdRecord>();
    made_.push_back({format, ad_unit_id, record});
    return record;
}

void ScriptedAds::SetRequestConfiguration(const RequestConfiguration& configuration) {
    configuration_ = configuration;
    // The tag is logged as its number: True ends the line in 1, Unspecified in -1.
    calls.push_back("SetRequestConfiguration child-directed " +
                    std::to_string(static_cast<int>(configuration.tag_for_child_directed_treatment)));
}

void ScriptedAds::Initialize(std::function<void(InitializationStatus)> on_complete) {
    calls.push_back("Initialize");
    // Stored first, because CompleteInitialization takes the callback from here. A second
    // Initialize before completion replaces the first callback.
    pending_init_ = std::move(on_complete);
    if (complete_initialization_at_once) CompleteInitialization();
}

void ScriptedAds::CompleteInitialization() {
    if (!pending_init_) return;
    auto callback = std::move(pending_init_);
    // Cleared before the call, so a callback that calls Initialize again has its new one kept. The
    // explicit null is needed because a moved-from std::function is not guaranteed to be empty.
    pending_init_ = nullptr;
    callback(InitializationStatus{{{"scripted", true}}});
}

std::shared_ptr<BannerView> ScriptedAds::CreateBannerView(const std::string& ad_unit_id, AdSize size,
                                                          AdPosition position) {
    // A standard banner at the top is logged as "CreateBannerView", the unit, then "320x50 Top".
    calls.push_back("CreateBannerView " + ad_unit_id + " " + std::to_string(size.width) + "x" +
                    std::to_string(size.height) + " " + PositionName(position));
    auto banner = std::make_shared<ScriptedBanner>(*this, ad_unit_id, size, position,
                                                   Record(AdFormat::Banner, ad_unit_id));
    // A banner is recorded even when its loads are set to fail, unlike the full-screen formats.
    banner->failure = FailureOf(AdFormat::Banner);
    return banner;
}

namespace {
// kind names the ad in the log: "RewardedAd" gives "LoadRewardedAd" here and "RewardedAd.Show"
// later from the ad itself. The call is logged even when there is no callback to answer.
template <class Ad, class Concrete>
void ScriptedLoad(ScriptedAds& sdk, std::optional<AdError> failure, std::shared_ptr<ScriptedAdRecord> record,
                  const char* kind, const std::string& unit, const AdRequest& request,
                  LoadCallback<Ad> on_load) {
    sdk.calls.push_back(std::string("Load") + kind + " " + unit + " " + KeywordsText(request));
    if (!on_load) return;
    if (failure) {
        on_load(nullptr, failure);
        return;
    }
    on_load(std::make_shared<Concrete>(sdk, kind, unit, std::move(record)), std::nullopt);
}
}  // namespace

void ScriptedAds::LoadInterstitialAd(const std::string& ad_unit_id, const AdRequest& request,
                                     LoadCallback<InterstitialAd> on_load) {
    const auto failure = FailureOf(AdFormat::Interstitial);
    // A failing load makes no record, so LastOf still finds the last ad that loaded.
    ScriptedLoad<InterstitialAd, ScriptedInterstitial>(
        *this, failure, failure ? nullptr : Record(AdFormat::Interstitial, ad_unit_id), "InterstitialAd",
        ad_unit_id, request, std::move(on_load));
}

void ScriptedAds::LoadRewardedAd(const std::string& ad_unit_id, const AdRequest& request,
                                 LoadCallback<RewardedAd> on_load) {
    const auto failure = FailureOf(AdFormat::Rewarded);
    ScriptedLoad<RewardedAd, ScriptedRewarded>(*this, failure,
                                               failure ? nullptr : Record(AdFormat::Rewarded, ad_unit_id),
                                               "RewardedAd", ad_unit_id, request, std::move(on_load));
}

void ScriptedAds::LoadRewardedInterstitialAd(const std::string& ad_unit_id, const AdRequest& request,
                                             LoadCallback<RewardedInterstitialAd> on_load) {
    const auto failure = FailureOf(AdFormat::RewardedInterstitial);
    ScriptedLoad<RewardedInterstitialAd, ScriptedRewardedInterstitial>(
        *this, failure, failure ? nullptr : Record(AdFormat::RewardedInterstitial, ad_unit_id),
        "RewardedInterstitialAd", ad_unit_id, request, std::move(on_load));
}

void ScriptedAds::OpenAdInspector(std::function<void(std::optional<AdError>)> on_closed) {
    calls.push_back("OpenAdInspector");
    if (on_closed) on_closed(std::nullopt);
}

namespace {
// A plain pointer without a lock, null while the fallback is in use.
MobileAds* current = nullptr;
}

MobileAds& Current() {
    // Built at the first call, even if another SDK is set by then, and kept for the whole process,
    // so its log and settings carry over between users.
    static ScriptedAds fallback;
    return current ? *current : fallback;
}

// Passing the returned pointer back in later restores the earlier choice, the default included,
// since that is null.
MobileAds* SetCurrent(MobileAds* sdk) {
    MobileAds* before = current;
    current = sdk;
    return before;
}

}  // namespace ads
