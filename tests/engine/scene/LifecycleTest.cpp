/*
 * Pins the order in which a running scene calls its components' hooks, from creation through
 * start, physics steps and updates to destruction at the end of the frame. A Probe notes
 * "object.hook" in a shared journal and can run a test's on_hook from inside the call. Tests build
 * a scene, advance runtime_ by chosen frame lengths and compare the journal. TakeJournal also
 * empties it, so a call just before the measured frame discards the set-up entries. Frame lengths
 * matter: with a physics step of 0.02, a first frame of 0.005 has no FixedUpdate.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "SceneKit.h"
#include "engine/core/Callback.h"
#include "engine/core/Log.h"
#include "engine/scene/Routine.h"
#include "engine/scene/Time.h"

namespace engine {
namespace {

using testing::CountInJournal;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::Journal;
using testing::Note;
using testing::Probe;
using testing::SceneTest;
using testing::TakeJournal;
using Entries = std::vector<std::string>;

/// The entries of one object ("A." prefix), in order.
Entries Of(const Entries& journal, const std::string& object) {
    // The dot belongs to the prefix, so asking for "B" does not pick up "B1.Awake"; rfind from
    // position 0 matches at the start only.
    Entries out;
    for (const auto& e : journal)
        if (e.rfind(object + ".", 0) == 0) out.push_back(e);
    return out;
}
/// Position of the first / last entry that ends with `.hook`, or -1.
int FirstOf(const Entries& journal, const std::string& hook) {
    // The leading dot keeps "Update" from matching "A.FixedUpdate" or "A.LateUpdate".
    for (std::size_t i = 0; i < journal.size(); ++i)
        if (journal[i].ends_with("." + hook)) return static_cast<int>(i);
    return -1;
}
int LastOf(const Entries& journal, const std::string& hook) {
    // The index is tested before it is decremented, so the unsigned counter reaches 0 without
    // wrapping and an empty journal ends the loop at once.
    for (std::size_t i = journal.size(); i-- > 0;)
        if (journal[i].ends_with("." + hook)) return static_cast<int>(i);
    return -1;
}

using LifecycleTest = SceneTest;

TEST_F(LifecycleTest, LoadedSceneCreatesEveryActiveObjectBeforeAnyFirstFrame) {
    auto scene = std::make_unique<Scene>("Level");
    SceneObject& a = scene->CreateObject("A");
    a.AddComponent<Probe>();
    scene->CreateObject("B", &a).AddComponent<Probe>();
    SceneObject& off = scene->CreateObject("Off");
    off.AddComponent<Probe>();
    // Switched off before the scene runs, so even Awake is held back, not just OnEnable.
    off.SetActive(false);
    EXPECT_THAT(Journal(), IsEmpty()) << "a scene that has not started calls nothing";

    // The move hands over ownership but leaves the Scene at its address, so references taken from
    // it earlier stay usable.
    Run(std::move(scene));
    Entries created = TakeJournal();
    EXPECT_THAT(Of(created, "A"), ElementsAre("A.Awake", "A.OnEnable"));
    EXPECT_THAT(Of(created, "B"), ElementsAre("B.Awake", "B.OnEnable"));
    EXPECT_THAT(Of(created, "Off"), IsEmpty());
    EXPECT_EQ(FirstOf(created, "Start"), -1);

    // Two frames of 0.005 add up to 0.01, half a physics step, which is why no FixedUpdate shows
    // up in this test.
    runtime_.Frame(0.005f);
    Entries first = TakeJournal();
    for (const char* o : {"A", "B"})
        EXPECT_THAT(Of(first, o), ElementsAre(std::string(o) + ".Start", std::string(o) + ".Update",
                                              std::string(o) + ".LateUpdate"));
    // The order holds across objects, not just within one: the last Start of the frame comes
    // before the first Update, and the last Update before the first LateUpdate.
    EXPECT_LT(LastOf(first, "Start"), FirstOf(first, "Update"));
    EXPECT_LT(LastOf(first, "Update"), FirstOf(first, "LateUpdate"));

    runtime_.Frame(0.005f);
    EXPECT_THAT(Of(TakeJournal(), "A"), ElementsAre("A.Update", "A.LateUpdate")) << "Start runs once";
}

TEST_F(LifecycleTest, InactiveObjectIsCreatedWhenFirstActivated) {
    auto scene = std::make_unique<Scene>("Level");
    SceneObject& off = scene->CreateObject("Off");
    off.AddComponent<Probe>();
    off.SetActive(false);
    SceneObject& never = scene->CreateObject("Never");
    never.AddComponent<Probe>();
    never.SetActive(false);
    Run(std::move(scene));
    Frames(3, 0.02f);
    EXPECT_THAT(TakeJournal(), IsEmpty());

    // Activation runs Awake and OnEnable inside the call; Start waits for the next frame.
    off.SetActive(true);
    EXPECT_THAT(TakeJournal(), ElementsAre("Off.Awake", "Off.OnEnable"));
    runtime_.Frame(0.02f);
    EXPECT_THAT(TakeJournal(), ElementsAre("Off.Start", "Off.FixedUpdate", "Off.Update", "Off.LateUpdate"));

    off.SetActive(false);
    off.SetActive(true);
    // The earlier frames were whole steps, so this 0.01 is half a step and brings no FixedUpdate.
    runtime_.Frame(0.01f);
    EXPECT_THAT(TakeJournal(), ElementsAre("Off.OnDisable", "Off.OnEnable", "Off.Update", "Off.LateUpdate"))
        << "no second Awake or Start";

    // Destroying an object that was never created calls nothing on it.
    runtime_.scene()->Destroy(never);
    // Destroy only makes a request; the frame has to end before Find stops returning the object.
    runtime_.Frame(0.01f);
    EXPECT_THAT(Of(TakeJournal(), "Never"), IsEmpty());
    EXPECT_EQ(runtime_.scene()->Find("Never"), nullptr);
}

TEST_F(LifecycleTest, ObjectCreatedDuringAFrameIsCreatedAtOnceAndStartsNextFrame) {
    Scene& scene = RunEmpty();
    Probe& maker = AddProbe(scene, "Maker");
    bool awake_inside_call = false;
    maker.on_hook = [&](Probe& self, std::string_view hook) {
        // on_hook runs for each hook of the maker, so this lets through Update alone, and the Find
        // keeps a later frame from making a second "New".
        if (hook != "Update" || self.scene()->Find("New")) return;
        AddProbe(*self.scene(), "New");
        // Counted while the maker's Update is still running, which proves that creation happens
        // inside AddProbe and is not put off to the end of the frame.
        awake_inside_call = CountInJournal("New.Awake") == 1 && CountInJournal("New.OnEnable") == 1;
    };
    TakeJournal();

    runtime_.Frame(0.01f);
    EXPECT_TRUE(awake_inside_call);
    EXPECT_THAT(Of(TakeJournal(), "New"), ElementsAre("New.Awake", "New.OnEnable"))
        << "no update in the frame it was made in";

    // The 0.01 left from the frame before plus 0.02 makes 0.03, enough for exactly one physics
    // step.
    runtime_.Frame(0.02f);
    Entries next = TakeJournal();
    EXPECT_THAT(Of(next, "New"), ElementsAre("New.Start", "New.FixedUpdate", "New.Update", "New.LateUpdate"));
    EXPECT_LT(FirstOf(next, "Start"), FirstOf(next, "FixedUpdate"));
}

// A component whose Start makes another of its kind (a spawner copying its own template) would,
// started in the pass that made it, never let the first frame end: each frame makes one, no more.
TEST_F(LifecycleTest, ComponentMadeByAStartStartsAtTheStartOfTheNextFrame) {
    Scene& scene = RunEmpty();
    int made = 0;
    // A std::function rather than auto, because the lambda has to name itself to hand itself on.
    // It is captured by reference and must outlive the frames run below.
    std::function<void(Probe&, std::string_view)> copy_self = [&](Probe& self, std::string_view hook) {
        if (hook != "Start" || made >= 50) return;  // the bound keeps a broken engine from running away
        ++made;
        Probe& next = AddProbe(*self.scene(), "Gen" + std::to_string(made));
        // Awake and OnEnable have already run inside AddProbe, but Start has not, so setting the
        // hook here is early enough for the copy to make the next one.
        next.on_hook = copy_self;
    };
    AddProbe(scene, "Gen0").on_hook = copy_self;
    TakeJournal();

    runtime_.Frame(0.02f);
    EXPECT_EQ(made, 1);
    EXPECT_THAT(Of(TakeJournal(), "Gen1"), ElementsAre("Gen1.Awake", "Gen1.OnEnable"))
        << "created inside the Start that made it, and nothing more in that frame";

    runtime_.Frame(0.02f);
    Entries next = TakeJournal();
    EXPECT_EQ(made, 2);
    EXPECT_THAT(Of(next, "Gen1"),
                ElementsAre("Gen1.Start", "Gen1.FixedUpdate", "Gen1.Update", "Gen1.LateUpdate"));
    EXPECT_EQ(FirstOf(next, "Start"), 0) << "its Start opens the frame, before every physics step";
    EXPECT_THAT(Of(next, "Gen2"), ElementsAre("Gen2.Awake", "Gen2.OnEnable"));

    Frames(8, 0.02f);
    // Two frames made two and eight more make ten. With Gen0 that gives 11 roots, the last of
    // which, Gen10, has been created but not started.
    EXPECT_EQ(made, 10) << "one a frame";
    EXPECT_EQ(scene.roots().size(), 11u);
}

// Components that wait for the next frame keep their place in the queue: one switched off before
// that frame does not start, one destroyed is forgotten, the others start in the order they joined.
TEST_F(LifecycleTest, ComponentsQueuedByAStartKeepTheirTurnThroughSwitchesAndDestroys) {
    Scene& scene = RunEmpty();
    Probe& maker = AddProbe(scene, "Maker");
    // All four are made in one Start, so they wait in the queue together. B is then switched off
    // and C destroyed before their turn comes.
    maker.on_hook = [](Probe& self, std::string_view hook) {
        if (hook != "Start") return;
        for (const char* name : {"A", "B", "C", "D"})
            AddProbe(*self.scene(), name);
        self.scene()->Find("B")->GetComponent<Probe>()->SetEnabled(false);
        self.scene()->Destroy(*self.scene()->Find("C"));
    };
    runtime_.Frame(0.02f);
    TakeJournal();

    runtime_.Frame(0.02f);
    Entries next = TakeJournal();
    EXPECT_THAT(Of(next, "A"), ElementsAre("A.Start", "A.FixedUpdate", "A.Update", "A.LateUpdate"));
    EXPECT_THAT(Of(next, "B"), IsEmpty());
    EXPECT_THAT(Of(next, "C"), IsEmpty()) << "destroyed at the end of the frame it was made in";
    // Keeps just the Start entries, across all objects, so the check sees the order of the queue:
    // D follows A directly, with no gap or swap left by B and C.
    Entries starts;
    std::copy_if(next.begin(), next.end(), std::back_inserter(starts),
                 [](const std::string& e) { return e.ends_with(".Start"); });
    EXPECT_THAT(starts, ElementsAre("A.Start", "D.Start"));

    // B has lost its place in that frame but not its Start: OnEnable comes at once, Start at the
    // opening of the next frame.
    scene.Find("B")->GetComponent<Probe>()->SetEnabled(true);
    runtime_.Frame(0.02f);
    EXPECT_THAT(Of(TakeJournal(), "B"),
                ElementsAre("B.OnEnable", "B.Start", "B.FixedUpdate", "B.Update", "B.LateUpdate"));
}

TEST_F(LifecycleTest, ComponentAddedToAnActiveObjectIsCreatedAtOnce) {
    Scene& scene = RunEmpty();
    SceneObject& o = scene.CreateObject("O");
    Probe& p = o.AddComponent<Probe>();
    // No frame has run yet, so both entries can only come from AddComponent itself.
    EXPECT_THAT(TakeJournal(), ElementsAre("O.Awake", "O.OnEnable"));
    EXPECT_TRUE(p.IsActiveAndEnabled());
    EXPECT_EQ(p.scene(), &scene);
}

// A scene source with two known names. Each load builds a new scene holding one root, named after
// the scene plus "Obj", with a Probe on it, so the journal shows which scene an entry came from.
class TestScenes : public SceneSource {
public:
    const std::vector<std::string>& BuildList() const override { return names_; }
    bool CanLoad(std::string_view name) const override {
        return std::find(names_.begin(), names_.end(), name) != names_.end();
    }
    Expected<std::unique_ptr<Scene>> Load(std::string_view name) override {
        // An unknown name comes back as an error instead of an empty scene, which is what lets the
        // tests check that a failed load keeps the current one.
        if (!CanLoad(name)) return MakeError("no scene " + std::string(name));
        auto scene = std::make_unique<Scene>(std::string(name));
        scene->CreateObject(std::string(name) + "Obj").AddComponent<Probe>();
        return scene;
    }

private:
    // The position is the build index the tests rely on: First is 0, Next is 1.
    std::vector<std::string> names_{"First", "Next"};
};

// The first frame sets everything up and the second is the one measured. By then a new object, a
// waiting routine, a timed call, a destroy request and a scene load all fall due in the same
// frame, so each phase leaves an entry.
TEST_F(LifecycleTest, OneFrameRunsItsPhasesInOrder) {
    TestScenes scenes;
    runtime_.SetSceneSource(&scenes);
    const Connection loaded = runtime_.onSceneLoaded.Connect([](Scene& s) { Note("loaded " + s.name()); });
    const Connection hook = runtime_.ConnectStepHook([](float step) {
        Note("hook");
        EXPECT_FLOAT_EQ(step, 0.02f);
        EXPECT_TRUE(Time::InPhysicsStep());
    });
    ASSERT_TRUE(runtime_.LoadSceneNow("First").ok());
    EXPECT_EQ(runtime_.scene()->build_index(), 0);
    Probe& old = *runtime_.scene()->FindFirst<Probe>();
    old.on_hook = [this](Probe& self, std::string_view hook) {
        if (hook != "Update") return;
        if (Time::FrameCount() == 1) {
            AddProbe(*self.scene(), "Late");
            // The lambda captures nothing on purpose: its closure is gone at the end of this
            // statement, while the coroutine resumes a frame later and could not reach captures
            // any more.
            self.StartRoutine([]() -> Routine {
                co_await Wait(0.01f);
                Note("routine");
            }());
            // Like the routine's wait, 0.01 is shorter than the next frame's 0.02, so both come
            // due there, after the updates.
            EXPECT_TRUE(self.Invoke("Ping", 0.01f));
        } else if (Time::FrameCount() == 2) {
            // Both requests are made in Update, yet FirstObj still gets its Ping and LateUpdate:
            // the destroy and then the load are carried out when the frame ends.
            self.scene()->Destroy(self.object());
            EXPECT_TRUE(runtime_.LoadScene("Next"));
        }
    };
    runtime_.Frame(0.02f);
    // Drops the set-up entries, among them "loaded First" and the first frame's own hooks.
    TakeJournal();

    runtime_.Frame(0.02f);
    // The step hook follows the FixedUpdate of every component. After the updates come the routine
    // and the timed call, then the late updates. The load is announced only once the new scene's
    // objects have been created.
    EXPECT_THAT(TakeJournal(), ElementsAre("Late.Start", "FirstObj.FixedUpdate", "Late.FixedUpdate", "hook",
                                           "FirstObj.Update", "Late.Update", "routine", "FirstObj.Ping",
                                           "FirstObj.LateUpdate", "Late.LateUpdate", "FirstObj.OnDisable",
                                           "FirstObj.OnDestroy",                // end-of-frame destroys
                                           "Late.OnDisable", "Late.OnDestroy",  // the old scene goes
                                           "NextObj.Awake", "NextObj.OnEnable", "loaded Next"));
    EXPECT_EQ(runtime_.scene()->name(), "Next");
    EXPECT_EQ(runtime_.scene()->build_index(), 1);
}

TEST_F(LifecycleTest, SceneLoadRequestsAreCheckedAndKeepTheSceneOnFailure) {
    TestScenes scenes;
    LogCapture log;
    EXPECT_FALSE(runtime_.LoadScene("First")) << "no source yet";
    EXPECT_FALSE(runtime_.LoadSceneNow("First").ok());
    runtime_.SetSceneSource(&scenes);
    EXPECT_FALSE(runtime_.LoadScene("Missing"));
    // With two scenes the valid indexes are 0 and 1, so 2 is the first one past the end.
    EXPECT_FALSE(runtime_.LoadScene(2));
    EXPECT_FALSE(runtime_.LoadScene(-1));
    EXPECT_EQ(runtime_.BuildIndexOf("Next"), 1);
    EXPECT_EQ(runtime_.BuildIndexOf("Missing"), -1);
    EXPECT_TRUE(log.Contains("Missing"));

    ASSERT_TRUE(runtime_.LoadScene(1));
    // No scene has been run in this test, so a null scene shows that LoadScene only queued the
    // request. The frame then carries it out without an old scene to replace.
    EXPECT_EQ(runtime_.scene(), nullptr) << "a requested load waits for the end of the frame";
    runtime_.Frame(0.01f);
    ASSERT_NE(runtime_.scene(), nullptr);
    EXPECT_EQ(runtime_.scene()->name(), "Next");

    // Compares the address, not the name, so that a reloaded scene of the same name would not pass
    // for the one that was kept.
    Scene* before = runtime_.scene();
    EXPECT_FALSE(runtime_.LoadSceneNow("Missing").ok());
    EXPECT_EQ(runtime_.scene(), before);
}

// One run: `frames` frames of `frame` seconds at time scale `scale`, with physics steps of `step`
// seconds. The expected count is the whole number of steps in frame * frames * scale, unless a
// long frame is cut.
struct StepCase {
    const char* name;
    float frame;
    int frames;
    float scale;
    float step;
    int fixed_updates;
};

class StepCountTest : public SceneTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(StepCountTest, PhysicsStepsComeFromScaledTime) {
    const StepCase& c = GetParam();
    Scene& scene = RunEmpty();
    Probe& p = AddProbe(scene, "P");
    int hooks = 0;
    // Counts steps apart from any component, so hooks and FixedUpdate calls must agree, also when
    // there are none.
    runtime_.AddStepHook(scene, [&](float) { ++hooks; });
    Time::SetScale(c.scale);
    Time::SetStepDuration(c.step);
    TakeJournal();
    Frames(c.frames, c.frame);
    EXPECT_EQ(CountInJournal("P.FixedUpdate"), c.fixed_updates);
    EXPECT_EQ(hooks, c.fixed_updates);
    EXPECT_EQ(CountInJournal("P.Update"), c.frames) << "every frame has exactly one update";
    EXPECT_EQ(CountInJournal("P.LateUpdate"), c.frames);
    (void)p;
}

// RemainderCarriesOver: 0.05 holds two steps and leaves 0.01, so the next frame has 0.06 for three
// more, 5 in all. HalfSpeed: 0.1 * 2 * 0.5 is 0.1, again 5 steps. TinyFramesAddUp: five times
// 0.004 just fills one step. StallIsCut: a frame of one second would need 50 steps, but 16 run, so
// a stall cannot pile up physics work.
INSTANTIATE_TEST_SUITE_P(Frames, StepCountTest,
                         ::testing::Values(StepCase{"OneStepAFrame", 0.02f, 5, 1, 0.02f, 5},
                                           StepCase{"ShortFramesSkipSteps", 0.01f, 6, 1, 0.02f, 3},
                                           StepCase{"TinyFramesAddUp", 0.004f, 5, 1, 0.02f, 1},
                                           StepCase{"RemainderCarriesOver", 0.05f, 2, 1, 0.02f, 5},
                                           StepCase{"LongFrameSeveralSteps", 0.1f, 1, 1, 0.02f, 5},
                                           StepCase{"HalfSpeed", 0.1f, 2, 0.5f, 0.02f, 5},
                                           StepCase{"StoppedTime", 0.1f, 3, 0, 0.02f, 0},
                                           StepCase{"LongerStep", 0.1f, 2, 1, 0.05f, 4},
                                           StepCase{"StallIsCut", 1.0f, 1, 1, 0.02f, 16}),
                         [](const ::testing::TestParamInfo<StepCase>& info) {
                             // The case name becomes part of the test's name, so it must be unique
                             // and free of spaces and punctuation.
                             return std::string(info.param.name);
                         });

TEST_F(LifecycleTest, DisabledComponentsAndInactiveObjectsGetNoUpdates) {
    Scene& scene = RunEmpty();
    Probe& comp = AddProbe(scene, "Comp");
    Probe& obj = AddProbe(scene, "Obj");
    runtime_.Frame(0.02f);
    TakeJournal();

    comp.SetEnabled(false);
    obj.object().SetActive(false);
    EXPECT_FALSE(comp.IsActiveAndEnabled());
    EXPECT_FALSE(obj.IsActiveAndEnabled());
    // Switching the object off leaves the component's own flag alone; being active and enabled
    // needs both.
    EXPECT_TRUE(obj.enabled());
    EXPECT_THAT(TakeJournal(), ElementsAre("Comp.OnDisable", "Obj.OnDisable"));
    Frames(3, 0.02f);
    EXPECT_THAT(TakeJournal(), IsEmpty());
    comp.SetEnabled(false);  // already off: nothing happens
    EXPECT_THAT(TakeJournal(), IsEmpty());

    comp.SetEnabled(true);
    obj.object().SetActive(true);
    // Switching back on repeats OnEnable only. Awake and Start ran before and do not come again.
    EXPECT_THAT(TakeJournal(), ElementsAre("Comp.OnEnable", "Obj.OnEnable"));
    runtime_.Frame(0.02f);
    Entries back = TakeJournal();
    EXPECT_THAT(Of(back, "Comp"), ElementsAre("Comp.FixedUpdate", "Comp.Update", "Comp.LateUpdate"));
    EXPECT_THAT(Of(back, "Obj"), ElementsAre("Obj.FixedUpdate", "Obj.Update", "Obj.LateUpdate"));
}

TEST_F(LifecycleTest, ObjectSwitchedOffAndOnAfterItsTurnIsNotUpdatedTwice) {
    Scene& scene = RunEmpty();
    // B is made before A so that its Update has already run when A's hook switches it.
    Probe& b = AddProbe(scene, "B");
    Probe& a = AddProbe(scene, "A");
    runtime_.Frame(0.005f);
    a.on_hook = [&](Probe&, std::string_view hook) {
        if (hook != "Update" && hook != "LateUpdate") return;
        b.object().SetActive(false);  // a panel restarted by switching it off and on
        b.object().SetActive(true);
    };
    TakeJournal();
    runtime_.Frame(0.005f);
    // The first switch moves B behind A in every list, so A switches it again before its late update.
    EXPECT_THAT(Of(TakeJournal(), "B"), ElementsAre("B.Update", "B.OnDisable", "B.OnEnable", "B.OnDisable",
                                                    "B.OnEnable", "B.LateUpdate"));
    // B now stands behind A, so it is switched off and on before its turn instead of after it; it
    // must still get one call of each kind.
    runtime_.Frame(0.005f);
    EXPECT_EQ(CountInJournal("B.Update"), 1);
    EXPECT_EQ(CountInJournal("B.LateUpdate"), 1);
}

TEST_F(LifecycleTest, ComponentDisabledBeforeItsFirstFrameStartsWhenEnabled) {
    Scene& scene = RunEmpty();
    Probe& p = AddProbe(scene, "P");
    // The Probe was created enabled, so it has had Awake and OnEnable but no Start. That Start
    // stays owed through the two frames spent disabled.
    p.SetEnabled(false);
    Frames(2, 0.02f);
    EXPECT_THAT(TakeJournal(), ElementsAre("P.Awake", "P.OnEnable", "P.OnDisable"));
    p.SetEnabled(true);
    runtime_.Frame(0.02f);
    EXPECT_THAT(TakeJournal(),
                ElementsAre("P.OnEnable", "P.Start", "P.FixedUpdate", "P.Update", "P.LateUpdate"));
}

TEST_F(LifecycleTest, ComponentSwitchedOffBeforeCreationGetsAwakeButNoEnable) {
    auto scene = std::make_unique<Scene>();
    Probe& p = scene->CreateObject("P").AddComponent<Probe>();
    p.SetEnabled(false);
    Run(std::move(scene));
    runtime_.Frame(0.02f);
    // Awake depends on the object being active, OnEnable and Start on the component being enabled
    // as well.
    EXPECT_THAT(TakeJournal(), ElementsAre("P.Awake"));
}

TEST_F(LifecycleTest, DestructionWaitsForTheEndOfTheFrame) {
    Scene& scene = RunEmpty();
    Probe& parent = AddProbe(scene, "Parent");
    Probe& child = AddProbe(scene, "Child", &parent.object());
    // A Ref does not keep its target alive; it reads as null once the target is destroyed, which
    // is checked after the frame.
    Ref<SceneObject> parent_ref(&parent.object());
    Ref<Probe> child_ref(&child);
    struct Host {
        Signal<Host> signal;
        void Raise() { signal.Invoke(); }
    } host;
    Callback<>& signal = host.signal;
    int heard = 0;
    // The listener belongs to the child, which is never destroyed by name: it goes because its
    // parent does.
    signal.Add(child, [&] { ++heard; });
    runtime_.Frame(0.005f);
    TakeJournal();

    parent.on_hook = [&](Probe& self, std::string_view hook) {
        if (hook != "Update") return;
        self.scene()->Destroy(self.object());
        self.scene()->Destroy(self.object());  // a second request changes nothing
        // Until the frame ends the object is only marked: the Ref still resolves and the child is
        // still found by its path.
        EXPECT_TRUE(self.object().pending_destroy());
        EXPECT_EQ(parent_ref.get(), &self.object());
        EXPECT_EQ(self.scene()->Find("Parent/Child"), &child.object());
    };
    runtime_.Frame(0.005f);
    Entries j = TakeJournal();
    EXPECT_THAT(Of(j, "Parent"),
                ElementsAre("Parent.Update", "Parent.LateUpdate", "Parent.OnDisable", "Parent.OnDestroy"));
    EXPECT_THAT(Of(j, "Child"),
                ElementsAre("Child.Update", "Child.LateUpdate", "Child.OnDisable", "Child.OnDestroy"));
    // Both objects finish their late updates before either of them is disabled.
    EXPECT_LT(LastOf(j, "LateUpdate"), FirstOf(j, "OnDisable"));

    EXPECT_EQ(parent_ref.get(), nullptr);
    EXPECT_EQ(child_ref.get(), nullptr);
    EXPECT_EQ(scene.Find("Parent"), nullptr);
    EXPECT_TRUE(scene.roots().empty());
    host.Raise();
    EXPECT_EQ(heard, 0) << "a listener owned by a destroyed component is skipped";
    EXPECT_FALSE(signal.HasListeners());
    runtime_.Frame(0.005f);
    EXPECT_THAT(TakeJournal(), IsEmpty());
}

TEST_F(LifecycleTest, DestroyingAComponentKeepsItsObject) {
    Scene& scene = RunEmpty();
    Probe& p = AddProbe(scene, "P");
    testing::Quiet& q = p.object().AddComponent<testing::Quiet>();
    Ref<Probe> ref(&p);
    runtime_.Frame(0.005f);
    TakeJournal();

    scene.Destroy(p);
    scene.Destroy(p.object().transform());  // a transform cannot be removed
    EXPECT_EQ(p.object().GetComponent<Probe>(), &p) << "still there until the end of the frame";
    runtime_.Frame(0.005f);
    EXPECT_THAT(TakeJournal(), ElementsAre("P.Update", "P.LateUpdate", "P.OnDisable", "P.OnDestroy"));
    EXPECT_EQ(ref.get(), nullptr);
    SceneObject* o = scene.Find("P");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->GetComponent<Probe>(), nullptr);
    EXPECT_EQ(o->GetComponent<testing::Quiet>(), &q);
    // The transform and Quiet are what is left.
    EXPECT_EQ(o->components().size(), 2u);
}

TEST_F(LifecycleTest, DestroyingAnInactiveCreatedObjectCallsOnlyOnDestroy) {
    Scene& scene = RunEmpty();
    Probe& p = AddProbe(scene, "P");
    // This already calls OnDisable, and the journal is emptied after it, so the destroy has only
    // OnDestroy left to call.
    p.object().SetActive(false);
    TakeJournal();
    scene.Destroy(p.object());
    runtime_.Frame(0.01f);
    EXPECT_THAT(TakeJournal(), ElementsAre("P.OnDestroy"));
}

TEST_F(LifecycleTest, ObjectsDestroyedFromOnDestroyGoInTheSameFrame) {
    Scene& scene = RunEmpty();
    Probe& a = AddProbe(scene, "A");
    Probe& b = AddProbe(scene, "B");
    Ref<Probe> b_ref(&b);
    a.on_hook = [&](Probe& self, std::string_view hook) {
        // B is requested while the destroys of this frame are being carried out. The pass has to
        // pick up such late requests, or B would live on into the next frame.
        if (hook == "OnDestroy" && b_ref) self.scene()->Destroy(b_ref->object());
    };
    scene.Destroy(a.object());
    runtime_.Frame(0.01f);
    EXPECT_EQ(b_ref.get(), nullptr);
    EXPECT_TRUE(scene.roots().empty());
}

TEST_F(LifecycleTest, ReplacingTheSceneDestroysEverythingInIt) {
    Scene& scene = RunEmpty();
    Probe& p = AddProbe(scene, "P");
    AddProbe(scene, "Q", &p.object());
    Ref<Probe> ref(&p);
    runtime_.Frame(0.01f);
    TakeJournal();
    // Running a new scene closes the old one, so `scene` and `p` must not be used from here on;
    // the Ref can still be asked.
    RunEmpty();
    Entries j = TakeJournal();
    EXPECT_THAT(Of(j, "P"), ElementsAre("P.OnDisable", "P.OnDestroy"));
    EXPECT_THAT(Of(j, "Q"), ElementsAre("Q.OnDisable", "Q.OnDestroy"));
    // Closing disables the whole scene first and destroys afterwards, so no OnDestroy runs while
    // another component is still enabled.
    EXPECT_LT(LastOf(j, "OnDisable"), FirstOf(j, "OnDestroy"));
    EXPECT_EQ(ref.get(), nullptr);
}

TEST_F(LifecycleTest, ComponentsDestroyedTogetherLeaveTheRestInOrder) {
    Scene& scene = RunEmpty();
    SceneObject& o = scene.CreateObject("O");
    Probe& p = o.AddComponent<Probe>();
    testing::Quiet& q = o.AddComponent<testing::Quiet>();
    testing::UpdateOnly& u = o.AddComponent<testing::UpdateOnly>();
    testing::LateOnly& l = o.AddComponent<testing::LateOnly>();
    testing::FixedBase& f = o.AddComponent<testing::FixedBase>();
    runtime_.Frame(0.02f);
    // Its OnDestroy takes another one of the same object along and adds a new one.
    p.on_hook = [&](Probe& self, std::string_view hook) {
        if (hook != "OnDestroy") return;
        // Requested in the middle of the pass, l goes in that same pass, while the new Quiet joins
        // the list being cleaned up and has to survive.
        self.scene()->Destroy(l);
        self.object().AddComponent<testing::Quiet>();
    };
    scene.Destroy(u);
    scene.Destroy(p);
    // Flushes directly instead of running a frame, so no update comes between the requests and the
    // result.
    engine::SceneTestAccess::FlushDestroys(scene);

    const auto& list = o.components();
    // Six components with the transform, less u, p and l, plus the new Quiet, makes four. The
    // survivors close up in their old order, so f moves from index 5 to 2, and the newcomer is
    // last.
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].get(), &o.transform());
    EXPECT_EQ(list[1].get(), &q);
    EXPECT_EQ(list[2].get(), &f);
    EXPECT_NE(dynamic_cast<testing::Quiet*>(list[3].get()), nullptr);
    EXPECT_EQ(o.ComponentIndex(f), 2);
    // Of the components left, only f takes part in a phase, so one list has a single entry and the
    // others are empty.
    EXPECT_EQ(scene.PhaseCount(0), 0);
    EXPECT_EQ(scene.PhaseCount(1), 1);
    EXPECT_EQ(scene.PhaseCount(2), 0);
    TakeJournal();
    runtime_.Frame(0.02f);
    EXPECT_GT(CountInJournal("O.FixedBase"), 0);
    EXPECT_EQ(CountInJournal("O.LateOnly"), 0);
}

TEST_F(LifecycleTest, ClosingTheSceneWhileItsHooksDestroyAndCreateObjects) {
    Scene& scene = RunEmpty();
    Probe& a = AddProbe(scene, "A");
    Probe& b = AddProbe(scene, "B");
    AddProbe(scene, "B1", &b.object());
    AddProbe(scene, "B2", &b.object());
    Probe& c = AddProbe(scene, "C");
    Ref<SceneObject> b_ref(&b.object());
    Ref<Probe> c_ref(&c);
    runtime_.Frame(0.02f);
    TakeJournal();
    // The last root goes first: its OnDestroy asks for a root not yet destroyed and a subtree, and
    // makes a new object, all while the scene is being closed.
    c.on_hook = [&](Probe& self, std::string_view hook) {
        if (hook != "OnDestroy") return;
        self.scene()->Destroy(*b_ref);
        self.scene()->Destroy(a.object());
        AddProbe(*self.scene(), "Late", b_ref.get());
    };
    b.on_hook = [&](Probe& self, std::string_view hook) {
        // Child 0 is B1, so this asks for a destroy while the scene is still in its disabling
        // pass.
        if (hook == "OnDisable") self.scene()->Destroy(*self.object().child(0));
    };
    // Closes the scene with the hooks above in place. The plain references are dead afterwards, so
    // the checks use names and Refs.
    RunEmpty();
    for (const char* name : {"A", "B", "B1", "B2", "C"}) {
        // Objects requested by a hook are also reached by the closing itself; exactly one call of
        // each kind shows that the two do not add up.
        EXPECT_EQ(CountInJournal(std::string(name) + ".OnDisable"), 1) << name;
        EXPECT_EQ(CountInJournal(std::string(name) + ".OnDestroy"), 1) << name;
    }
    Entries j = TakeJournal();
    EXPECT_LT(LastOf(j, "OnDisable"), FirstOf(j, "OnDestroy"));
    EXPECT_THAT(Of(j, "Late"), IsEmpty()) << "made in a scene that is switched off: never created";
    EXPECT_EQ(b_ref.get(), nullptr);
    EXPECT_EQ(c_ref.get(), nullptr);
}

}  // namespace
}  // namespace engine
