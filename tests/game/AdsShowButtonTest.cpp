// ShowAds: a click on its button shows the live manager's interstitial; with no live manager, or
// nothing loaded, the click does nothing. Clicks go through the event system as the player's do.
#include <gtest/gtest.h>

#include <memory>

#include "ads/DesktopAds.h"
#include "ads/ScriptedAds.h"
#include "engine/scene/Runtime.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/AdsManager.h"
#include "game/ShowAds.h"
#include "tests/game/AdsKit.h"

namespace {

// A button of 200 × 80 in the middle of the screen, with ShowAds on it.
ShowAds& MakeShowAdsButton(adskit::AdsScene& kit) {
    engine::SceneObject& canvas = kit.scene().CreateObject("Canvas");
    canvas.AddComponent<engine::RectTransform>();
    canvas.AddComponent<engine::Canvas>().SetReferenceResolution({1280, 720});
    engine::SceneObject& b = kit.scene().CreateObject("ShowAdsButton", &canvas);
    b.AddComponent<engine::RectTransform>().SetSizeDelta({200, 80});
    b.AddComponent<engine::Image>();
    b.AddComponent<engine::Button>();
    return b.AddComponent<ShowAds>();
}

void ClickTheButton(adskit::AdsScene& kit) {
    kit.run.Click(0, {640, 360});
    kit.run.Step();
}

TEST(AdsShowButton, AClickShowsTheLiveManagersInterstitial) {
    ads::ScriptedAds sdk;
    adskit::AdsScene kit(sdk);
    AdsManager& m = kit.MakeManager();
    ShowAds& show = MakeShowAdsButton(kit);
    kit.run.Step();
    EXPECT_EQ(show.ShowButton.get(), show.object().GetComponent<engine::Button>());
    const ads::ScriptedAdRecord* inter = sdk.LastOf(ads::AdFormat::Interstitial);
    ASSERT_TRUE(inter);
    ClickTheButton(kit);
    EXPECT_EQ(inter->shows, 1);
    EXPECT_TRUE(m.IsInvoking("RequestAndLoadInterstitialAd"));
}

TEST(AdsShowButton, AClickWithNothingLoadedDoesNothingAndLoadsNothing) {
    ads::ScriptedAds sdk;
    sdk.FailLoads(ads::AdFormat::Interstitial);
    adskit::AdsScene kit(sdk);
    AdsManager& m = kit.MakeManager();
    MakeShowAdsButton(kit);
    kit.run.Step();
    const auto calls = sdk.calls;
    ClickTheButton(kit);
    kit.run.StepFrames(100);
    EXPECT_EQ(sdk.calls, calls);
    EXPECT_FALSE(m.IsInvoking("RequestAndLoadInterstitialAd"));
}

// On the desktop SDK too (under ThreadSanitizer): the manager of an earlier scene is gone, its
// callbacks land after it, and the click reaches none.
TEST(AdsShowButton, AClickWithNoLiveManagerDoesNothing) {
    ads::DesktopAds sdk(ads::DesktopAds::Options{.deliver_on_flush = true});
    adskit::AdsScene kit(sdk);
    AdsManager& gone = kit.MakeManager();
    MakeShowAdsButton(kit);
    kit.run.Step();
    engine::Destroy(&gone.object());
    kit.run.Step();
    sdk.Flush();
    ASSERT_EQ(AdsManager::instance.get(), nullptr);
    ClickTheButton(kit);
    sdk.dispatcher().Drain();
    kit.run.Step();
    sdk.Flush();
    EXPECT_EQ(kit.Root("Interstitial ad"), nullptr);

    // And with no manager ever made.
    ads::ScriptedAds scripted;
    adskit::AdsScene other(scripted);
    MakeShowAdsButton(other);
    other.run.Step();
    ClickTheButton(other);
    EXPECT_TRUE(scripted.calls.empty());
}

}  // namespace
