// Transforms know when they moved: every write, through any path, gives the transform and each one
// below it a new version and puts them on the scene's moved list, and the cached world values follow.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "SceneKit.h"
#include "engine/math/Matrix4x4.h"
#include "engine/scene/Contexts.h"
#include "engine/scene/Transform.h"
#include "engine/scene/TypeRegistry.h"

namespace engine {
namespace {

using ::testing::IsEmpty;
using testing::SceneTest;
using ::testing::UnorderedElementsAre;

// Compares axis by axis with a tolerance, since rotations and matrix products round in float and
// exact equality could fail on correct results.
void ExpectNear(Vector3 a, Vector3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

// The list holds references that turn null once their transform is freed, so each is tested before
// its name is read. A dead entry shows up as "(gone)" and fails a match that does not expect it.
std::vector<std::string> MovedNames(const Scene& scene) {
    std::vector<std::string> names;
    for (const Ref<Transform>& t : scene.moved_transforms())
        names.push_back(t ? t->object().name() : "(gone)");
    return names;
}

// Builds a branch three deep with Other beside it at the root, which tells a write that spreads
// downwards from one that leaks sideways. The scene owns the objects; these raw pointers must not
// be used once an object was destroyed and the frame has ended.
class TransformTest : public SceneTest {
protected:
    void SetUp() override {
        scene = &RunEmpty();
        parent = &scene->CreateObject("Parent");
        child = &scene->CreateObject("Child", parent);
        grandchild = &scene->CreateObject("Grandchild", child);
        other = &scene->CreateObject("Other");
        // Leaves nothing from the setup on the list, so a test sees its own writes only.
        scene->ClearMovedTransforms();
    }
    std::vector<std::uint64_t> Versions() const {
        // The order here must match the `moved` flags and the `names` array of the test below,
        // which are indexed together.
        return {parent->transform().version(), child->transform().version(),
                grandchild->transform().version(), other->transform().version()};
    }

    Scene* scene = nullptr;
    SceneObject* parent = nullptr;
    SceneObject* child = nullptr;
    SceneObject* grandchild = nullptr;
    SceneObject* other = nullptr;
};

TEST_F(TransformTest, EveryWriteMovesTheTransformAndEveryOneBelowItAndNothingElse) {
    struct Case {
        const char* what;
        std::function<void()> write;
        std::vector<bool> moved;  // parent, child, grandchild, other
    };
    // The cases run in order on the same objects, and each starts from the pose and hierarchy the
    // one before it left. The two changes of parent depend on this: the first puts Child under
    // Other, the second brings it back under Parent.
    const std::vector<Case> cases = {
        {"SetLocalPosition on the parent",
         [&] {
             parent->transform().SetLocalPosition({1, 2, 3});
         },
         {true, true, true, false}},
        {"SetLocalRotation on the child",
         [&] { child->transform().SetLocalRotation(Quaternion::Yaw(30)); },
         {false, true, true, false}},
        {"SetLocalScale on the grandchild",
         [&] {
             grandchild->transform().SetLocalScale({2, 2, 2});
         },
         {false, false, true, false}},
        {"SetPosition on the child",
         [&] {
             // A world position: with Parent already at (1, 2, 3), unrotated and unscaled, Child's
             // local position has to become (4, -2, -3).
             child->transform().SetPosition({5, 0, 0});
         },
         {false, true, true, false}},
        {"SetRotation on the parent",
         [&] { parent->transform().SetRotation(Quaternion::Euler(10, 0, 0)); },
         {true, true, true, false}},
        {"SetPositionAndRotation on the other",
         [&] {
             other->transform().SetPositionAndRotation({0, 1, 0}, Quaternion::Yaw(5));
         },
         {false, false, false, true}},
        {"Translate",
         [&] {
             child->transform().Translate({0, 0, 1});
         },
         {false, true, true, false}},
        {"LookAt",
         [&] {
             parent->transform().LookAt({10, 0, 10});
         },
         {true, true, true, false}},
        {"a change of parent, keeping the world pose",
         [&] { child->SetParent(other); },
         {false, true, true, false}},
        {"a change of parent, keeping the local values",
         [&] { child->SetParent(parent, false); },
         {false, true, true, false}},
        {"reads only",
         [&] {
             (void)parent->transform().position();
             (void)grandchild->transform().local_to_world_matrix();
             (void)child->transform().lossy_scale();
         },
         {false, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Taken anew for each case, because versions keep the changes of earlier cases and only
        // the difference made by this write counts.
        const std::vector<std::uint64_t> before = Versions();
        scene->ClearMovedTransforms();
        c.write();
        const std::vector<std::uint64_t> after = Versions();
        std::vector<std::string> expected_moved;
        const char* names[] = {"Parent", "Child", "Grandchild", "Other"};
        for (int i = 0; i < 4; ++i) {
            // Only whether the version differs is checked, not by how much, so a write may advance
            // it by more than one.
            EXPECT_EQ(after[i] != before[i], c.moved[i]) << names[i];
            if (c.moved[i]) expected_moved.push_back(names[i]);
        }
        // Matches in any order but still fails on a missing, extra or repeated entry; for the case
        // that only reads, the list must be empty.
        EXPECT_THAT(MovedNames(*scene), ::testing::UnorderedElementsAreArray(expected_moved));
    }
}

// Worked through: Child and Grandchild add up to (1, 0, 1) in Parent's space, scaled by 2 to (2,
// 0, 2). A yaw of 90 turns +x to -z and +z to +x, giving (2, 0, -2), and Parent's (10, 0, 0) makes
// it (12, 0, -2).
TEST_F(TransformTest, CachedWorldValuesFollowEveryMoveAboveThem) {
    parent->transform().SetLocalPosition({10, 0, 0});
    parent->transform().SetLocalRotation(Quaternion::Yaw(90));
    parent->transform().SetLocalScale({2, 2, 2});
    child->transform().SetLocalPosition({1, 0, 0});
    grandchild->transform().SetLocalPosition({0, 0, 1});
    // Read once so that every cache is filled, then move the top: the bottom must not read stale values.
    ExpectNear(grandchild->transform().position(), {12, 0, -2});
    // Only the top moves; the offset (2, 0, -2) is unchanged, so Grandchild must land on (2, 5,
    // -2).
    parent->transform().SetLocalPosition({0, 5, 0});
    ExpectNear(grandchild->transform().position(), {2, 5, -2});
    const Matrix4x4& m = grandchild->transform().local_to_world_matrix();
    // The matrix and the position are read by different calls, and both have to reflect the move.
    ExpectNear(m.MultiplyPoint3x4({0, 0, 0}), grandchild->transform().position());
    ExpectNear(m.MultiplyPoint3x4({0, 0, 1}), grandchild->transform().TransformPoint({0, 0, 1}));
    ExpectNear(grandchild->transform().world_to_local_matrix().MultiplyPoint3x4({2, 5, -2}), {0, 0, 0});
    // The same matrix object, unchanged, while nothing moves.
    const std::uint64_t version = grandchild->transform().version();
    // Compares addresses: the getter returns a reference to a stored matrix, and reading it must
    // not count as a move.
    EXPECT_EQ(&grandchild->transform().local_to_world_matrix(), &m);
    EXPECT_EQ(grandchild->transform().version(), version);
}

TEST_F(TransformTest, TheMovedListHoldsEachTransformOnceUntilTheFrameEnds) {
    child->transform().SetLocalPosition({1, 0, 0});
    child->transform().SetLocalPosition({2, 0, 0});
    parent->transform().SetLocalPosition({0, 1, 0});
    EXPECT_THAT(MovedNames(*scene), UnorderedElementsAre("Parent", "Child", "Grandchild"));
    // Destroy only marks the object; it is freed when the frame ends, so the frame has to run
    // before the list is looked at.
    scene->Destroy(*grandchild);
    Frames(1, 0.25f);  // the frame's end clears the list
    EXPECT_THAT(MovedNames(*scene), IsEmpty());
    // Grandchild is gone by now, so the write reaches no one below Child.
    child->transform().SetLocalPosition({3, 0, 0});
    EXPECT_THAT(MovedNames(*scene), UnorderedElementsAre("Child"));
    // A destroyed transform on the list reads as none.
    scene->Destroy(*child);
    Frames(1, 0.25f);
    other->transform().SetLocalPosition({1, 1, 1});
    EXPECT_THAT(MovedNames(*scene), UnorderedElementsAre("Other"));
}

TEST_F(TransformTest, ACopyHasItsOwnVersionAndTheOriginalsValues) {
    child->transform().SetLocalPosition({1, 2, 3});
    // Instantiate copies the children too, which is why the copy has a child(0) to look at further
    // down.
    SceneObject& copy = scene->Instantiate(*child);
    EXPECT_NE(copy.transform().version(), child->transform().version());
    ExpectNear(copy.transform().local_position(), {1, 2, 3});
    const std::uint64_t before = copy.child(0)->transform().version();
    // Moving the copy must reach its own child and leave the original at (1, 2, 3), so the two
    // share no state.
    copy.transform().SetLocalPosition({0, 0, 0});
    EXPECT_NE(copy.child(0)->transform().version(), before);
    ExpectNear(child->transform().local_position(), {1, 2, 3});
}

// The registry's fields of a transform go through its setters, as content and bindings do.
class NoReferences : public ReadContext {
public:
    // Reading a field requires a context. Vectors refer to no object or asset, so requests can be
    // dropped here and loads can fail without affecting the test.
    void DeferObjectRef(std::string, std::string, std::function<Status(SceneObject&)>) override {}
    Expected<Asset*> LoadAsset(std::string_view) override { return MakeError("no assets"); }
    Expected<const SceneObject*> LoadTemplate(std::string_view) override { return MakeError("none"); }
};

TEST_F(TransformTest, TheRegisteredFieldsReadAndCopyThroughTheSetters) {
    const TypeInfo* type = Types::Find<Transform>();
    ASSERT_NE(type, nullptr);
    NoReferences ctx;
    const std::uint64_t before = grandchild->transform().version();
    (void)grandchild->transform().position();  // a cached world value that the write must replace
    // Fields are looked up by their registered names, so renaming one in the registry breaks this
    // test.
    const FieldInfo* position = type->FindField("local_position");
    ASSERT_NE(position, nullptr);
    ASSERT_TRUE(
        position->read(static_cast<Component*>(&child->transform()), nlohmann::json::array({4, 0, 0}), ctx)
            .ok());
    EXPECT_NE(grandchild->transform().version(), before);
    // Parent and Grandchild sit at their local origins, so Child's new (4, 0, 0) is also
    // Grandchild's world position.
    ExpectNear(grandchild->transform().position(), {4, 0, 0});
    // A value that does not read leaves the transform as it was.
    const std::uint64_t kept = child->transform().version();
    // A string is not a vector: the read reports failure, and the unchanged version shows that no
    // setter ran.
    EXPECT_FALSE(
        position->read(static_cast<Component*>(&child->transform()), nlohmann::json("far"), ctx).ok());
    EXPECT_EQ(child->transform().version(), kept);

    const FieldInfo* scale = type->FindField("local_scale");
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(scale->default_json(), nlohmann::json::array({1.0, 1.0, 1.0}));
    other->transform().SetLocalScale({3, 3, 3});
    CopyContext copy;
    // The target comes first and the source second. Parent takes Other's scale of 3, and with
    // Child and Grandchild at 1 the lossy scale at the bottom is 3 * 1 * 1 = 3.
    scale->copy(static_cast<Component*>(&parent->transform()),
                static_cast<const Component*>(&other->transform()), copy);
    ExpectNear(grandchild->transform().lossy_scale(), {3, 3, 3});
}

}  // namespace
}  // namespace engine
