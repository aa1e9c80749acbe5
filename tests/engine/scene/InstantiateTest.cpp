/*
 * Checks how a tree of objects is copied into the running scene: fields and placement, references
 * and event bindings, the moment the hooks run, and types that cannot be copied. The fixture
 * builds a template in a separate scene that is never started, and one object, World, in the
 * running scene. References in the template point partly into its own tree and partly to World, so
 * a copy shows which were redirected and which were kept. Hooks are read from a shared journal
 * that each TakeJournal call empties, so a test must clear it before the part it wants to observe.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SceneKit.h"
#include "engine/core/Log.h"
#include "engine/scene/Transform.h"

namespace engine {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::Probe;
using testing::SceneTest;
using testing::TakeJournal;

class Unlisted : public Component {};  // never registered

// Builds a call of Probe's Add on the target. An empty argument means that the binding has none of
// its own and passes on the event's value. Probe must be registered first, because the type that
// is found is used at once.
EventBinding BindAdd(SceneObject& target, Value argument = {}) {
    EventBinding b;
    b.target = &target;
    b.component = Types::Find("Probe");
    b.method = b.component->FindMethod("Add", 1);
    b.has_arguments = !std::holds_alternative<std::monostate>(argument);
    if (b.has_arguments) b.arguments = {std::move(argument)};
    return b;
}

// A template is a scene of its own that never starts: Tmpl (Probe) with children Eye (Probe) and
// Hidden (inactive, Probe). World, in the running scene, is what parts of the template refer to.
class InstantiateTest : public SceneTest {
protected:
    // The template gets a tag, layer, position and field values of its own, so that a copy made
    // with defaults would be noticed. Eye's count is left alone and stays at 3, which the signal
    // test counts from.
    void SetUp() override {
        Scene& scene = RunEmpty();
        world_ = &AddProbe(scene, "World");
        tmpl_ = &templates_.CreateObject("Tmpl");
        tmpl_->SetTag("Enemy");
        tmpl_->SetLayer(3);
        tmpl_->transform().SetLocalPosition({1, 2, 3});
        root_ = &tmpl_->AddComponent<Probe>();
        eye_obj_ = &templates_.CreateObject("Eye", tmpl_);
        eye_obj_->transform().SetLocalPosition({0, 1, 0});
        eye_ = &eye_obj_->AddComponent<Probe>();
        SceneObject& hidden = templates_.CreateObject("Hidden", tmpl_);
        hidden.AddComponent<Probe>();
        hidden.SetActive(false);

        root_->count = 9;
        root_->label = "copied";
        root_->speed = 2.5f;
        root_->target = eye_obj_;          // inside the tree
        root_->buddy = eye_;               // inside the tree
        eye_->target = &world_->object();  // outside
        eye_->buddy = root_;               // inside, pointing up
        // One binding leads into the tree and passes the event's value; the other leads out to
        // World and carries its own 100.
        root_->onSignal.bindings = {BindAdd(*eye_obj_), BindAdd(world_->object(), 100)};
        // Clears what creating World wrote, so each test begins with an empty journal.
        TakeJournal();
    }

    // Owns the whole template. Of the pointers below, only world_ leads into the running scene.
    Scene templates_{"templates"};
    Probe* world_ = nullptr;
    SceneObject* tmpl_ = nullptr;
    Probe* root_ = nullptr;
    Probe* eye_ = nullptr;
    SceneObject* eye_obj_ = nullptr;
};

TEST_F(InstantiateTest, TemplateNeverRuns) {
    // Nothing switched the template off; it counts as inactive while the scene that holds it is
    // not started.
    EXPECT_FALSE(tmpl_->active_in_hierarchy());
    EXPECT_FALSE(templates_.started());
    EXPECT_THAT(TakeJournal(), IsEmpty());
}

TEST_F(InstantiateTest, CopyHasTheTreeFieldsAndPlacementOfTheOriginal) {
    Scene& scene = *runtime_.scene();
    SceneObject& copy = scene.Instantiate(*tmpl_);
    EXPECT_EQ(copy.scene(), &scene);
    EXPECT_EQ(copy.parent(), nullptr);
    EXPECT_EQ(copy.name(), "Tmpl");
    EXPECT_EQ(copy.tag(), "Enemy");
    EXPECT_EQ(copy.layer(), 3);
    EXPECT_EQ(copy.transform().local_position(), (Vector3{1, 2, 3}));
    ASSERT_EQ(copy.child_count(), 2);
    EXPECT_EQ(copy.child(0)->name(), "Eye");
    // The child's world position adds its local (0, 1, 0) to the root's (1, 2, 3). Such small
    // whole numbers are exact in float, so plain equality works.
    EXPECT_EQ(copy.child(0)->transform().position(), (Vector3{1, 3, 3}));
    EXPECT_EQ(copy.child(1)->name(), "Hidden");
    EXPECT_FALSE(copy.child(1)->active_self());

    Probe* p = copy.GetComponent<Probe>();
    ASSERT_NE(p, nullptr);
    EXPECT_NE(p, root_);
    EXPECT_EQ(p->count, 9);
    EXPECT_EQ(p->label, "copied");
    EXPECT_EQ(p->speed, 2.5f);
    // The two are the transform and the Probe; a third would mean that one was added twice.
    EXPECT_EQ(copy.components().size(), 2u);
    EXPECT_EQ(p->type(), Types::Find("Probe"));
}

TEST_F(InstantiateTest, ReferencesInsideTheCopyPointIntoItAndOthersStay) {
    SceneObject& copy = runtime_.scene()->Instantiate(*tmpl_);
    Probe& root = *copy.GetComponent<Probe>();
    SceneObject& eye_obj = *copy.child(0);
    Probe& eye = *eye_obj.GetComponent<Probe>();

    EXPECT_EQ(root.target.get(), &eye_obj);
    EXPECT_EQ(root.buddy.get(), &eye);
    EXPECT_EQ(eye.buddy.get(), &root);
    EXPECT_EQ(eye.target.get(), &world_->object()) << "a reference out of the tree is kept";
    // The original is untouched.
    EXPECT_EQ(root_->target.get(), eye_obj_);
    EXPECT_EQ(eye_->buddy.get(), root_);

    ASSERT_EQ(root.onSignal.bindings.size(), 2u);
    EXPECT_EQ(root.onSignal.bindings[0].target.get(), &eye_obj);
    EXPECT_EQ(root.onSignal.bindings[1].target.get(), &world_->object());
    // The copy of Eye goes from 3 to 8 by the event's 5, and World from 3 to 103 by its binding's
    // own 100. The template's Eye must stay at 3, or the binding still led to the original.
    root.RaiseSignal(5);
    EXPECT_EQ(eye.count, 3 + 5) << "the binding without an argument passes the event's";
    EXPECT_EQ(eye_->count, 3) << "the template's part is not called";
    EXPECT_EQ(world_->count, 3 + 100) << "the binding with an argument passes its own";
}

TEST_F(InstantiateTest, CopyOfACopyPointsIntoTheNewestCopy) {
    Scene& scene = *runtime_.scene();
    SceneObject& first = scene.Instantiate(*tmpl_);
    // The source is itself a copy, so references must go from the first copy to the second and not
    // back to the template. World is now the parent, but it lies outside the copied tree, so Eye's
    // reference to it is kept.
    SceneObject& second = scene.Instantiate(first, &world_->object());
    EXPECT_EQ(second.parent(), &world_->object());
    Probe& root = *second.GetComponent<Probe>();
    EXPECT_EQ(root.target.get(), second.child(0));
    EXPECT_EQ(root.buddy.get(), second.child(0)->GetComponent<Probe>());
    EXPECT_EQ(second.child(0)->GetComponent<Probe>()->target.get(), &world_->object());
}

TEST_F(InstantiateTest, CopyIsCreatedInsideTheCallAndStartsNextFrame) {
    // Lets World get its first frame over with, so that its Start does not show up in the journals
    // below.
    runtime_.Frame(0.005f);
    TakeJournal();
    Scene& scene = *runtime_.scene();
    SceneObject* made = nullptr;
    world_->on_hook = [&](Probe& self, std::string_view hook) {
        // Copies once only; without the check on made, the second frame below would create another
        // copy.
        if (hook != "Update" || made) return;
        made = Instantiate(*tmpl_, &self.object());
        // The journal is read inside the hook, which proves that Awake and OnEnable ran before
        // Instantiate returned, object by object with the parent first.
        EXPECT_THAT(TakeJournal(),
                    ElementsAre("World.Update", "Tmpl.Awake", "Tmpl.OnEnable", "Eye.Awake", "Eye.OnEnable"))
            << "the inactive Hidden is not created";
    };
    runtime_.Frame(0.005f);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->scene(), &scene);
    // In the frame of its creation the copy gets no Start, Update or LateUpdate; only World
    // finishes the frame.
    EXPECT_THAT(TakeJournal(), ElementsAre("World.LateUpdate"));
    runtime_.Frame(0.005f);
    // Both Starts come before the first Update, and each later hook runs through all objects
    // before the next begins.
    EXPECT_THAT(TakeJournal(),
                ElementsAre("Tmpl.Start", "Eye.Start", "World.Update", "Tmpl.Update", "Eye.Update",
                            "World.LateUpdate", "Tmpl.LateUpdate", "Eye.LateUpdate"));
}

TEST_F(InstantiateTest, PlacedCopyTakesTheGivenWorldPlacement) {
    SceneObject& parent = runtime_.scene()->CreateObject("Parent");
    parent.transform().SetLocalPosition({10, 0, 0});
    SceneObject* copy = Instantiate(*tmpl_, Vector3{5, 5, 5}, Quaternion::Euler({0, 90, 0}), &parent);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->parent(), &parent);
    const Vector3 p = copy->transform().position();
    EXPECT_NEAR(p.x, 5, 1e-4f);
    EXPECT_NEAR(p.y, 5, 1e-4f);
    EXPECT_NEAR(p.z, 5, 1e-4f);
    // The given position is in world space and replaces the template's own, so under a parent at x
    // = 10 the local x is 5 - 10 = -5.
    EXPECT_NEAR(copy->transform().local_position().x, -5, 1e-4f);
    EXPECT_NEAR(copy->transform().euler_angles().y, 90, 1e-3f);
}

TEST_F(InstantiateTest, ComponentOfAnUnregisteredTypeIsLeftOutWithAWarning) {
    // The capture has to exist before the copy is made, or the warning would be missed.
    LogCapture log;
    eye_obj_->AddComponent<Unlisted>();
    SceneObject& copy = runtime_.scene()->Instantiate(*tmpl_);
    EXPECT_EQ(copy.child(0)->GetComponent<Unlisted>(), nullptr);
    // Only the unregistered component is left out; the object and its other components are still
    // copied.
    EXPECT_NE(copy.child(0)->GetComponent<Probe>(), nullptr);
    EXPECT_TRUE(log.Contains("/Tmpl/Eye"));
}

}  // namespace
}  // namespace engine
