// The desktop ads SDK: callbacks and ad events come from its worker thread, Flush() waits for them
// without sleeping, and its ads show as UI panels made on the main thread through the dispatcher.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "ads/DesktopAds.h"
#include "engine/input/Input.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiTypes.h"

namespace {

// Where and how often a callback ran, written from any thread.
struct Calls {
    // Held by both Note and Get, because the worker thread appends while the test thread reads.
    std::mutex mutex;
    std::vector<std::thread::id> threads;
    void Note() {
        const std::lock_guard lock(mutex);
        threads.push_back(std::this_thread::get_id());
    }
    // Hands back a copy made under the lock, so a test can count and index the ids while the
    // worker may still be adding more.
    std::vector<std::thread::id> Get() {
        const std::lock_guard lock(mutex);
        return threads;
    }
};

class AdsDesktop : public ::testing::Test {
protected:
    AdsDesktop() {
        engine::RegisterUiTypes();
        // The event system and the input are reached through static calls, so their state outlives
        // one test. The constructor runs anew for each test and sets both before the scene is
        // built.
        engine::EventSystem::Reset();
        // The layout checks rest on this size: the top edge is at 720 and the horizontal centre at
        // 1280 / 2 = 640.
        engine::Input::SetScreenSize(1280, 720);
        runtime_.SetScene(std::make_unique<engine::Scene>("Ads"));
        runtime_.scene()->CreateObject("EventSystem").AddComponent<engine::EventSystem>();
    }
    // The frame loop, with the dispatcher drained first as the game's drain point does.
    void Frame() {
        // Draining first means a panel made by a posted task is already in the scene when the
        // frame below runs, so one call both makes it and lays it out.
        sdk_.dispatcher().Drain();
        runtime_.Frame(1.0f / 64);
    }
    // Looks at the scene's root objects only and gives null when none has the name. The pointer is
    // borrowed from the scene, so look the panel up again after a frame that may have removed it.
    engine::SceneObject* Panel(const std::string& name) {
        for (const auto& r : runtime_.scene()->roots())
            if (r->name() == name) return r.get();
        return nullptr;
    }
    std::shared_ptr<ads::InterstitialAd> LoadInterstitial(const std::string& unit) {
        std::shared_ptr<ads::InterstitialAd> got;
        // The callback writes to a local by reference, so it has to run before this method
        // returns; the Flush below sees to that. A failed load leaves the result null.
        sdk_.LoadInterstitialAd(unit, {},
                                [&](std::shared_ptr<ads::InterstitialAd> ad, std::optional<ads::AdError>) {
                                    got = std::move(ad);
                                });
        sdk_.Flush();  // the callback has returned: what it wrote is visible here
        return got;
    }

