/*
 * Placeholder ads run over two threads that meet in Core. Public calls on the main thread become
 * jobs in Core's queue, and one worker runs them in order, making the callbacks and raising the
 * events there. Work on the scene stays on the main thread: a banner's job posts to the dispatcher
 * and its panel appears at the next drain, while a full-screen panel is built directly in Show.
 * Ads share ownership of Core and may outlive DesktopAds; once Core has stopped, what they enqueue
 * or post is dropped. Jobs hold ads weakly, so a queued job does not keep a released ad alive.
 */
#include "ads/DesktopAds.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <utility>

#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace ads {

// One mutex guards the queue, the counters, the stop flag and the dispatcher pointer. One
// condition variable serves two kinds of waiter, the worker waiting for jobs and Flush waiting for
// done_, hence notify_all throughout: notify_one could wake the side that has nothing to do.
class DesktopAds::Core {
public:
    Core(MainThreadDispatcher& dispatcher, bool deliver_on_flush)
        : deliver_on_flush_(deliver_on_flush), dispatcher_(&dispatcher) {
        // Started in the body rather than the initialiser list, so the members Work reads are
        // built before it runs.
        thread_ = std::thread([this] { Work(); });
    }
    ~Core() { Stop(); }

    // Once Stop has joined the thread, this is the id that stands for no thread.
    std::thread::id id() const { return thread_.get_id(); }

    // Main thread: work for the worker. Dropped once the SDK has stopped.
    void Enqueue(std::function<void()> job) {
        const std::lock_guard lock(mutex_);
        if (stop_) return;
        jobs_.push_back(std::move(job));
        ++queued_;
        wake_.notify_all();
    }

    // Any thread: work for the main thread's next drain.
    void PostMain(std::function<void()> task) {
        const std::lock_guard lock(mutex_);
        // Posting under the lock keeps Stop from clearing dispatcher_ between the test and the
        // call. The dispatcher's own mutex is therefore taken inside this one, and no code may
        // take them the other way round.
        if (!stop_) dispatcher_->Post(std::move(task));
    }

    // Marks the jobs accepted so far and waits for done_ to reach the mark. With 3 queued and 1
    // done, released_ becomes 3 and the call returns when done_ is 3; a job those callbacks
    // enqueue makes queued_ 4 and is not waited for. Called from a job it would wait for that very
    // job, which counts as done only after it returns.
    void Flush() {
        std::unique_lock lock(mutex_);
        released_ = queued_;
        wake_.notify_all();
        wake_.wait(lock, [&] { return stop_ || done_ >= released_; });
    }

    void Stop() {
        // Declared before the lock below, so it is destroyed after the unlock: destructors of
        // captured objects then run without the mutex held.
        std::deque<std::function<void()>> dropped;
        {
            const std::lock_guard lock(mutex_);
            if (stop_) return;
            stop_ = true;
            // Ads that still hold Core can no longer reach the dispatcher, which belongs to
            // DesktopAds and goes with it.
            dispatcher_ = nullptr;
            wake_.notify_all();
        }
        // Joined without the lock, because the worker needs the mutex to finish its current job
        // and see stop_.
        thread_.join();
        // What the jobs hold (ads, callbacks) is let go here, on the main thread.
        const std::lock_guard lock(mutex_);
        // Queued jobs may hold a shared_ptr to this Core, a cycle that emptying the queue breaks.
        dropped.swap(jobs_);
    }

private:
    void Work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            // In flush mode a job also needs done_ < released_, so the worker stops exactly at the
            // mark the last Flush set. Otherwise any queued job will do.
            wake_.wait(
                lock, [&] { return stop_ || (!jobs_.empty() && (!deliver_on_flush_ || done_ < released_)); });
            if (stop_) return;
            std::function<void()> job = std::move(jobs_.front());
            jobs_.pop_front();
            // The job runs unlocked, since its callbacks may call Enqueue or PostMain, which take
            // the same mutex.
            lock.unlock();
            job();
            // Captures are released before the job counts as done, so they are gone when Flush
            // returns, and their destructors run outside the lock.
            job = nullptr;
            lock.lock();
            ++done_;
            wake_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    // Running totals since the start, not current lengths: jobs accepted, jobs finished, and the
    // value of queued_ at the latest Flush.
    std::uint64_t queued_ = 0;
    std::uint64_t done_ = 0;
    std::uint64_t released_ = 0;
    bool stop_ = false;
    const bool deliver_on_flush_;
    // Null once stopped; read and cleared under mutex_.
    MainThreadDispatcher* dispatcher_;
    std::thread thread_;
};

