/*
 * Checks the list of things a view draws: who is in it, in what order, and how much work a frame
 * does to keep it right. The tests change objects, run Frame(), then read the list and its stats:
 * rebuilt tells whether the items were gathered afresh, items_updated how many were taken again.
 * Opaque items come first, grouped by material and mesh, then transparent ones from far to near.
 * The later tests ask DrawLists::Of for the list of a given camera, which the frame loop keeps
 * current.
 */
#include <algorithm>
#include <vector>

#include "engine/render/Camera.h"
#include "engine/render/RenderDevice.h"
#include "tests/engine/render/RenderKit.h"

namespace engine::testing {
namespace {

using DrawListTest = RenderTest;

// Where renderers stand at different x, these values tell which items are in the list, in its
// order.
std::vector<float> Xs(const DrawList& list) {
    std::vector<float> xs;
    for (const DrawItem& item : list.items())
        xs.push_back(item.matrix.GetPosition().x);
    return xs;
}

TEST_F(DrawListTest, HoldsVisibleRenderersOnLayersTheViewSees) {
    Add("Shown", {1, 0, 0});
    Add("Off", {2, 0, 0}).SetEnabled(false);
    Add("Inactive", {3, 0, 0}).object().SetActive(false);
    Add("OtherLayer", {4, 0, 0}).object().SetLayer(5);
    Add("NoMesh", {5, 0, 0}, PrimitiveType::None);
    scene().CreateObject("Plain").AddComponent<Renderer>();  // a renderer of nothing
    // Every bit is set but the one for layer 5, so OtherLayer is left out.
    view_.culling_mask = LayerMask{~(1u << 5)};
    Frame();
    EXPECT_EQ(Xs(list()), std::vector<float>{1});

    scene().Find("Off")->GetComponent<MeshRenderer>()->SetEnabled(true);
    scene().Find("Inactive")->SetActive(true);
    scene().Find("NoMesh")->GetComponent<MeshRenderer>()->SetPrimitive(PrimitiveType::Sphere);
    Frame();
    EXPECT_TRUE(list().stats().rebuilt);
    auto xs = Xs(list());
    // Sorted here because the list groups by material and mesh, so its order need not follow x.
    std::sort(xs.begin(), xs.end());
    EXPECT_EQ(xs, (std::vector<float>{1, 2, 3, 5}));

    // A layer changed on the object, or a mask changed on the view, applies at the next frame.
    scene().Find("OtherLayer")->SetLayer(0);
    scene().Find("Shown")->SetLayer(5);
    Frame();
    xs = Xs(list());
    std::sort(xs.begin(), xs.end());
    EXPECT_EQ(xs, (std::vector<float>{2, 3, 4, 5}));
    view_.culling_mask = LayerMask::Of(5);
    Frame();
    EXPECT_EQ(Xs(list()), std::vector<float>{1});

    // Destroyed at the end of the frame, gone from the next refresh on.
    view_.culling_mask = LayerMask::Everything();
    Destroy(scene().Find("Shown"));
    // The first frame ends with the object destroyed, the second refreshes without it. Off,
    // Inactive, OtherLayer and NoMesh remain; Plain has nothing to draw.
    Frame();
    Frame();
    EXPECT_EQ(list().items().size(), 4u);
}

TEST_F(DrawListTest, ASteadyFrameTakesOnlyWhatMovedOrChanged) {
    std::vector<MeshRenderer*> renderers;
    for (int i = 0; i < 10; ++i)
        renderers.push_back(&Add("R" + std::to_string(i), {static_cast<float>(i), 0, 0}));
    // A child renderer moves with its parent.
    MeshRenderer& child = Add("Child", {0, 1, 0}, PrimitiveType::Box, nullptr, &renderers[2]->object());
    Frame();
    EXPECT_TRUE(list().stats().rebuilt);
    EXPECT_EQ(list().stats().items_updated, 11);

    Frame();
    EXPECT_FALSE(list().stats().rebuilt);
    EXPECT_EQ(list().stats().items_updated, 0);

    renderers[2]->transform().SetPosition({2, 5, 0});
    renderers[7]->transform().SetRotation(Quaternion::Euler(0, 90, 0));
    renderers[7]->transform().SetPosition({7, 0, 3});  // twice in a frame: one update
    renderers[9]->SetColor(Color::Red());
    Frame();
    EXPECT_FALSE(list().stats().rebuilt);
    EXPECT_EQ(list().stats().items_updated, 4);  // R2, its child, R7, R9
    for (const DrawItem& item : list().items()) {
        const Vector3 p = item.matrix.GetPosition();
        if (p.y == 6) {
            EXPECT_EQ(item.matrix, child.transform().local_to_world_matrix());
        }
        if (p.x == 7) {
            EXPECT_EQ(item.matrix, renderers[7]->transform().local_to_world_matrix());
        }
        if (p.x == 9) {
            EXPECT_EQ(item.color, Color::Red());
        }
    }
    // The checks in the loop are skipped when no item matches, so this makes sure the child's item
    // was there.
    EXPECT_EQ(std::count_if(list().items().begin(), list().items().end(),
                            [](const DrawItem& i) { return i.matrix.GetPosition().y == 6; }),
              1);

    Frame();
    EXPECT_EQ(list().stats().items_updated, 0);
}

TEST_F(DrawListTest, AListThatMissedAFrameCatchesUp) {
    MeshRenderer& r = Add("R", {1, 0, 0});
    Frame();
    drawing_ = false;
    r.transform().SetPosition({4, 0, 0});
    Frame();  // the move is forgotten at the end of this frame
    drawing_ = true;
    // The list sat out the frame in which the move was reported, so reported changes alone are not
    // enough here and it has to read the item again.
    Frame();
    EXPECT_EQ(Xs(list()), std::vector<float>{4});
}

TEST_F(DrawListTest, OpaqueGroupsByMaterialAndMeshThenTransparentBackToFront) {
    Material& stone = NewMaterial(Color::Gray());
    Material& wood = NewMaterial(Color::Yellow());
    Material& glass = NewMaterial(Color::White().WithAlpha(0.5f), RenderQueue::Transparent);
    Add("G1", {0, 0, 1}, PrimitiveType::Sphere, &glass);
    Add("W1", {1, 0, 0}, PrimitiveType::Sphere, &wood);
    Add("S1", {2, 0, 0}, PrimitiveType::Sphere, &stone);
    Add("G2", {0, 0, 5}, PrimitiveType::Box, &glass);
    Add("W2", {3, 0, 0}, PrimitiveType::Box, &wood);
    Add("S2", {4, 0, 0}, PrimitiveType::Box, &stone);
    Add("W3", {5, 0, 0}, PrimitiveType::Sphere, &wood);
    Add("G3", {0, 0, 3}, PrimitiveType::Box, &glass);
    // Depth is measured along the view's forward axis: from z = −10, the glass at z = 5, 3 and 1
    // is 15, 13 and 11 away.
    view_.position = {0, 0, -10};
    view_.forward = Vector3::Forward();
    Frame();

    ASSERT_EQ(list().items().size(), 8u);
    ASSERT_EQ(list().opaque_count(), 5u);
    const auto items = list().items();
    // Compares neighbours: material ids must not fall, and mesh ids must not fall within one
    // material.
    for (std::size_t i = 1; i < list().opaque_count(); ++i) {
        const DrawItem& a = items[i - 1];
        const DrawItem& b = items[i];
        EXPECT_FALSE(a.transparent);
        EXPECT_LE(a.material->id(), b.material->id());
        if (a.material == b.material) {
            EXPECT_LE(a.mesh->id(), b.mesh->id());
        }
    }
    auto depths = [&] {
        std::vector<float> d;
        for (std::size_t i = list().opaque_count(); i < list().items().size(); ++i)
            d.push_back(list().items()[i].depth);
        return d;
    };
    EXPECT_EQ(depths(), (std::vector<float>{15, 13, 11}));

    // The view turns round: the same items, the other way, without a rebuild.
    view_.position = {0, 0, 20};
    // Now depth is 20 − z, so the glass at z = 1 comes first with 19.
    view_.forward = Vector3::Back();
    Frame();
    EXPECT_FALSE(list().stats().rebuilt);
    EXPECT_EQ(depths(), (std::vector<float>{19, 17, 15}));

    // An item that moves behind the others is drawn first.
    scene().Find("G2")->transform().SetPosition({0, 0, -2});
    Frame();
    EXPECT_EQ(depths(), (std::vector<float>{22, 19, 17}));
    EXPECT_EQ(list().items()[list().opaque_count()].mesh, Mesh::Primitive(PrimitiveType::Box));
}

TEST_F(DrawListTest, ASharedMaterialChangedOnceShowsOnEveryUser) {
    Material& paint = NewMaterial(Color::Green());
    MeshRenderer& a = Add("A", {0, 0, 0}, PrimitiveType::Box, &paint);
    MeshRenderer& b = Add("B", {1, 0, 0}, PrimitiveType::Capsule, &paint);
    b.SetColor({1, 1, 1, 0.5f});  // the renderer's own colour tints the material's
    MeshRenderer& other = Add("Other", {2, 0, 0});
    Frame();
    RecordingDevice device;
    // Draws the list and finds the renderer by position, so the three have to stand apart. The
    // first match wins, which needs drawn() to hold just the latest Draw. Clear means the renderer
    // was not drawn.
    auto colour_of = [&](const Renderer& r) {
        device.Draw(list(), view_);
        const Vector3 at = r.transform().position();
        for (const auto& d : device.drawn())
            if (d.matrix.GetPosition() == at) return d.color;
        return Color::Clear();
    };

    paint.color = Color::Blue();
    Frame();
    EXPECT_EQ(list().stats().items_updated, 0) << "a material's colour is read when drawn";
    EXPECT_EQ(colour_of(a), Color::Blue());
    // Blue (0, 0, 1, 1) times the tint (1, 1, 1, 0.5).
    EXPECT_EQ(colour_of(b), (Color{0, 0, 1, 0.5f}));
    EXPECT_EQ(colour_of(other), Color::White());

    // Another shared material on one renderer changes that one only.
    a.SetSharedMaterial(&NewMaterial(Color::Red()));
    Frame();
    EXPECT_EQ(colour_of(a), Color::Red());
    EXPECT_EQ(colour_of(b), (Color{0, 0, 1, 0.5f}));

    // Made transparent, the material takes its users to the transparent part.
    paint.SetQueue(RenderQueue::Transparent);
    Frame();
    // A has its own red material by now, so A and Other stay opaque and B moves.
    EXPECT_EQ(list().opaque_count(), 2u);
    EXPECT_EQ(list().items().back().material, &paint);
}

}  // namespace
}  // namespace engine::testing