    // Declared before the SDK, so it is destroyed after it: the scene is still there while the SDK
    // shuts down.
    engine::Runtime runtime_;
    ads::DesktopAds sdk_{ads::DesktopAds::Options{.deliver_on_flush = true}};
};

TEST_F(AdsDesktop, InitialisationAndLoadsAnswerOnTheWorkerOnlyWhenFlushed) {
    Calls init;
    Calls load;
    // Atomic because the worker writes it and the test thread reads it.
    std::atomic<bool> got_ad = false;
    sdk_.Initialize([&](ads::InitializationStatus s) {
        init.Note();
        EXPECT_FALSE(s.adapters.empty());
    });
    sdk_.LoadInterstitialAd("unit-1", {},
                            [&](std::shared_ptr<ads::InterstitialAd> ad, std::optional<ads::AdError> e) {
                                load.Note();
                                got_ad = ad && !e && ad->ad_unit_id() == "unit-1";
                            });
    // A frame drains the dispatcher, yet neither callback has run after it: with deliver_on_flush
    // they wait for Flush, not for the frame loop.
    Frame();
    EXPECT_TRUE(init.Get().empty());
    EXPECT_TRUE(load.Get().empty());
    sdk_.Flush();
    ASSERT_EQ(init.Get().size(), 1u);
    ASSERT_EQ(load.Get().size(), 1u);
    EXPECT_EQ(init.Get()[0], sdk_.worker_thread());
    EXPECT_EQ(load.Get()[0], sdk_.worker_thread());
    EXPECT_NE(sdk_.worker_thread(), std::this_thread::get_id());
    EXPECT_TRUE(got_ad);
}

TEST_F(AdsDesktop, AnEmptyAdUnitFailsToLoad) {
    std::optional<ads::AdError> error;
    // Starts as true, so the check below also fails if the callback never runs.
    bool had_ad = true;
    sdk_.LoadRewardedAd("", {}, [&](std::shared_ptr<ads::RewardedAd> ad, std::optional<ads::AdError> e) {
        had_ad = ad != nullptr;
        error = e;
    });
    sdk_.Flush();
    EXPECT_FALSE(had_ad);
    // Stops the test here when there is no error, since the next line dereferences it.
    ASSERT_TRUE(error);
    EXPECT_NE(error->message.find("empty"), std::string::npos);
}

TEST_F(AdsDesktop, ABannerShowsAfterTheDrainThatFollowsItsLoadAndGoesWhenDestroyed) {
    auto banner = sdk_.CreateBannerView("banner-unit", ads::AdSize::Banner(), ads::AdPosition::Top);
    Calls loaded;
    // Added before LoadAd, so the handler is in place whenever the load finishes.
    banner->OnBannerAdLoaded.Add([&] { loaded.Note(); });
    banner->LoadAd({});
    sdk_.Flush();
    ASSERT_EQ(loaded.Get().size(), 1u);
    EXPECT_EQ(loaded.Get()[0], sdk_.worker_thread());
    EXPECT_EQ(Panel("Banner ad"), nullptr);  // made on the main thread, at the next drain
    Frame();
    engine::SceneObject* panel = Panel("Banner ad");
    ASSERT_NE(panel, nullptr);
    // At the top of the screen, centred, with its label.
    const engine::Rect r = panel->Find("Frame")->GetComponent<engine::RectTransform>()->screen_rect();
    // Screen y grows upwards, so the top edge of the frame is y + height, which must meet the
    // screen's 720.
    EXPECT_FLOAT_EQ(r.y + r.height, 720.0f);
    EXPECT_FLOAT_EQ(r.x + r.width / 2, 640.0f);
    EXPECT_EQ(panel->Find("Frame/Title")->GetComponent<engine::Text>()->text(), "Banner ad");

    banner->Destroy();
    // The panel is looked for only after another frame, which gives the main thread a drain in
    // which to remove it.
    Frame();
    EXPECT_EQ(Panel("Banner ad"), nullptr);
}

TEST_F(AdsDesktop, ABannerDestroyedBeforeItsLoadIsDrainedNeverShows) {
    auto banner = sdk_.CreateBannerView("banner-unit", ads::AdSize::Banner(), ads::AdPosition::Bottom);
    banner->LoadAd({});
    sdk_.Flush();
    // Falls between the delivered load and the first drain after it, so whatever the load left for
    // the main thread runs when the banner is already gone.
    banner->Destroy();
    Frame();
    // Work posted during a drain waits for the next one, so a second frame would bring out a panel
    // that was only put off.
    Frame();
    EXPECT_EQ(Panel("Banner ad"), nullptr);
}

TEST_F(AdsDesktop, AnInterstitialShowsOnceAsAPanelThatItsCloseButtonCloses) {
    auto ad = LoadInterstitial("inter-unit");
    ASSERT_TRUE(ad);
    Calls opened, paid, closed, failed;
    ad->OnAdFullScreenContentOpened.Add([&] { opened.Note(); });
    ad->OnAdPaid.Add([&](ads::AdValue) { paid.Note(); });
    ad->OnAdFullScreenContentClosed.Add([&] { closed.Note(); });
    ad->OnAdFullScreenContentFailed.Add([&](ads::AdError) { failed.Note(); });
    ASSERT_TRUE(ad->CanShowAd());
    ad->Show();
    // No frame or flush has run since Show, so the ad must count as used from the call itself.
    EXPECT_FALSE(ad->CanShowAd());
    Frame();  // laid out
    engine::SceneObject* panel = Panel("Interstitial ad");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->Find("Backdrop/Title")->GetComponent<engine::Text>()->text(), "Interstitial ad");
    sdk_.Flush();
    ASSERT_EQ(opened.Get().size(), 1u);
    EXPECT_EQ(opened.Get()[0], sdk_.worker_thread());
    EXPECT_EQ(paid.Get().size(), 1u);
    // The same flush delivered the opening and the payment, so an empty list here means that
    // closing waits for the button.
    EXPECT_TRUE(closed.Get().empty());

    ad->Show();  // shown already: the SDK says so through the failure event
    sdk_.Flush();
    EXPECT_EQ(failed.Get().size(), 1u);

    // The rectangle is copied while the panel still exists; the click below removes the panel.
    const engine::Rect close =
        panel->Find("Backdrop/Close")->GetComponent<engine::RectTransform>()->screen_rect();
    engine::Input::SetPointer({close.x + close.width / 2, close.y + close.height / 2});
    engine::Input::SetMouseButton(0, true);
    // Press and release both come before the one frame, which must still take them as a full click
    // on the button's centre.
    engine::Input::SetMouseButton(0, false);
    Frame();
    EXPECT_EQ(Panel("Interstitial ad"), nullptr);
    // The panel went during the frame, but the closed event comes from the worker and needs its
    // own flush.
    sdk_.Flush();
    ASSERT_EQ(closed.Get().size(), 1u);
    EXPECT_EQ(closed.Get()[0], sdk_.worker_thread());
}

TEST(AdsDesktopSdk, WorkNotStartedWhenTheSdkGoesNeverCallsBack) {
    // Lives outside the block, so it outlasts the SDK and can be read once the destructor has
    // finished.
    std::atomic<int> calls = 0;
    {
        // The block ends without a Flush, so both requests are still waiting when the SDK is
        // destroyed.
        ads::DesktopAds sdk(ads::DesktopAds::Options{.deliver_on_flush = true});
        sdk.Initialize([&](ads::InitializationStatus) { ++calls; });
        sdk.LoadInterstitialAd(
            "u", {}, [&](std::shared_ptr<ads::InterstitialAd>, std::optional<ads::AdError>) { ++calls; });
    }
    EXPECT_EQ(calls, 0);
}

}  // namespace
