/*
 * Runs coroutine routines and delayed method calls through whole frames of a running scene and
 * checks in which frame each step happens. The routines write to a shared journal with Note; a
 * test starts them on the fixture's probe, advances the runtime, and compares what was written.
 * Starting a routine runs it at once up to its first wait, so that output is there before any
 * frame has run. Most tests take the journal before advancing, so that earlier entries don't count
 * toward the first frame.
 */
#include "engine/scene/Routine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "SceneKit.h"
#include "engine/scene/Time.h"

namespace engine {
namespace {

using testing::CountInJournal;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::Note;
using testing::Probe;
using testing::SceneTest;
using testing::TakeJournal;

// Waits before each note, so starting it writes nothing: Counter("c", 0.25f, 10) writes "c 0" in
// the first frame of 0.25. The name is taken by value because the coroutine keeps its own copy; a
// reference to the caller's temporary would dangle after the first wait.
Routine Counter(std::string name, float wait, int times) {
    for (int i = 0; i < times; ++i) {
        co_await Wait(wait);
        Note(name + " " + std::to_string(i));
    }
}

// Skips the wait altogether for 0, since even Wait(0) suspends until the next frame. That lets a
// caller see a nested routine finish without suspending.
Routine Inner(std::string name, float wait) {
    Note(name + " begin");
    if (wait > 0) co_await Wait(wait);
    Note(name + " end");
}

Routine Outer() {
    Note("outer begin");
    co_await Inner("inner", 0.5f);
    Note("outer middle");
    co_await Inner("instant", 0);  // finishes without waiting: the caller goes on in the same frame
    co_await Inner("second", 0.25f);
    Note("outer end");
}

class RoutineTest : public SceneTest {
protected:
    // Creating the probe writes its lifecycle hooks to the journal; taking it here gives every
    // test an empty one.
    void SetUp() override {
        Scene& scene = RunEmpty();
        probe_ = &AddProbe(scene, "P");
        TakeJournal();
    }
    /// Runs frames of `dt` and returns what was written in each, lifecycle hooks left out.
    std::vector<std::vector<std::string>> FramesLog(int n, float dt) {
        // Matched as suffixes of "object.hook" entries, so "P.Update" is dropped while "P.Ping"
        // stays. The leading dot keeps ".Update" from matching "P.FixedUpdate", which is why that
        // one is listed separately.
        static const char* const kHooks[] = {".Awake",       ".OnEnable",   ".Start",     ".Update",
                                             ".FixedUpdate", ".LateUpdate", ".OnDisable", ".OnDestroy"};
        std::vector<std::vector<std::string>> out;
        for (int i = 0; i < n; ++i) {
            // The journal is taken after each frame, so entry 0 of the result is the first frame.
            // Anything still in the journal before the call would land in entry 0 as well.
            runtime_.Frame(dt);
            std::vector<std::string> mine;
            for (auto& e : TakeJournal()) {
                if (std::none_of(std::begin(kHooks), std::end(kHooks),
                                 [&](const char* h) { return e.ends_with(h); }))
                    mine.push_back(e);
            }
            out.push_back(mine);
        }
        return out;
    }
    Probe* probe_ = nullptr;
};

struct WaitCase {
    const char* name;
    float scale;
    float frame;
    float wait;
    bool unscaled;
    int resumes_in_frame;  // 1-based; 0 for never (within 20 frames)
};

class RoutineWaitTest : public RoutineTest, public ::testing::WithParamInterface<WaitCase> {};

Routine WaitOnce(float seconds, bool unscaled) {
    Note("begin");
    if (unscaled)
        co_await WaitUnscaled(seconds);
    else
        co_await Wait(seconds);
    Note("resumed");
}

TEST_P(RoutineWaitTest, ResumesOnceItsTimeHasPassed) {
    const WaitCase& c = GetParam();
    Time::SetScale(c.scale);
    RoutineHandle h = probe_->StartRoutine(WaitOnce(c.wait, c.unscaled));
    EXPECT_THAT(TakeJournal(), ElementsAre("begin")) << "runs at once up to its first wait";
    EXPECT_TRUE(h.running());
    int resumed = 0;
    // Stops at the first frame that resumes the routine. If 20 frames pass without that, resumed
    // stays 0, which is the value a case uses for never.
    for (int frame = 1; frame <= 20 && resumed == 0; ++frame) {
        runtime_.Frame(c.frame);
        if (CountInJournal("resumed") == 1) resumed = frame;
    }
    EXPECT_EQ(resumed, c.resumes_in_frame);
    // WaitOnce ends right after its wait, so the handle still runs only in the cases that never
    // resume.
    EXPECT_EQ(h.running(), c.resumes_in_frame == 0);
}

// Scaled waits advance by frame times scale: at half speed a frame adds 0.25 * 0.5 = 0.125, so a
// wait of 1 takes 8 frames. A wait of 0.3 is not due at 0.25 and resumes at 0.5, in frame 2.
// Unscaled waits add the full 0.25 whatever the scale is.
INSTANTIATE_TEST_SUITE_P(Waits, RoutineWaitTest,
                         ::testing::Values(WaitCase{"OneSecond", 1, 0.25f, 1, false, 4},
                                           WaitCase{"HalfSpeed", 0.5f, 0.25f, 1, false, 8},
                                           WaitCase{"DoubleSpeed", 2, 0.25f, 1, false, 2},
                                           WaitCase{"ZeroWaitsForTheNextFrame", 1, 0.25f, 0, false, 1},
                                           WaitCase{"NotYetDue", 1, 0.25f, 0.3f, false, 2},
                                           WaitCase{"StoppedTimeNeverResumes", 0, 0.25f, 0.5f, false, 0},
                                           WaitCase{"UnscaledUnderStoppedTime", 0, 0.25f, 0.5f, true, 2},
                                           WaitCase{"UnscaledIgnoresSpeed", 4, 0.25f, 0.5f, true, 2}),
                         [](const ::testing::TestParamInfo<WaitCase>& info) {
                             return std::string(info.param.name);
                         });

// In frames of 0.25 the first wait of 0.5 ends in frame 2, where the caller also passes the
// instant routine and begins the second. Its 0.25 starts counting there and ends in frame 3.
TEST_F(RoutineTest, NestedRoutinesRunToTheirEndBeforeTheCallerGoesOn) {
    RoutineHandle h = probe_->StartRoutine(Outer());
    EXPECT_THAT(TakeJournal(), ElementsAre("outer begin", "inner begin"));
    auto frames = FramesLog(4, 0.25f);
    EXPECT_THAT(frames[0], IsEmpty());
    EXPECT_THAT(frames[1],
                ElementsAre("inner end", "outer middle", "instant begin", "instant end", "second begin"));
    EXPECT_THAT(frames[2], ElementsAre("second end", "outer end"));
    EXPECT_THAT(frames[3], IsEmpty());
    EXPECT_FALSE(h.running());
    EXPECT_EQ(Routines::Count(), 0);
}

TEST_F(RoutineTest, HandleStopsARoutineEvenInsideANestedOne) {
    RoutineHandle counter = probe_->StartRoutine(Counter("c", 0.25f, 10));
    RoutineHandle nested = probe_->StartRoutine(Outer());
    TakeJournal();
    // Three coroutines are suspended here (Counter, Outer and the Inner it awaits), but a nested
    // one is not counted apart from the routine that was started.
    EXPECT_EQ(Routines::Count(), 2);
    auto frames = FramesLog(1, 0.25f);
    EXPECT_THAT(frames[0], ElementsAre("c 0"));

    counter.Stop();
    nested.Stop();   // waiting inside Inner: the whole chain goes
    counter.Stop();  // stopping twice is harmless
    EXPECT_FALSE(counter.running());
    EXPECT_FALSE(nested.running());
    frames = FramesLog(4, 0.25f);
    for (const auto& f : frames)
        EXPECT_THAT(f, IsEmpty());
    EXPECT_EQ(Routines::Count(), 0);
    // A handle that was never given a routine reports not running, and stopping it does nothing.
    RoutineHandle empty;
    EXPECT_FALSE(empty.running());
    empty.Stop();
}

// Takes a pointer because the handle is assigned only after StartRoutine returns, when the body
// has already run to its first wait. Using the handle before that wait would act on an empty one.
Routine SelfStopper(RoutineHandle* self) {
    Note("a");
    co_await Wait(0.25f);
    Note("b");
    self->Stop();
    Note("c");  // a routine that stops itself goes on to its next wait
    co_await Wait(0.25f);
    Note("d");
}

TEST_F(RoutineTest, RoutineCanStopItself) {
    RoutineHandle self;
    self = probe_->StartRoutine(SelfStopper(&self));
    EXPECT_THAT(TakeJournal(), ElementsAre("a"));
    auto frames = FramesLog(3, 0.25f);
    EXPECT_THAT(frames[0], ElementsAre("b", "c"));
    // The second wait would be due in this frame, so the missing "d" shows that the stop took
    // effect at that wait.
    EXPECT_THAT(frames[1], IsEmpty());
    EXPECT_FALSE(self.running());
    EXPECT_EQ(Routines::Count(), 0);
}

Routine StopsEverythingOfItsOwner(Component& owner) {
    co_await NextFrame{};
    Note("stopping");
    owner.StopAllRoutines();
    co_await NextFrame{};
    Note("never");
}

TEST_F(RoutineTest, StopAllRoutinesFromInsideARoutine) {
    probe_->StartRoutine(Counter("c", 0.25f, 10));
    probe_->StartRoutine(StopsEverythingOfItsOwner(*probe_));
    Probe& other = AddProbe(*runtime_.scene(), "Other");
    RoutineHandle others = other.StartRoutine(Counter("o", 0.25f, 10));
    TakeJournal();
    auto frames = FramesLog(3, 0.25f);
    // Routines resume in the order they were started: the counter still gets its turn in this
    // frame because it comes before the one that stops them.
    EXPECT_THAT(frames[0], ElementsAre("c 0", "stopping", "o 0"));
    EXPECT_THAT(frames[1], ElementsAre("o 1"));
    EXPECT_TRUE(others.running()) << "only the owner's routines stop";
}

TEST_F(RoutineTest, SwitchingTheObjectOffStopsItsRoutinesForGood) {
    RoutineHandle h = probe_->StartRoutine(Counter("c", 0.25f, 10));
    FramesLog(1, 0.25f);
    probe_->object().SetActive(false);
    // The stop happens inside SetActive, with no frame in between, and switching the object on
    // again does not bring the routine back.
    EXPECT_FALSE(h.running());
    probe_->object().SetActive(true);
    auto frames = FramesLog(3, 0.25f);
    for (const auto& f : frames)
        EXPECT_THAT(f, IsEmpty());
    EXPECT_EQ(Routines::Count(), 0);
}

TEST_F(RoutineTest, SwitchingAParentOffStopsTheRoutinesBelowIt) {
    SceneObject& parent = runtime_.scene()->CreateObject("Parent");
    Probe& child = AddProbe(*runtime_.scene(), "Child", &parent);
    RoutineHandle h = child.StartRoutine(Counter("c", 0.25f, 10));
    // The child's own active flag is not touched; being under an inactive parent is enough to stop
    // its routines at once.
    parent.SetActive(false);
    EXPECT_FALSE(h.running());
}

// Unlike switching the object off, disabling only the component leaves its routines running: the
// counter makes both of its steps and ends by itself.
TEST_F(RoutineTest, DisablingTheComponentLetsItsRoutinesGoOn) {
    RoutineHandle h = probe_->StartRoutine(Counter("c", 0.25f, 2));
    probe_->SetEnabled(false);
    auto frames = FramesLog(2, 0.25f);
    EXPECT_THAT(frames[0], ElementsAre("c 0"));
    EXPECT_THAT(frames[1], ElementsAre("c 1"));
    EXPECT_FALSE(h.running());
}

TEST_F(RoutineTest, DestroyingTheObjectStopsItsRoutinesAtTheEndOfTheFrame) {
    RoutineHandle h = probe_->StartRoutine(Counter("c", 0.25f, 10));
    runtime_.scene()->Destroy(probe_->object());
    EXPECT_TRUE(h.running()) << "destruction waits for the end of the frame";
    auto frames = FramesLog(3, 0.25f);
    // Destroy only queues the object, so the wait of 0.25 still comes due in this frame before the
    // object goes.
    EXPECT_THAT(frames[0], ElementsAre("c 0"));
    EXPECT_THAT(frames[1], IsEmpty());
    EXPECT_FALSE(h.running());
    EXPECT_EQ(Routines::Count(), 0);
}

TEST_F(RoutineTest, InactiveObjectCannotStartRoutines) {
    probe_->object().SetActive(false);
    TakeJournal();
    // WaitOnce writes "begin" before its first wait, so an empty journal proves that the body was
    // not entered at all.
    RoutineHandle h = probe_->StartRoutine(WaitOnce(0, false));
    EXPECT_FALSE(h.running());
    EXPECT_THAT(TakeJournal(), IsEmpty()) << "the routine never runs";
    EXPECT_EQ(Routines::Count(), 0);
}

TEST_F(RoutineTest, WaitUntilChecksOnceAFrame) {
    bool open = false;
    int checks = 0;
    // State comes in as parameters, not captures: the lambda object is gone after this statement,
    // while the coroutine keeps its parameters. They are references, so the locals they name must
    // outlive the routine's last check.
    probe_->StartRoutine([](bool& flag, int& n) -> Routine {
        co_await WaitUntil([&] {
            ++n;
            return flag;
        });
        Note("through");
    }(open, checks));
    EXPECT_EQ(checks, 1);
    FramesLog(2, 0.25f);
    EXPECT_EQ(checks, 3);
    open = true;
    auto frames = FramesLog(2, 0.25f);
    EXPECT_THAT(frames[0], ElementsAre("through"));
    // One check at the start, two in the closed frames and one in the frame that let it through
    // make 4; the frame after that adds none.
    EXPECT_EQ(checks, 4);
}

TEST_F(RoutineTest, RoutineStartedDuringTheRoutinePassWaitsForTheNextFrame) {
    Probe& p = *probe_;
    p.StartRoutine([](Probe& owner) -> Routine {
        co_await NextFrame{};
        Note("first");
        // Counter runs at once to its Wait(0). Although that wait is due immediately, the pass
        // already under way does not pick it up, so "late 0" comes a frame later.
        owner.StartRoutine(Counter("late", 0, 1));
    }(p));
    auto frames = FramesLog(2, 0.25f);
    EXPECT_THAT(frames[0], ElementsAre("first"));
    EXPECT_THAT(frames[1], ElementsAre("late 0"));
}

// Delayed calls by method name.

TEST_F(RoutineTest, InvokeCallsTheMethodByNameAfterTheDelay) {
    EXPECT_TRUE(probe_->Invoke("Ping", 0.5f));
    EXPECT_TRUE(probe_->IsInvoking("Ping"));
    // Add is a method the probe does have, so false here means no pending call, whereas Invoke
    // with an unknown name is refused.
    EXPECT_FALSE(probe_->IsInvoking("Add"));
    EXPECT_FALSE(probe_->Invoke("NoSuchMethod", 0.1f));
    auto frames = FramesLog(3, 0.25f);
    EXPECT_THAT(frames[0], IsEmpty());
    EXPECT_THAT(frames[1], ElementsAre("P.Ping"));
    EXPECT_THAT(frames[2], IsEmpty());
    EXPECT_FALSE(probe_->IsInvoking("Ping"));
}

TEST_F(RoutineTest, InvokeFollowsScaledTime) {
    Time::SetScale(0);
    probe_->Invoke("Ping", 0.25f);
    FramesLog(4, 0.25f);
    EXPECT_EQ(CountInJournal("P.Ping"), 0);
    EXPECT_TRUE(probe_->IsInvoking("Ping"));
    Time::SetScale(1);
    // One frame of 0.25 is the whole delay, so the call must have kept its full time while the
    // scale was 0.
    runtime_.Frame(0.25f);
    EXPECT_EQ(CountInJournal("P.Ping"), 1);
}

TEST_F(RoutineTest, CancelInvokeDropsPendingCalls) {
    probe_->Invoke("Ping", 0.25f);
    probe_->Invoke("Ping", 0.5f);
    probe_->Invoke("Add", 0.25f);
    // Drops both pending calls of that name, whatever their delays, and leaves those of other
    // methods.
    probe_->CancelInvoke("Ping");
    EXPECT_FALSE(probe_->IsInvoking("Ping"));
    EXPECT_TRUE(probe_->IsInvoking("Add"));
    auto frames = FramesLog(3, 0.25f);
    EXPECT_THAT(frames[0], ElementsAre("P.Add 0"));
    EXPECT_THAT(frames[1], IsEmpty());

    probe_->Invoke("Ping", 0.25f);
    probe_->Invoke("Add", 0.25f);
    // Without a name it drops every pending call of the component.
    probe_->CancelInvoke();
    frames = FramesLog(2, 0.25f);
    EXPECT_THAT(frames[0], IsEmpty());
    probe_->CancelInvoke("NoSuchMethod");  // ignored
}

TEST_F(RoutineTest, DelayedCallOfADestroyedComponentNeverRuns) {
    probe_->Invoke("Ping", 0.5f);
    runtime_.scene()->Destroy(probe_->object());
    runtime_.Frame(0.25f);
    // A new component may take the destroyed one's place in memory and in the handle table.
    Probe& successor = AddProbe(*runtime_.scene(), "P");
    EXPECT_FALSE(successor.IsInvoking("Ping"));
    TakeJournal();
    // The successor is also named "P", so a call that reached it by mistake would show up as
    // "P.Ping". The three frames run well past the original delay of 0.5.
    auto frames = FramesLog(3, 0.25f);
    for (const auto& f : frames)
        EXPECT_THAT(f, IsEmpty());
}

TEST_F(RoutineTest, InvokeMadeDuringAFrameWaitsForTheNextOne) {
    bool asked = false;
    probe_->on_hook = [&](Probe& self, std::string_view hook) {
        // Update runs in both frames; the flag keeps it to a single request, made in the first.
        // Even with a delay of 0 that call runs in the second frame.
        if (hook == "Update" && !asked) {
            asked = true;
            self.Invoke("Ping", 0);
        }
    };
    runtime_.Frame(0.25f);
    EXPECT_EQ(CountInJournal("P.Ping"), 0);
    runtime_.Frame(0.25f);
    EXPECT_EQ(CountInJournal("P.Ping"), 1);
}

}  // namespace
}  // namespace engine
