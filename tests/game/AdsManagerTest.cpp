// AdsManager on the scripted SDK (synchronous, loads failing on demand): what it asks of the SDK, in
// which order and with which arguments, and what it holds afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/ScriptedAds.h"
#include "engine/core/Log.h"
#include "engine/scene/Runtime.h"
#include "game/AdsManager.h"
#include "tests/game/AdsKit.h"

namespace {

using ads::AdFormat;
using Calls = std::vector<std::string>;

// Drives an AdsManager through headless frames and judges it from two sides: the SDK's ordered
// call list with its per-ad records, and the ad handles the manager holds. A test makes the
// manager, steps a frame so that the start-up calls go out and their answers are drained, then
// calls its public methods directly. What the SDK should refuse or withhold at start-up has to be
// set before that first step. At 1/64 s a frame, 64 frames make up the one second after which a
// shown interstitial is replaced.
class AdsManagerTest : public ::testing::Test {
protected:
    // Declared before kit_, which makes it current on construction and clears that on destruction.
    // Members are destroyed in reverse order, so the SDK is still there when the kit lets go of
    // it.
    ads::ScriptedAds sdk_;
    adskit::AdsScene kit_{sdk_};
};

TEST_F(AdsManagerTest, StartsTheSdkLoadsAnInterstitialAndRequestsATopBannerOnceReady) {
    AdsManager& m = kit_.MakeManager();
    // The instance is set while the component is being added, before any frame. MakeManager writes
    // the unit keys after that, so the SDK calls have to wait for the first Step to carry them.
    EXPECT_EQ(AdsManager::instance.get(), &m);
    std::vector<std::size_t> calls_when_logged;
    // Storing the length of the call list places the log line among the SDK calls. The sink writes
    // into a local vector, so it must be removed before the test returns.
    const int sink = engine::Log::AddSink([&](engine::LogLevel, std::string_view text) {
        if (text == "Initialization complete.") calls_when_logged.push_back(sdk_.calls.size());
    });
    kit_.run.Step();
    engine::Log::RemoveSink(sink);
    const Calls expected = {"SetRequestConfiguration child-directed -1", "Initialize",
                            "LoadInterstitialAd inter-unit [yarnwick-game]",
                            "CreateBannerView banner-unit 320x50 Top",
                            "BannerView.LoadAd banner-unit [yarnwick-game]"};
    EXPECT_EQ(sdk_.calls, expected);
    EXPECT_EQ(sdk_.configuration().tag_for_child_directed_treatment,
              ads::TagForChildDirectedTreatment::Unspecified);
    // Logged once, after the start-up calls and just before the banner.
    EXPECT_EQ(calls_when_logged, std::vector<std::size_t>{3});
    // ASSERT rather than EXPECT, because the lines below dereference the handle.
    ASSERT_TRUE(m.bannerView);
    ASSERT_TRUE(m.interstitialAd);
    EXPECT_EQ(m.interstitialAd->ad_unit_id(), "inter-unit");
    // The listeners of its full-screen and revenue events are attached.
    EXPECT_EQ(m.interstitialAd->OnAdPaid.listener_count(), 1u);
    EXPECT_EQ(m.interstitialAd->OnAdFullScreenContentClosed.listener_count(), 1u);
    EXPECT_EQ(m.interstitialAd->OnAdFullScreenContentFailed.listener_count(), 1u);
    kit_.run.StepFrames(10);
    EXPECT_EQ(sdk_.calls.size(), expected.size());  // the banner is requested once
}

TEST_F(AdsManagerTest, AShownInterstitialIsReplacedOneSecondLaterTheOldOneDestroyedFirst) {
    AdsManager& m = kit_.MakeManager();
    kit_.run.Step();
    // The record stays readable after the manager has let go of the ad, so its show and destroy
    // counts can be checked across the replacement.
    const ads::ScriptedAdRecord* first = sdk_.LastOf(AdFormat::Interstitial);
    auto shown = m.interstitialAd;
    m.ShowInterstitialAd();
    EXPECT_EQ(first->shows, 1);
    EXPECT_TRUE(m.IsInvoking("RequestAndLoadInterstitialAd"));
    m.ShowInterstitialAd();  // the SDK says a shown ad cannot be shown again
    EXPECT_EQ(first->shows, 1);
    kit_.run.StepFrames(63);  // 63/64 s
    EXPECT_EQ(first->destroy_calls, 0);
    EXPECT_EQ(m.interstitialAd, shown);
    // 63 + 2 = 65 frames, about 1.016 s since the show, against 64 frames for the full second.
    kit_.run.StepFrames(2);  // past 1 s: destroyed, a new one loaded and held at the next drain
    EXPECT_EQ(first->destroy_calls, 1);
    EXPECT_EQ(first->calls_after_destroy, 0);
    ASSERT_TRUE(m.interstitialAd);
    EXPECT_NE(m.interstitialAd, shown);
    EXPECT_NE(sdk_.LastOf(AdFormat::Interstitial), first);
    EXPECT_TRUE(m.interstitialAd->CanShowAd());
}

TEST_F(AdsManagerTest, AFailedLoadIsNotRetriedAndShowRequestsThenDoNothing) {
    sdk_.FailLoads(AdFormat::Interstitial);
    sdk_.FailLoads(AdFormat::Rewarded);
    AdsManager& m = kit_.MakeManager();
    // 200 frames are 3.125 s, over three times the delay used after a show, so a retry on that
    // delay would have added a load to the count below.
    kit_.run.StepFrames(200);
    EXPECT_FALSE(m.interstitialAd);
    m.RequestAndLoadRewardedAd();
    kit_.run.StepFrames(10);
    EXPECT_FALSE(m.rewardedAd);
    m.ShowInterstitialAd();
    m.ShowRewardedAd();
    EXPECT_FALSE(m.IsInvoking("RequestAndLoadInterstitialAd"));
    kit_.run.StepFrames(130);
    int loads = 0;
    // The prefix picks out LoadInterstitialAd and LoadRewardedAd, one failed attempt each, which
    // gives 2. The banner's entry starts with "BannerView." and is not counted.
    for (const auto& c : sdk_.calls)
        loads += c.starts_with("Load") ? 1 : 0;
    EXPECT_EQ(loads, 2);
    // Something calling the load again succeeds once the SDK does.
    sdk_.FailLoads(AdFormat::Interstitial, false);
    m.RequestAndLoadInterstitialAd();
    kit_.run.Step();
    EXPECT_TRUE(m.interstitialAd);
}

TEST_F(AdsManagerTest, ShowRequestsWithNothingHeldDoNothingAndLoadNothing) {
    AdsManager& m = kit_.MakeManager();
    // Early enough although the manager exists, since Initialize is not called until the first
    // Step. With no answer to it no banner is requested, so a change in the call count could come
    // only from the show requests.
    sdk_.complete_initialization_at_once = false;
    sdk_.FailLoads(AdFormat::Interstitial);
    kit_.run.Step();
    const std::size_t before = sdk_.calls.size();
    m.ShowInterstitialAd();
    m.ShowRewardedAd();
    m.ShowRewardedInterstitialAd();
    kit_.run.StepFrames(100);
    EXPECT_EQ(sdk_.calls.size(), before);
    EXPECT_FALSE(m.IsInvoking("RequestAndLoadInterstitialAd"));
}

TEST_F(AdsManagerTest, ADestroyedAdIsNeverUsedOrDestroyedAgain) {
    AdsManager& m = kit_.MakeManager();
    kit_.run.Step();
    const ads::ScriptedAdRecord* banner = sdk_.LastOf(AdFormat::Banner);
    const ads::ScriptedAdRecord* inter = sdk_.LastOf(AdFormat::Interstitial);
    m.DestroyBannerAd();
    m.DestroyBannerAd();
    m.RequestBannerAd();  // destroys the current banner if there is one: there is none
    // The show request sits between two destroys: it must find nothing to show, and the second
    // destroy must not reach the SDK's ad again.
    m.DestroyInterstitialAd();
    m.ShowInterstitialAd();
    m.DestroyInterstitialAd();
    m.RequestAndLoadInterstitialAd();
    kit_.run.Step();
    // Both old ads must have been destroyed exactly once, with no call of any kind reaching them
    // afterwards.
    for (const ads::ScriptedAdRecord* r : {banner, inter}) {
        EXPECT_EQ(r->destroy_calls, 1);
        EXPECT_EQ(r->calls_after_destroy, 0);
    }
    EXPECT_EQ(inter->shows, 0);
    EXPECT_NE(sdk_.LastOf(AdFormat::Banner), banner);
    EXPECT_TRUE(m.bannerView);
    EXPECT_TRUE(m.interstitialAd);
}

TEST_F(AdsManagerTest, RewardedFormatsLoadOnRequestAndAShownAdStaysHeld) {
    AdsManager& m = kit_.MakeManager();
    kit_.run.Step();
    EXPECT_FALSE(m.rewardedAd);
    EXPECT_FALSE(m.rewardedInterstitialAd);
    m.RequestAndLoadRewardedAd();
    m.RequestAndLoadRewardedInterstitialAd();
    kit_.run.Step();
    ASSERT_TRUE(m.rewardedAd);
    ASSERT_TRUE(m.rewardedInterstitialAd);
    EXPECT_EQ(m.rewardedAd->ad_unit_id(), "rewarded-unit");
    // The scene has no AdsSettings here, so the unit falls back to the built-in key.
    EXPECT_EQ(m.rewardedInterstitialAd->ad_unit_id(), AdsSettings::kDefaultRewardedInterstitialKey);
    EXPECT_EQ(m.rewardedAd->OnAdPaid.listener_count(), 1u);
    const ads::ScriptedAdRecord* rewarded = sdk_.LastOf(AdFormat::Rewarded);
    const ads::ScriptedAdRecord* ri = sdk_.LastOf(AdFormat::RewardedInterstitial);
    m.ShowRewardedAd();
    m.ShowRewardedAd();  // not asked whether it can: the same ad again
    m.ShowRewardedInterstitialAd();
    EXPECT_EQ(rewarded->shows, 2);
    EXPECT_EQ(ri->shows, 1);
    // 100 frames are about 1.56 s, enough for a delayed reload like the interstitial's to show up
    // in the destroy count below.
    kit_.run.StepFrames(100);
    // Loading again replaces the held ad without destroying it.
    m.RequestAndLoadRewardedAd();
    kit_.run.Step();
    EXPECT_EQ(rewarded->destroy_calls, 0);
    EXPECT_NE(sdk_.LastOf(AdFormat::Rewarded), rewarded);
}

TEST_F(AdsManagerTest, AdsSettingsInTheSceneOverrideTheBuiltInUnitAndKeyword) {
    auto& settings = kit_.scene().CreateObject("AdsSettings").AddComponent<AdsSettings>();
    settings.RewardedInterstitialKey = "ri-unit";
    settings.RequestKeyword = "lighthouse";
    // The settings object is already in the scene when the manager first asks for ads.
    AdsManager& m = kit_.MakeManager();
    kit_.run.Step();
    m.RequestAndLoadRewardedInterstitialAd();
    // The request is recorded as soon as it is made, so no frame is needed before looking at the
    // list.
    EXPECT_EQ(sdk_.calls.back(), "LoadRewardedInterstitialAd ri-unit [lighthouse]");
    EXPECT_EQ(m.CreateAdRequest().keywords, std::vector<std::string>{"lighthouse"});
}

TEST_F(AdsManagerTest, TheInspectorIsOpenedAndDenemeDoesNothing) {
    AdsManager& m = kit_.MakeManager();
    kit_.run.Step();
    const std::size_t before = sdk_.calls.size();
    m.Deneme();
    EXPECT_EQ(sdk_.calls.size(), before);
    m.OpenAdInspector();
    EXPECT_EQ(sdk_.calls.back(), "OpenAdInspector");
}

TEST_F(AdsManagerTest, ALaterManagerReplacesTheInstanceAndNoneIsLiveOnceItIsDestroyed) {
    kit_.MakeManager("First");
    AdsManager& second = kit_.MakeManager("Second");
    EXPECT_EQ(AdsManager::instance.get(), &second);
    engine::Destroy(&second.object());
    kit_.run.Step();
    // "First" is still in the scene, but the instance is not handed back to it: it stays null.
    EXPECT_EQ(AdsManager::instance.get(), nullptr);
}

}  // namespace