namespace {

using engine::Color;
using engine::RectTransform;
using engine::SceneObject;
using engine::Vector2;

const Color kBannerColor{0.96f, 0.78f, 0.25f, 1};
const Color kPanelColor{0.07f, 0.08f, 0.11f, 1};
const Color kInkColor{0.1f, 0.08f, 0.05f, 1};
const Color kCloseColor{0.85f, 0.3f, 0.25f, 1};

RectTransform& Element(SceneObject& parent, const std::string& name, Vector2 anchor_min, Vector2 anchor_max,
                       Vector2 pivot, Vector2 position, Vector2 size) {
    SceneObject& o = parent.scene()->CreateObject(name, &parent);
    auto& rt = o.AddComponent<RectTransform>();
    rt.SetAnchorMin(anchor_min);
    rt.SetAnchorMax(anchor_max);
    rt.SetPivot(pivot);
    rt.SetAnchoredPosition(position);
    rt.SetSizeDelta(size);
    return rt;
}

// Fills the parent less the insets, inset_min at the left and bottom, inset_max at the right and
// top. The pivot is central, so uneven insets shift the centre by half their difference: {40, 40}
// and {40, 80} give position (0, -20) and size delta (-80, -120).
RectTransform& Stretch(SceneObject& parent, const std::string& name, Vector2 inset_min = {},
                       Vector2 inset_max = {}) {
    auto& rt = Element(parent, name, {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
    rt.SetAnchoredPosition({(inset_min.x - inset_max.x) / 2, (inset_min.y - inset_max.y) / 2});
    rt.SetSizeDelta({-(inset_min.x + inset_max.x), -(inset_min.y + inset_max.y)});
    return rt;
}

void Label(SceneObject& parent, const std::string& name, const std::string& text, float size, Color color,
           engine::TextAnchor alignment, Vector2 inset_min = {}, Vector2 inset_max = {}) {
    auto& t = Stretch(parent, name, inset_min, inset_max).object().AddComponent<engine::Text>();
    t.SetText(text);
    t.SetFontSize(size);
    t.SetAlignment(alignment);
    t.color = color;
    // A label may lie over a button, as on Close, and must not take the click meant for it.
    t.raycast_target = false;
}

// The root of a panel: a canvas of its own above the game's UI, scaled from 640 × 360 units.
SceneObject* Root(const std::string& name, int order) {
    engine::Scene* scene = engine::ActiveScene();
    // With no active scene there is nowhere to draw; the panel functions pass this on as an empty
    // Ref.
    if (!scene) return nullptr;
    SceneObject& root = scene->CreateObject(name);
    root.AddComponent<RectTransform>();
    auto& canvas = root.AddComponent<engine::Canvas>();
    canvas.SetReferenceResolution({640, 360});
    canvas.SetMatch(0.5f);
    canvas.sort_order = order;
    return &root;
}

struct Anchor {
    Vector2 at;
};
// The point serves as both anchors and as the pivot, so a banner lies inside its edge: TopRight,
// (1, 1), puts the frame's top right corner on the canvas's.
Anchor AnchorOf(AdPosition p) {
    switch (p) {
        case AdPosition::Top:
            return {{0.5f, 1}};
        case AdPosition::Bottom:
            return {{0.5f, 0}};
        case AdPosition::TopLeft:
            return {{0, 1}};
        case AdPosition::TopRight:
            return {{1, 1}};
        case AdPosition::BottomLeft:
            return {{0, 0}};
        case AdPosition::BottomRight:
            return {{1, 0}};
        case AdPosition::Center:
            return {{0.5f, 0.5f}};
    }
    // Reached only by a value outside the enumeration, which is placed as Top.
    return {{0.5f, 1}};
}

engine::Ref<SceneObject> BannerPanel(const std::string& unit, AdSize size, AdPosition position) {
    SceneObject* root = Root("Banner ad", 1000);
    if (!root) return {};
    const Vector2 at = AnchorOf(position).at;
    auto& frame = Element(*root, "Frame", at, at, at, {},
                          {static_cast<float>(size.width), static_cast<float>(size.height)});
    frame.object().AddComponent<engine::Image>().color = kBannerColor;
    Label(frame.object(), "Title", "Banner ad", 16, kInkColor, engine::TextAnchor::MiddleCenter, {8, 14},
          {8, 4});
    Label(frame.object(), "Unit", unit, 9, kInkColor, engine::TextAnchor::LowerCenter, {8, 3}, {8, 0});
    return root;
}

engine::Ref<SceneObject> FullScreenPanel(const std::string& title, const std::string& detail,
                                         std::function<void()> on_close) {
    // One above the banner's 1000, so a full-screen panel sorts over a banner.
    SceneObject* root = Root(title, 1001);
    if (!root) return {};
    auto& backdrop = Stretch(*root, "Backdrop");
    backdrop.object().AddComponent<engine::Image>().color = kPanelColor;
    Label(backdrop.object(), "Title", title, 32, Color::White(), engine::TextAnchor::MiddleCenter, {40, 40},
          {40, 80});
    Label(backdrop.object(), "Detail", detail, 12, Color{0.75f, 0.78f, 0.85f, 1},
          engine::TextAnchor::MiddleCenter, {40, 40}, {40, 150});
    auto& close = Element(backdrop.object(), "Close", {1, 1}, {1, 1}, {1, 1}, {-12, -12}, {72, 28});
    close.object().AddComponent<engine::Image>().color = kCloseColor;
    auto& button = close.object().AddComponent<engine::Button>();
    Label(close.object(), "Label", "Close", 13, Color::White(), engine::TextAnchor::MiddleCenter);
    // The handler needs the root, as destroying only the button's object would leave the backdrop
    // up.
    engine::Ref<SceneObject> self(root);
    button.onClick.Add(button, [self, on_close = std::move(on_close)] {
        if (SceneObject* o = self.get()) engine::Destroy(o);
        if (on_close) on_close();
    });
    return self;
}

class DesktopBanner final : public BannerView, public std::enable_shared_from_this<DesktopBanner> {
public:
    DesktopBanner(std::shared_ptr<DesktopAds::Core> core, std::string unit, AdSize size, AdPosition position)
        : core_(std::move(core)), unit_(std::move(unit)), size_(size), position_(position) {}
    const std::string& ad_unit_id() const override { return unit_; }
    AdSize size() const override { return size_; }
    AdPosition position() const override { return position_; }

    void LoadAd(const AdRequest&) override {
        if (destroyed_) return;
        // shared_from_this needs a shared_ptr owner, which CreateBannerView provides by making the
        // banner with make_shared.
        std::weak_ptr<DesktopBanner> weak = shared_from_this();
        core_->Enqueue([weak, core = core_] {
            const std::shared_ptr<DesktopBanner> self = weak.lock();
            if (!self) return;
            if (self->unit_.empty()) {
                self->OnBannerAdLoadFailed.Raise(AdError{1, "The ad unit identifier is empty."});
                return;
            }
            // Posted before the loaded event is raised, so a task that a listener posts in answer
            // drains after Show.
            core->PostMain([weak] {
                if (const auto s = weak.lock()) s->Show();
            });
            self->OnBannerAdLoaded.Raise();
            // The amount is in millionths: 200 is 0.0002 USD.
            self->OnAdPaid.Raise(AdValue{AdValue::Precision::Estimated, 200, "USD"});
        });
    }
    void Destroy() override {
        destroyed_ = true;
        if (SceneObject* o = panel_.get()) engine::Destroy(o);
        panel_ = nullptr;
    }

private:
    // Main thread, from the dispatcher: a banner loaded again replaces its panel.
    void Show() {
        // Tested again because Destroy may have come between LoadAd and this drain.
        if (destroyed_) return;
        if (SceneObject* o = panel_.get()) engine::Destroy(o);
        panel_ = BannerPanel(unit_, size_, position_);
    }

    std::shared_ptr<DesktopAds::Core> core_;
    // Const because both threads read it without a lock.
    const std::string unit_;
    const AdSize size_;
    const AdPosition position_;
    bool destroyed_ = false;  // main thread only, as is the panel
    engine::Ref<SceneObject> panel_;
};

// RewardArg is empty for interstitials and a single callback type for the rewarded formats, so one
// class overrides both forms of Show.
template <class Base, class... RewardArg>
class DesktopFullScreen final : public Base,
                                public std::enable_shared_from_this<DesktopFullScreen<Base, RewardArg...>> {
public:
    DesktopFullScreen(std::shared_ptr<DesktopAds::Core> core, std::string title, std::string unit)
        : core_(std::move(core)), title_(std::move(title)), unit_(std::move(unit)) {}
    const std::string& ad_unit_id() const override { return unit_; }
    bool CanShowAd() const override { return !destroyed_ && !shown_; }
    void Show(RewardArg... on_reward) override {
        std::weak_ptr<DesktopFullScreen> weak = this->shared_from_this();
        // A refused Show still answers through the worker, so the failure event never arrives
        // inside the caller's own call.
        if (!CanShowAd()) {
            core_->Enqueue([weak] {
                if (const auto self = weak.lock())
                    self->OnAdFullScreenContentFailed.Raise(
                        AdError{2, "The ad was shown or destroyed already."});
            });
            return;
        }
        shown_ = true;
        // Runs on the main thread at the click and only queues. The reward is granted on closing,
        // before the closed event, and does not need the ad to be alive; the event does.
        std::function<void()> on_close = [weak, core = core_, on_reward...] {
            core->Enqueue([weak, on_reward...] {
                if constexpr (sizeof...(RewardArg) == 1)
                    ((on_reward ? on_reward(Reward{"coins", 10}) : void()), ...);
                if (const auto self = weak.lock()) self->OnAdFullScreenContentClosed.Raise();
            });
        };
        panel_ = FullScreenPanel(title_, unit_, std::move(on_close));
        // Queued before Show returns, hence ahead of the job a later click on Close adds: opened
        // comes before closed.
        core_->Enqueue([weak] {
            if (const auto self = weak.lock()) {
                self->OnAdFullScreenContentOpened.Raise();
                self->OnAdImpressionRecorded.Raise();
                self->OnAdPaid.Raise(AdValue{AdValue::Precision::Estimated, 1500, "USD"});
            }
        });
    }
    // The player may still be looking at it: its panel stays until closed.
    void Destroy() override { destroyed_ = true; }

private:
    std::shared_ptr<DesktopAds::Core> core_;
    const std::string title_;
    const std::string unit_;
    bool shown_ = false;  // main thread only, as are the rest
    bool destroyed_ = false;
    engine::Ref<SceneObject> panel_;
};

using DesktopInterstitial = DesktopFullScreen<InterstitialAd>;
using DesktopRewarded = DesktopFullScreen<RewardedAd, RewardedAd::RewardCallback>;
using DesktopRewardedInterstitial =
    DesktopFullScreen<RewardedInterstitialAd, RewardedInterstitialAd::RewardCallback>;

// Ad is the interface the callback receives, Concrete the class built for it. The title is
// captured as a bare pointer, so it must be a string literal or live as long. Without a callback
// nothing is queued.
template <class Ad, class Concrete>
void Load(const std::shared_ptr<DesktopAds::Core>& core, const char* title, const std::string& unit,
          LoadCallback<Ad> on_load) {
    if (!on_load) return;
    core->Enqueue([core, title, unit, on_load = std::move(on_load)] {
        if (unit.empty()) {
            on_load(nullptr, AdError{1, "The ad unit identifier is empty."});
            return;
        }
        on_load(std::make_shared<Concrete>(core, title, unit), std::nullopt);
    });
}

}  // namespace

DesktopAds::DesktopAds() : DesktopAds(Options{}) {}
// The dispatcher is a member of the base class, so it exists before Core is given its address and
// outlasts the destructor below.
DesktopAds::DesktopAds(Options options)
    : core_(std::make_shared<Core>(dispatcher(), options.deliver_on_flush)) {}
DesktopAds::~DesktopAds() {
    // Stopping here, not in ~Core, joins the worker on this thread whoever releases the last
    // reference to Core. It must precede Clear, or a running job could post again after the queue
    // was emptied.
    core_->Stop();
    dispatcher().Clear();
}

// Tasks posted by the jobs are not run here; a banner's panel still needs a Drain afterwards.
void DesktopAds::Flush() {
    core_->Flush();
}
std::thread::id DesktopAds::worker_thread() const {
    return core_->id();
}

// Ignored, as the placeholders send no ad requests that it could change.
void DesktopAds::SetRequestConfiguration(const RequestConfiguration&) {}

void DesktopAds::Initialize(std::function<void(InitializationStatus)> on_complete) {
    if (!on_complete) return;
    core_->Enqueue([on_complete = std::move(on_complete)] {
        on_complete(InitializationStatus{{{"desktop", true}}});
    });
}

std::shared_ptr<BannerView> DesktopAds::CreateBannerView(const std::string& ad_unit_id, AdSize size,
                                                         AdPosition position) {
    return std::make_shared<DesktopBanner>(core_, ad_unit_id, size, position);
}

void DesktopAds::LoadInterstitialAd(const std::string& ad_unit_id, const AdRequest&,
                                    LoadCallback<InterstitialAd> on_load) {
    Load<InterstitialAd, DesktopInterstitial>(core_, "Interstitial ad", ad_unit_id, std::move(on_load));
}

void DesktopAds::LoadRewardedAd(const std::string& ad_unit_id, const AdRequest&,
                                LoadCallback<RewardedAd> on_load) {
    Load<RewardedAd, DesktopRewarded>(core_, "Rewarded ad", ad_unit_id, std::move(on_load));
}

void DesktopAds::LoadRewardedInterstitialAd(const std::string& ad_unit_id, const AdRequest&,
                                            LoadCallback<RewardedInterstitialAd> on_load) {
    Load<RewardedInterstitialAd, DesktopRewardedInterstitial>(core_, "Rewarded interstitial ad", ad_unit_id,
                                                              std::move(on_load));
}

void DesktopAds::OpenAdInspector(std::function<void(std::optional<AdError>)> on_closed) {
    // The handler holds Core rather than this, so a click after DesktopAds is gone meets a stopped
    // queue and on_closed is not called.
    auto core = core_;
    FullScreenPanel("Ad inspector", "Desktop placeholder ads: no ad networks to inspect.",
                    [core, on_closed = std::move(on_closed)] {
                        if (on_closed) core->Enqueue([on_closed] { on_closed(std::nullopt); });
                    });
}

}  // namespace ads
