/*
 * Checks the scene tree: sibling order, reparenting, activity inherited from ancestors, and lookup
 * by path, tag and component type. Each test builds a small tree in the scene that RunEmpty
 * returns, changes it through SceneObject or Scene, and then compares names, indices or addresses.
 * Destroying is deferred, so the test that destroys objects flushes the scene before it looks at
 * the lists. The component lookups share one fixture whose tree is partly switched off, which lets
 * the same search be made with and without inactive objects.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "SceneKit.h"
#include "engine/scene/Transform.h"

namespace engine {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::Probe;
using testing::Quiet;
using testing::SceneTest;

// Serves the owning lists, children() and roots(). Comparing names instead of pointers makes a
// failed order readable in the test output.
std::vector<std::string> NamesOf(const std::vector<std::unique_ptr<SceneObject>>& objects) {
    std::vector<std::string> names;
    for (const auto& o : objects)
        names.push_back(o->name());
    return names;
}
// The same for the plain pointers that a tag search collects.
std::vector<std::string> NamesOf(const std::vector<SceneObject*>& objects) {
    std::vector<std::string> names;
    for (const SceneObject* o : objects)
        names.push_back(o->name());
    return names;
}

// Compares each axis within 1e-4, since placements that pass through a rotation and back in float
// need not come out exact.
void ExpectNear(Vector3 a, Vector3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

using HierarchyTest = SceneTest;

TEST_F(HierarchyTest, ChildrenKeepTheirOrderAndSiblingIndex) {
    Scene& scene = RunEmpty();
    SceneObject& parent = scene.CreateObject("Parent");
    for (const char* n : {"A", "B", "C"})
        scene.CreateObject(n, &parent);
    SceneObject& other_root = scene.CreateObject("Other");

    EXPECT_THAT(NamesOf(parent.children()), ElementsAre("A", "B", "C"));
    EXPECT_EQ(parent.child_count(), 3);
    EXPECT_EQ(parent.child(1)->name(), "B");
    // An index past the end or below zero gives null instead of failing, so callers may probe for
    // a child.
    EXPECT_EQ(parent.child(3), nullptr);
    EXPECT_EQ(parent.child(-1), nullptr);
    EXPECT_EQ(parent.child(2)->sibling_index(), 2);
    EXPECT_EQ(parent.child(0)->parent(), &parent);
    // Top-level objects are siblings too, and have no parent object.
    EXPECT_EQ(other_root.sibling_index(), 1);
    EXPECT_EQ(other_root.parent(), nullptr);
    EXPECT_THAT(NamesOf(scene.roots()), ElementsAre("Parent", "Other"));
}

// One move in the list A, B, C, D: which child, the index asked for, and the order that must
// result.
struct SiblingMove {
    const char* name;
    int index;
    std::vector<std::string> order;
};

// SceneTest is already a test fixture, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class SiblingIndexTest : public SceneTest, public ::testing::WithParamInterface<SiblingMove> {};

TEST_P(SiblingIndexTest, SetSiblingIndexMovesAmongSiblings) {
    Scene& scene = RunEmpty();
    SceneObject& parent = scene.CreateObject("Parent");
    for (const char* n : {"A", "B", "C", "D"})
        scene.CreateObject(n, &parent);
    SceneObject* moved = parent.Find(GetParam().name);
    moved->SetSiblingIndex(GetParam().index);
    EXPECT_EQ(NamesOf(parent.children()), GetParam().order);
    // The index is worked out from the expected order and not taken from the request, because a
    // request out of range is clamped: B sent to 99 ends at 3, and C sent to -5 ends at 0.
    const int expected =
        static_cast<int>(std::find(GetParam().order.begin(), GetParam().order.end(), GetParam().name) -
                         GetParam().order.begin());
    EXPECT_EQ(moved->sibling_index(), expected);
    // Moving one child shifts others, so every sibling must report its new place, not just the one
    // that moved.
    for (int i = 0; i < parent.child_count(); ++i)
        EXPECT_EQ(parent.child(i)->sibling_index(), i) << parent.child(i)->name();
}

// The index is the place the object has after the move: A sent to 2 gives B, C, A, D, with two
// siblings before it. B sent to 1 is already there and must change nothing.
INSTANTIATE_TEST_SUITE_P(Moves, SiblingIndexTest,
                         ::testing::Values(SiblingMove{"A", 2, {"B", "C", "A", "D"}},
                                           SiblingMove{"D", 0, {"D", "A", "B", "C"}},
                                           SiblingMove{"B", 1, {"A", "B", "C", "D"}},
                                           SiblingMove{"B", 99, {"A", "C", "D", "B"}},
                                           SiblingMove{"C", -5, {"C", "A", "B", "D"}}));

TEST_F(HierarchyTest, RootObjectsCanBeReordered) {
    Scene& scene = RunEmpty();
    scene.CreateObject("A");
    scene.CreateObject("B");
    SceneObject& c = scene.CreateObject("C");
    // Objects without a parent are reordered by the same call, within the scene's list of roots.
    c.SetSiblingIndex(0);
    EXPECT_THAT(NamesOf(scene.roots()), ElementsAre("C", "A", "B"));
}

/// Every object of the list, and below, tells the position it really has.
void ExpectSiblingIndices(const std::vector<std::unique_ptr<SceneObject>>& list) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        // Compares the index an object reports with the place it is found at; the recursion then
        // does the same for its children, and an empty list ends it.
        EXPECT_EQ(list[i]->sibling_index(), static_cast<int>(i)) << list[i]->Path();
        ExpectSiblingIndices(list[i]->children());
    }
}

TEST_F(HierarchyTest, SiblingIndexFollowsEveryChangeToTheList) {
    Scene& scene = RunEmpty();
    SceneObject& p = scene.CreateObject("P");
    SceneObject& q = scene.CreateObject("Q");
    for (const char* n : {"A", "B", "C", "D", "E"})
        scene.CreateObject(n, &p);
    // Each step works on the tree the steps before it left, so their order matters. P loses C and
    // A, gives B to Q, and sends D to the roots and back, which leaves P with E, D. The copy of P
    // then becomes Q's second child, and the reorder puts it before B. After "destroy a root" p
    // refers to a destroyed object, so the last step uses q alone.
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"destroy a middle child", [&] { scene.Destroy(*p.Find("C")); }},
        {"destroy the first child", [&] { scene.Destroy(*p.Find("A")); }},
        {"move a child to another parent", [&] { p.Find("B")->SetParent(&q); }},
        {"move a child to the roots", [&] { p.Find("D")->SetParent(nullptr); }},
        {"move it back", [&] { scene.Find("D")->SetParent(&p); }},
        {"copy a tree", [&] { scene.Instantiate(p, &q); }},
        {"reorder", [&] { q.child(1)->SetSiblingIndex(0); }},
        {"destroy a root", [&] { scene.Destroy(p); }},
        {"destroy two siblings at once",
         [&] {
             // Destroy only marks the object until the flush. The list is still whole after the
             // first call, so child(1) is the second sibling and not a place past the end.
             scene.Destroy(*q.child(0));
             scene.Destroy(*q.child(1));
         }},
    };
    for (const auto& [what, step] : steps) {
        SCOPED_TRACE(what);
        step();
        // No frame runs in this test, so the pending destroys are carried out by hand before the
        // indices are checked.
        engine::SceneTestAccess::FlushDestroys(scene);
        ExpectSiblingIndices(scene.roots());
    }
    EXPECT_THAT(NamesOf(scene.roots()), ElementsAre("Q"));
    EXPECT_THAT(NamesOf(q.children()), IsEmpty());
}

TEST_F(HierarchyTest, ActiveInHierarchyFollowsEveryAncestor) {
    Scene& scene = RunEmpty();
    SceneObject& a = scene.CreateObject("A");
    SceneObject& b = scene.CreateObject("B", &a);
    SceneObject& c = scene.CreateObject("C", &b);
    EXPECT_TRUE(c.active_in_hierarchy());

    // Switching off an ancestor leaves the flags of the objects below alone; only their state in
    // the hierarchy changes. That is why B still says it is active itself.
    a.SetActive(false);
    EXPECT_FALSE(a.active_self());
    EXPECT_TRUE(b.active_self());
    EXPECT_FALSE(b.active_in_hierarchy());
    EXPECT_FALSE(c.active_in_hierarchy());

    // A goes on again while B is off, so C is now held back by its direct parent alone. One
    // inactive ancestor at any height is enough.
    b.SetActive(false);
    a.SetActive(true);
    EXPECT_TRUE(a.active_in_hierarchy());
    EXPECT_FALSE(b.active_in_hierarchy());
    EXPECT_FALSE(c.active_in_hierarchy()) << "a child of an inactive object stays inactive";

    b.SetActive(true);
    EXPECT_TRUE(c.active_in_hierarchy());

    // An object outside every scene is never active in a hierarchy.
    SceneObject loose("Loose");
    EXPECT_TRUE(loose.active_self());
    EXPECT_FALSE(loose.active_in_hierarchy());
}

TEST_F(HierarchyTest, SetParentKeepsTheWorldPlacement) {
    Scene& scene = RunEmpty();
    SceneObject& parent = scene.CreateObject("Parent");
    // The parent is moved, turned and scaled, so keeping the child's world placement needs all
    // three to be undone in its local values.
    parent.transform().SetLocalPosition({10, 0, 0});
    parent.transform().SetLocalRotation(Quaternion::Euler({0, 90, 0}));
    parent.transform().SetLocalScale({2, 2, 2});
    SceneObject& child = scene.CreateObject("Child");
    child.transform().SetLocalPosition({1, 2, 3});
    child.transform().SetLocalScale({4, 4, 4});

    ASSERT_TRUE(child.SetParent(&parent));
    EXPECT_EQ(child.parent(), &parent);
    ExpectNear(child.transform().position(), {1, 2, 3});
    ExpectNear(child.transform().lossy_scale(), {4, 4, 4});
    // The local scale becomes 4 / 2 = 2. The parent's scale is the same on each axis, so its
    // rotation cannot skew the child and lossy_scale stays exact enough to compare.
    ExpectNear(child.transform().local_scale(), {2, 2, 2});
    // The offset from the parent, (-9, 2, 3), is turned back by 90 degrees about y and halved. The
    // local x then has a size of 1.5, so a value of 1 would mean that the local position was left
    // as it was.
    EXPECT_NE(child.transform().local_position().x, 1.0f);

    // Back to a root: the world placement still stays.
    ASSERT_TRUE(child.SetParent(nullptr));
    EXPECT_EQ(child.parent(), nullptr);
    ExpectNear(child.transform().local_position(), {1, 2, 3});
    ExpectNear(child.transform().local_scale(), {4, 4, 4});
    EXPECT_THAT(NamesOf(scene.roots()), ElementsAre("Parent", "Child"));
}

TEST_F(HierarchyTest, SetParentWithoutKeepingWorldKeepsTheLocalPlacement) {
    Scene& scene = RunEmpty();
    SceneObject& parent = scene.CreateObject("Parent");
    parent.transform().SetLocalPosition({10, 0, 0});
    SceneObject& child = scene.CreateObject("Child");
    child.transform().SetLocalPosition({1, 2, 3});
    // With false as the second argument the local values stay and the world position follows the
    // parent: x becomes 10 + 1 = 11.
    ASSERT_TRUE(child.SetParent(&parent, false));
    ExpectNear(child.transform().local_position(), {1, 2, 3});
    ExpectNear(child.transform().position(), {11, 2, 3});
}

TEST_F(HierarchyTest, SetParentIsRefusedIntoTheOwnSubtreeAndAcrossScenes) {
    Scene& scene = RunEmpty();
    SceneObject& a = scene.CreateObject("A");
    SceneObject& b = scene.CreateObject("B", &a);
    SceneObject& c = scene.CreateObject("C", &b);
    // A grandchild, a child and the object itself are all refused, as each would close a loop in
    // the tree. A refusal returns false and leaves parents and paths as they were.
    EXPECT_FALSE(a.SetParent(&c));
    EXPECT_FALSE(a.SetParent(&b));
    EXPECT_FALSE(a.SetParent(&a));
    EXPECT_EQ(a.parent(), nullptr);
    EXPECT_EQ(c.parent(), &b);
    EXPECT_EQ(a.Path(), "/A");
    EXPECT_EQ(c.Path(), "/A/B/C");

    Scene elsewhere("Elsewhere");
    SceneObject& foreign = elsewhere.CreateObject("Foreign");
    // Both objects are valid, but they belong to different scenes, and SetParent does not move an
    // object between scenes.
    EXPECT_FALSE(c.SetParent(&foreign));
    EXPECT_EQ(c.parent(), &b);

    // Moving within the subtree's own root is fine.
    EXPECT_TRUE(c.SetParent(&a));
    EXPECT_EQ(c.Path(), "/A/C");
}

TEST_F(HierarchyTest, SetParentUnderAnInactiveObjectSwitchesTheObjectOff) {
    Scene& scene = RunEmpty();
    SceneObject& off = scene.CreateObject("Off");
    off.SetActive(false);
    Probe& p = AddProbe(scene, "Mover");
    // Throws away what creating the probe wrote, so that the next check sees only the hooks caused
    // by the move.
    testing::TakeJournal();
    ASSERT_TRUE(p.object().SetParent(&off));
    EXPECT_FALSE(p.object().active_in_hierarchy());
    EXPECT_FALSE(p.IsActiveAndEnabled());
    EXPECT_THAT(testing::TakeJournal(), ElementsAre("Mover.OnDisable"));
    // Mover's own flag was never touched, so leaving the inactive parent is enough to enable it
    // again. The journal must hold OnEnable alone, with no second Awake.
    ASSERT_TRUE(p.object().SetParent(nullptr));
    EXPECT_TRUE(p.IsActiveAndEnabled());
    EXPECT_THAT(testing::TakeJournal(), ElementsAre("Mover.OnEnable"));
}

TEST_F(HierarchyTest, FindByPathAndPath) {
    Scene& scene = RunEmpty();
    SceneObject& root = scene.CreateObject("Root");
    SceneObject& mid = scene.CreateObject("Mid", &root);
    SceneObject& leaf = scene.CreateObject("Leaf", &mid);
    SceneObject& twin = scene.CreateObject("Mid", &root);  // same name: the first one wins
    scene.CreateObject("Leaf2", &twin);

    EXPECT_EQ(leaf.Path(), "/Root/Mid/Leaf");
    // The slash that Path puts in front is optional in a search: both spellings find the same
    // object from the roots.
    EXPECT_EQ(scene.Find("/Root/Mid/Leaf"), &leaf);
    EXPECT_EQ(scene.Find("Root/Mid/Leaf"), &leaf);
    EXPECT_EQ(scene.Find("Root/Mid"), &mid);
    // Leaf2 does exist, but under the second Mid. The search settles on the first child that
    // matches each name and does not go back to try its twin.
    EXPECT_EQ(scene.Find("Root/Mid/Leaf2"), nullptr);
    EXPECT_EQ(scene.Find("Root/Nope"), nullptr);
    EXPECT_EQ(scene.Find(""), nullptr);
    EXPECT_EQ(root.Find("Mid/Leaf"), &leaf);
    EXPECT_EQ(root.Find("Leaf"), nullptr) << "Find looks at children, not at every descendant";
    EXPECT_EQ(mid.Find("Leaf"), &leaf);
}

TEST_F(HierarchyTest, TagsAndLayersFindActiveObjectsOnly) {
    Scene& scene = RunEmpty();
    SceneObject& a = scene.CreateObject("A");
    SceneObject& b = scene.CreateObject("B", &a);
    SceneObject& c = scene.CreateObject("C");
    SceneObject& d = scene.CreateObject("D", &c);
    EXPECT_EQ(a.tag(), "Untagged");
    for (SceneObject* o : {&b, &c, &d})
        o->SetTag("Player");
    c.SetLayer(5);
    EXPECT_EQ(c.layer(), 5);
    EXPECT_TRUE(c.CompareTag("Player"));
    EXPECT_FALSE(a.CompareTag("Player"));

    std::vector<SceneObject*> all;
    scene.FindAllWithTag("Player", all);
    // The results come in tree order, parents before children and roots in their own order, so B
    // under A precedes C and D.
    EXPECT_THAT(NamesOf(all), ElementsAre("B", "C", "D"));
    EXPECT_EQ(scene.FindWithTag("Player"), &b);

    // B keeps its tag and its own active flag, yet it drops out of the search because its parent
    // is off.
    a.SetActive(false);
    all.clear();
    scene.FindAllWithTag("Player", all);
    EXPECT_THAT(NamesOf(all), ElementsAre("C", "D"));
    EXPECT_EQ(scene.FindWithTag("Player"), &c);
    // This also hides D, which is a child of C, so no active object with the tag is left.
    c.SetActive(false);
    EXPECT_EQ(scene.FindWithTag("Player"), nullptr);
    EXPECT_EQ(scene.FindWithTag("Nobody"), nullptr);
}

// Probe on Top (active), Mid (switched off) and Leaf (under Mid); Quiet on Leaf only.
class ComponentLookupTest : public SceneTest {
protected:
    // Mid is switched off last, after the components have been added to an active tree. Leaf keeps
    // its own flag on and is inactive only through Mid.
    void SetUp() override {
        Scene& scene = RunEmpty();
        top_ = &AddProbe(scene, "Top");
        mid_ = &AddProbe(scene, "Mid", &top_->object());
        leaf_obj_ = &scene.CreateObject("Leaf", &mid_->object());
        leaf_probe_ = &leaf_obj_->AddComponent<Probe>();
        quiet_ = &leaf_obj_->AddComponent<Quiet>();
        mid_->object().SetActive(false);
    }
    // These pointers are borrowed: the running scene owns the objects and components, so they hold
    // only while nothing in the tree is destroyed.
    Probe* top_ = nullptr;
    Probe* mid_ = nullptr;
    SceneObject* leaf_obj_ = nullptr;
    Probe* leaf_probe_ = nullptr;
    Quiet* quiet_ = nullptr;
};

TEST_F(ComponentLookupTest, GetComponentOnTheObject) {
    EXPECT_EQ(leaf_obj_->GetComponent<Quiet>(), quiet_);
    EXPECT_EQ(leaf_obj_->GetComponent<Probe>(), leaf_probe_);
    EXPECT_EQ(top_->object().GetComponent<Quiet>(), nullptr);
    EXPECT_EQ(leaf_obj_->GetComponent<Transform>(), &leaf_obj_->transform());
    EXPECT_EQ(quiet_->GetComponent<Probe>(), leaf_probe_);
    // The transform counts as a component and comes first, so Probe has index 1 and Quiet 2, and
    // the object holds three in all.
    EXPECT_EQ(leaf_obj_->ComponentIndex(*quiet_), 2);
    std::vector<Component*> all;
    leaf_obj_->GetComponents(all);
    EXPECT_EQ(all.size(), 3u);
}

TEST_F(ComponentLookupTest, InParentAndInChildrenSkipInactiveObjectsUnlessAsked) {
    // Results are kept as Component pointers so that searches for Probe and for Quiet fit in one
    // table.
    struct Case {
        const char* what;
        Component* found;
        Component* expected;
    };
    // The searches run while the table is built, all on the same unchanged tree. Both directions
    // begin with the object itself, and without the flag true an inactive object is passed over
    // even as the starting point: InChildren from Mid finds nothing, though Mid has a Probe.
    const Case cases[] = {
        {"InParent from an inactive leaf skips leaf and mid", leaf_obj_->GetComponentInParent<Probe>(), top_},
        {"InParent including inactive finds the leaf itself", leaf_obj_->GetComponentInParent<Probe>(true),
         leaf_probe_},
        {"InParent of Quiet, inactive only", leaf_obj_->GetComponentInParent<Quiet>(), nullptr},
        {"InParent of Quiet including inactive", leaf_obj_->GetComponentInParent<Quiet>(true), quiet_},
        {"InChildren from the top finds the top first", top_->object().GetComponentInChildren<Probe>(), top_},
        {"InChildren does not enter an inactive subtree", top_->object().GetComponentInChildren<Quiet>(),
         nullptr},
        {"InChildren including inactive enters it", top_->object().GetComponentInChildren<Quiet>(true),
         quiet_},
        {"InChildren of an inactive object", mid_->object().GetComponentInChildren<Probe>(), nullptr},
        {"InChildren of an inactive object, including inactive",
         mid_->object().GetComponentInChildren<Probe>(true), mid_},
        {"FindFirst of Quiet, active only", runtime_.scene()->FindFirst<Quiet>(), nullptr},
        {"FindFirst of Quiet including inactive", runtime_.scene()->FindFirst<Quiet>(true), quiet_},
        {"FindFirst of Probe", runtime_.scene()->FindFirst<Probe>(), top_},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.found, c.expected) << c.what;

    std::vector<Probe*> probes;
    top_->object().GetComponentsInChildren(probes);
    EXPECT_EQ(probes.size(), 1u);
    probes.clear();
    top_->object().GetComponentsInChildren(probes, true);
    // A parent's component comes before those of its children, so the order is Top, Mid, Leaf.
    EXPECT_THAT(probes, ElementsAre(top_, mid_, leaf_probe_));
    probes.clear();
    runtime_.scene()->FindAll(probes, true);
    EXPECT_EQ(probes.size(), 3u);
}

TEST_F(ComponentLookupTest, DisabledComponentsAreStillFound) {
    quiet_->SetEnabled(false);
    // SetUp left Mid off, which would hide Quiet whatever its own state. With Mid on, only the
    // component is disabled, and that does not keep a search from finding it.
    mid_->object().SetActive(true);
    EXPECT_EQ(top_->object().GetComponentInChildren<Quiet>(), quiet_);
    EXPECT_EQ(runtime_.scene()->FindFirst<Quiet>(), quiet_);
}

}  // namespace
}  // namespace engine
