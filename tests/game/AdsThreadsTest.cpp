// AdsManager on the desktop SDK, whose callbacks come from a worker thread (these tests run under
// ThreadSanitizer too). The SDK runs its worker only inside Flush(), so each test says when the
// callbacks come, and waits for them without sleeping.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ads/DesktopAds.h"
#include "engine/core/Log.h"
#include "engine/scene/Runtime.h"
#include "game/AdsManager.h"
#include "tests/game/AdsKit.h"

namespace {

// Every log line with the thread that wrote it.
class ThreadedLog {
public:
    ThreadedLog() {
        id_ = engine::Log::AddSink([this](engine::LogLevel, std::string_view text) {
            const std::lock_guard lock(mutex_);
            lines_.push_back({std::string(text), std::this_thread::get_id()});
        });
    }
    ~ThreadedLog() { engine::Log::RemoveSink(id_); }
    struct Line {
        std::string text;
        std::thread::id thread;
    };
    std::vector<Line> lines() {
        const std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    std::mutex mutex_;
    std::vector<Line> lines_;
    int id_;
};

class AdsThreadsTest : public ::testing::Test {
protected:
    ads::DesktopAds sdk_{ads::DesktopAds::Options{.deliver_on_flush = true}};
    adskit::AdsScene kit_{sdk_};
};

TEST_F(AdsThreadsTest, InitialisationOnTheWorkerLogsAndRequestsTheBannerOnTheMainThreadInALaterFrame) {
    ThreadedLog log;
    AdsManager& m = kit_.MakeManager();
    kit_.run.Step();  // Start: the SDK is asked; nothing has answered
    sdk_.Flush();     // the worker ran the initialisation callback
    EXPECT_TRUE(log.lines().empty());
    EXPECT_FALSE(m.bannerView);
    kit_.run.Step();  // drained: logged and requested here, on this thread
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].text, "Initialization complete.");
    EXPECT_EQ(log.lines()[0].thread, std::this_thread::get_id());
    ASSERT_TRUE(m.bannerView);
    EXPECT_EQ(m.bannerView->ad_unit_id(), "banner-unit");
    EXPECT_EQ(kit_.Root("Banner ad"), nullptr);
    sdk_.Flush();     // the banner's load
    kit_.run.Step();  // its panel, made on the main thread
    EXPECT_NE(kit_.Root("Banner ad"), nullptr);
}

TEST_F(AdsThreadsTest, TheInterstitialRequestedAtStartIsHeldFromTheFrameAfterItsCallback) {
    AdsManager& m = kit_.MakeManager();
    kit_.run.Step();
    sdk_.Flush();
    EXPECT_FALSE(m.interstitialAd);  // the callback ran on the worker and stored nothing
    kit_.run.Step();
    ASSERT_TRUE(m.interstitialAd);
    EXPECT_EQ(m.interstitialAd->OnAdPaid.listener_count(), 1u);
    EXPECT_TRUE(m.interstitialAd->CanShowAd());
}

TEST_F(AdsThreadsTest, AShownInterstitialIsReloadedASecondLater) {
    AdsManager& m = kit_.MakeManager();
    kit_.run.Step();
    sdk_.Flush();
    kit_.run.Step();
    ASSERT_TRUE(m.interstitialAd);
    const auto shown = m.interstitialAd;
    m.ShowInterstitialAd();
    sdk_.Flush();  // its opened and revenue events, on the worker, to the listeners attached
    kit_.run.Step();
    EXPECT_NE(kit_.Root("Interstitial ad"), nullptr);
    EXPECT_FALSE(shown->CanShowAd());
    kit_.run.StepFrames(61);
    sdk_.Flush();
    kit_.run.Step();  // 63/64 s after the show
    EXPECT_EQ(m.interstitialAd, shown);
    kit_.run.StepFrames(2);  // the reload ran: the shown ad destroyed and let go, the new one asked for
    EXPECT_FALSE(m.interstitialAd);
    sdk_.Flush();
    kit_.run.Step();
    ASSERT_TRUE(m.interstitialAd);
    EXPECT_NE(m.interstitialAd, shown);
    EXPECT_TRUE(m.interstitialAd->CanShowAd());
}

TEST_F(AdsThreadsTest, AManagerDestroyedBeforeItsCallbacksArriveGetsNothing) {
    ThreadedLog log;
    AdsManager& m = kit_.MakeManager();
    kit_.run.Step();
    engine::Destroy(&m.object());
    kit_.run.Step();
    ASSERT_EQ(AdsManager::instance.get(), nullptr);
    sdk_.Flush();  // initialisation and the interstitial's load answer now
    EXPECT_EQ(sdk_.dispatcher().pending(), 2u);
    sdk_.dispatcher().Drain();  // a later drain, as a next manager's would
    kit_.run.Step();
    sdk_.Flush();
    kit_.run.Step();
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(kit_.Root("Banner ad"), nullptr);
    // A manager of the next scene starts afresh and drains for itself.
    AdsManager& next = kit_.MakeManager("Next");
    kit_.run.Step();
    sdk_.Flush();
    kit_.run.Step();
    EXPECT_TRUE(next.interstitialAd);
    ASSERT_EQ(log.lines().size(), 1u);
}

// The worker answering while frames run, as in the window: under ThreadSanitizer a store made on the
// worker would race with the main thread's reads here.
TEST(AdsThreadsFreeRunning, AdsAnsweredWhileFramesRunAreHeldOnTheMainThread) {
    ads::DesktopAds sdk;
    adskit::AdsScene kit(sdk);
    AdsManager& m = kit.MakeManager();
    int frames = 0;
    for (; frames < 500 && !(m.interstitialAd && m.bannerView); ++frames)
        kit.run.Step();
    sdk.Flush();
    kit.run.Step();
    kit.run.Step();
    ASSERT_TRUE(m.interstitialAd);
    ASSERT_TRUE(m.bannerView);
    m.ShowInterstitialAd();
    for (int i = 0; i < 100; ++i)
        kit.run.Step();
    sdk.Flush();
    kit.run.Step();
    kit.run.Step();
    EXPECT_TRUE(m.interstitialAd);
    EXPECT_TRUE(m.interstitialAd->CanShowAd());
}

}  // namespace