namespace engine::testing {
namespace {

TEST_F(DrawListTest, EachCameraHasAListOfTheLayersItSees) {
    Add("Ground", {0, 0, 0});
    Add("Marker", {0, 0, 2}, PrimitiveType::Quad, Material::DefaultSprite()).object().SetLayer(5);
    Add("Far", {0, 0, 8}, PrimitiveType::Quad, Material::DefaultSprite()).object().SetLayer(5);
    SceneObject& a = scene().CreateObject("World");
    a.transform().SetPosition({0, 0, -10});
    a.AddComponent<Camera>().culling_mask = LayerMask{~(1u << 5)};
    SceneObject& b = scene().CreateObject("Overlay");
    Camera& overlay = b.AddComponent<Camera>();
    overlay.culling_mask = LayerMask::Of(5);
    b.transform().SetPosition({0, 0, 20});
    // Looking back from z = 20, Marker at z = 2 is 18 away and Far at z = 8 is 12, so Marker comes
    // first.
    b.transform().SetRotation(Quaternion::Euler(0, 180, 0));

    const DrawList& world = DrawLists::Of(*a.GetComponent<Camera>());
    EXPECT_EQ(Xs(world).size(), 1u) << "filled when first asked for";
    const DrawList& seen = DrawLists::Of(overlay);
    // A second request gives the same list, so the reference can be held while the frame loop
    // refreshes it.
    EXPECT_EQ(&seen, &DrawLists::Of(overlay));
    ASSERT_EQ(seen.items().size(), 2u);
    EXPECT_EQ(seen.items()[0].matrix.GetPosition().z, 2) << "the farther from this camera first";

    // Refreshed by the frame loop from the camera's own pose.
    b.transform().SetPosition({0, 0, -20});
    b.transform().SetRotation(Quaternion::Identity());
    Frame();
    EXPECT_FALSE(seen.stats().rebuilt);
    // From z = −20 the depths are 22 and 28, so the order flips without the items being gathered
    // again.
    EXPECT_EQ(seen.items()[0].matrix.GetPosition().z, 8);
    EXPECT_EQ(seen.items()[0].depth, 28);
}

}  // namespace
}  // namespace engine::testing

