// Hooks that change the tree while activation or destruction walks it: the walk must not skip,
// repeat or lose anything, and nothing may be freed without its OnDestroy.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "SceneKit.h"

namespace engine {
namespace {

using testing::CountInJournal;
using testing::Journal;
using testing::Probe;
using testing::SceneTest;
using testing::TakeJournal;

using TreeWalkTest = SceneTest;

/// P with children A, B, C (each with a Probe), and a root R to move things to.
struct Family {
    SceneObject* p;
    Probe* a;
    Probe* b;
    Probe* c;
    SceneObject* r;
};
Family MakeFamily(Scene& scene, bool active = true) {
    SceneObject& p = scene.CreateObject("P");
    p.SetActive(active);
    Probe& a = scene.CreateObject("A", &p).AddComponent<Probe>();
    Probe& b = scene.CreateObject("B", &p).AddComponent<Probe>();
    Probe& c = scene.CreateObject("C", &p).AddComponent<Probe>();
    SceneObject& r = scene.CreateObject("R");
    return {&p, &a, &b, &c, &r};
}

struct MoveCase {
    const char* name;
    const char* hook;  // the hook of A that changes the tree
    std::function<void(Family&, Scene&)> act;
};

class ActivationMoveTest : public SceneTest, public ::testing::WithParamInterface<MoveCase> {};

// P starts inactive, so nothing under it was created yet; switching it on walks A, B, C. A's hook changes P's
// child list under the walk.
TEST_P(ActivationMoveTest, EverySiblingIsWokenOnce) {
    Scene& scene = RunEmpty();
    Family f = MakeFamily(scene, false);
    TakeJournal();
    bool done = false;
    f.a->on_hook = [&](Probe&, std::string_view hook) {
        if (done || hook != GetParam().hook) return;
        done = true;
        GetParam().act(f, scene);
    };
    f.p->SetActive(true);
    EXPECT_TRUE(done);
    for (const char* o : {"B", "C"}) {
        EXPECT_EQ(CountInJournal(std::string(o) + ".Awake"), 1) << o;
        EXPECT_EQ(CountInJournal(std::string(o) + ".OnEnable"), 1) << o;
    }
    EXPECT_TRUE(f.b->IsActiveAndEnabled());
    EXPECT_TRUE(f.c->IsActiveAndEnabled());
    EXPECT_EQ(CountInJournal("A.Awake"), 1);
    f.a->on_hook = nullptr;
}

INSTANTIATE_TEST_SUITE_P(
    Hooks, ActivationMoveTest,
    ::testing::Values(MoveCase{"AwakeMovesItselfToTheRoots", "Awake",
                               [](Family& f, Scene&) { f.a->object().SetParent(nullptr); }},
                      MoveCase{"OnEnableMovesItselfUnderAnotherRoot", "OnEnable",
                               [](Family& f, Scene&) { f.a->object().SetParent(f.r); }},
                      MoveCase{"AwakeMovesItselfLast", "Awake",
                               [](Family& f, Scene&) { f.a->object().SetSiblingIndex(2); }},
                      MoveCase{"OnEnableMovesANextSiblingFirst", "OnEnable",
                               [](Family& f, Scene&) { f.c->object().SetSiblingIndex(0); }},
                      MoveCase{"AwakeAddsASiblingFirst", "Awake",
                               [](Family& f, Scene& s) { s.CreateObject("New", f.p).SetSiblingIndex(0); }}),
    [](const auto& info) { return std::string(info.param.name); });

struct DestroyCase {
    const char* name;
    const char* hook;
    std::function<void(Family&, Scene&)> act;
};

class DestructionMoveTest : public SceneTest, public ::testing::WithParamInterface<DestroyCase> {};

// Destroying P takes A, B and C with it, whatever A's hooks do to the tree meanwhile: each gets
// OnDisable and OnDestroy once, and nothing of the doomed tree stays behind half-destroyed.
TEST_P(DestructionMoveTest, EveryMemberOfTheDoomedTreeGetsItsHooksAndGoes) {
    Scene& scene = RunEmpty();
    Family f = MakeFamily(scene);
    runtime_.Frame(0.01f);
    TakeJournal();
    bool done = false;
    f.a->on_hook = [&](Probe&, std::string_view hook) {
        if (done || hook != GetParam().hook) return;
        done = true;
        GetParam().act(f, scene);
    };
    Ref<Probe> a(f.a), b(f.b), c(f.c);
    scene.Destroy(*f.p);
    runtime_.Frame(0.01f);
    EXPECT_TRUE(done);
    for (const char* o : {"A", "B", "C"}) {
        EXPECT_EQ(CountInJournal(std::string(o) + ".OnDisable"), 1) << o;
        EXPECT_EQ(CountInJournal(std::string(o) + ".OnDestroy"), 1) << o;
    }
    EXPECT_FALSE(a) << "the object that moved went with the tree it was in when destroyed";
    EXPECT_FALSE(b);
    EXPECT_FALSE(c);
    ASSERT_EQ(scene.roots().size(), 1u);
    EXPECT_EQ(scene.roots()[0]->name(), "R");
    EXPECT_EQ(f.r->child_count(), 0);
    if (Probe* left = a.get()) left->on_hook = nullptr;
}

INSTANTIATE_TEST_SUITE_P(
    Hooks, DestructionMoveTest,
    ::testing::Values(DestroyCase{"OnDisableMovesItselfToTheRoots", "OnDisable",
                                  [](Family& f, Scene&) { f.a->object().SetParent(nullptr); }},
                      DestroyCase{"OnDestroyMovesItselfToTheRoots", "OnDestroy",
                                  [](Family& f, Scene&) { f.a->object().SetParent(nullptr); }},
                      DestroyCase{"OnDestroyMovesItselfUnderAnotherRoot", "OnDestroy",
                                  [](Family& f, Scene&) { f.a->object().SetParent(f.r); }},
                      DestroyCase{"OnDestroyMovesItselfLast", "OnDestroy",
                                  [](Family& f, Scene&) { f.a->object().SetSiblingIndex(2); }},
                      DestroyCase{"OnDisableMovesASiblingOut", "OnDisable",
                                  [](Family& f, Scene&) { f.b->object().SetParent(f.r); }},
                      DestroyCase{"OnDestroyDestroysItselfAndASibling", "OnDestroy",
                                  [](Family& f, Scene& s) {
                                      s.Destroy(f.a->object());
                                      s.Destroy(f.c->object());
                                  }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TreeWalkTest, ObjectsAddedOrMovedIntoADyingTreeGoWithItAfterTheirOwnHooks) {
    Scene& scene = RunEmpty();
    Family f = MakeFamily(scene);
    Probe& outsider = scene.CreateObject("Outsider").AddComponent<Probe>();
    runtime_.Frame(0.01f);
    TakeJournal();
    Probe* born = nullptr;
    f.a->on_hook = [&](Probe&, std::string_view hook) {
        if (hook != "OnDisable") return;
        // Still active here: C has not been switched off yet.
        born = &scene.CreateObject("Born", &f.c->object()).AddComponent<Probe>();
        outsider.object().SetParent(&f.b->object());
    };
    Ref<Probe> a(f.a), outsider_ref(&outsider);
    scene.Destroy(*f.p);
    runtime_.Frame(0.01f);
    ASSERT_NE(born, nullptr);
    for (const char* o : {"Born", "Outsider"}) {
        EXPECT_EQ(CountInJournal(std::string(o) + ".OnDestroy"), 1) << o;
    }
    EXPECT_EQ(CountInJournal("Born.Awake"), 1);
    EXPECT_EQ(CountInJournal("Born.OnDisable"), CountInJournal("Born.OnEnable"));
    EXPECT_FALSE(outsider_ref);
    ASSERT_EQ(scene.roots().size(), 1u);
    EXPECT_EQ(scene.roots()[0]->name(), "R");
    if (Probe* left = a.get()) left->on_hook = nullptr;
}

TEST_F(TreeWalkTest, AnObjectThatEscapedADestroyedTreeBeforeItRanCanBeDestroyedLater) {
    // A move made before the destroy runs is not a move under the walk: the object is simply
    // elsewhere by then, stays, and can be destroyed on its own afterwards.
    Scene& scene = RunEmpty();
    Family f = MakeFamily(scene);
    runtime_.Frame(0.01f);
    scene.Destroy(*f.p);
    f.a->object().SetParent(f.r);
    runtime_.Frame(0.01f);
    ASSERT_EQ(f.r->child_count(), 1);
    EXPECT_FALSE(f.a->object().pending_destroy());
    scene.Destroy(f.a->object());
    EXPECT_TRUE(f.a->object().pending_destroy());
    runtime_.Frame(0.01f);
    EXPECT_EQ(f.r->child_count(), 0);
    EXPECT_EQ(CountInJournal("A.OnDestroy"), 1);
}

TEST_F(TreeWalkTest, HooksThatSwitchOffOrDestroyDuringActivationLeaveAConsistentTree) {
    Scene& scene = RunEmpty();
    Family f = MakeFamily(scene, false);
    TakeJournal();
    f.a->on_hook = [&](Probe& self, std::string_view hook) {
        if (hook == "Awake") self.object().SetActive(false);  // its own object goes off again
    };
    f.b->on_hook = [&](Probe&, std::string_view hook) {
        if (hook == "OnEnable") scene.Destroy(f.c->object());  // destroyed at the end of the frame
    };
    f.p->SetActive(true);
    EXPECT_FALSE(f.a->IsActiveAndEnabled());
    EXPECT_EQ(CountInJournal("A.OnEnable"), 0);
    EXPECT_TRUE(f.b->IsActiveAndEnabled());
    EXPECT_EQ(CountInJournal("C.Awake"), 1) << "a pending destroy still wakes the object this frame";
    runtime_.Frame(0.01f);
    EXPECT_EQ(CountInJournal("C.OnDestroy"), 1);
    EXPECT_EQ(f.p->child_count(), 2);
    f.a->on_hook = nullptr;
    f.b->on_hook = nullptr;
}

}  // namespace
}  // namespace engine