namespace engine::testing {
namespace {

TEST_F(DrawListTest, AListIsKeptUpToDateByTheFrameLoopWhoeverMadeIt) {
    // As in a scene built in code, whose types no content file registered.
    Runtime::SetLatePhase(Runtime::LatePhase::kDrawLists, nullptr);
    MeshRenderer& r = Add("R", {1, 0, 0});
    const DrawList& seen = DrawLists::Of(scene().CreateObject("Eye").AddComponent<Camera>());
    // Moved after the list was filled with x = 1, so 3 can come only from a refresh in the frame
    // loop, whose hook was cleared above. Asking for the list has to put it back.
    r.transform().SetPosition({3, 0, 0});
    Frame();
    EXPECT_EQ(Xs(seen), std::vector<float>{3});
}

}  // namespace
}  // namespace engine::testing

namespace engine::testing {
namespace {

// Adds nothing, and so differs from MeshRenderer by type alone.
class Beacon : public MeshRenderer {};

TEST_F(DrawListTest, RenderersOfGameTypesMoveTheirItemsToo) {
    SceneObject& o = scene().CreateObject("Beacon");
    o.AddComponent<Beacon>().SetPrimitive(PrimitiveType::Sphere);
    Frame();
    o.transform().SetPosition({6, 0, 0});
    Frame();
    // The move has to be taken as an update in place; a search for moved renderers by the exact
    // type MeshRenderer would miss this one.
    EXPECT_FALSE(list().stats().rebuilt);
    EXPECT_EQ(Xs(list()), std::vector<float>{6});
}

}  // namespace
}  // namespace engine::testing
