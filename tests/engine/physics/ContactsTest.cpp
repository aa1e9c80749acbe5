/*
 * Drives the physics world through whole frames and checks which contacts are delivered, how often
 * and when, and where bodies come to rest. Tests build objects in the fixture's scene, give them
 * bodies and shapes, then step with Frames or Sweep. Deliveries are collected in Contacts() as
 * text such as "Zone.TriggerEnter Mover", with the receiver first, so each side of a pair is
 * counted on its own. That log and the layer matrix outlast a scene, so tests that loop over cases
 * reset them before each one.
 */
#include <gtest/gtest.h>

#include "tests/engine/physics/PhysicsKit.h"

namespace engine::testing {
namespace {

using ContactsTest = PhysicsTest;

TEST_F(ContactsTest, KinematicBodyThroughStaticTriggerEntersAndExitsOnceEach) {
    SceneObject& zone = Make("Zone", {0, 0, 0});
    // The size is changed after the collider was added, so Refresh follows for the physics shape
    // to take it up; the same holds for the other fields set this way below.
    Shape<BoxCollider>(zone, true).size = {2, 2, 2};
    zone.GetComponent<BoxCollider>()->Refresh();
    SceneObject& mover = Make("Mover", {-5, 0, 0});
    Kinematic(mover);
    CapsuleCollider& capsule = Shape<CapsuleCollider>(mover);
    capsule.radius = 0.25f;
    capsule.height = 1.0f;
    capsule.Refresh();

    // 0.1 m a step: the exit must come in the step the capsule's edge leaves the box, not later.
    float entered_at = 0, exited_at = 0;
    // Notes the mover's x at the moment of delivery. Any hook other than TriggerEnter is written
    // as the exit, and the counts below make sure that each came just once.
    zone.GetComponent<ContactProbe>()->on_contact = [&](ContactProbe&, PhysicsShape&,
                                                        const std::string& hook) {
        (hook == "TriggerEnter" ? entered_at : exited_at) = mover.transform().position().x;
    };
    Sweep(mover, {-5, 0, 0}, {5, 0, 0}, 100);

    EXPECT_EQ(CountContacts("Zone.TriggerEnter Mover"), 1);
    EXPECT_EQ(CountContacts("Mover.TriggerEnter Zone"), 1);
    EXPECT_EQ(CountContacts("Zone.TriggerExit Mover"), 1);
    EXPECT_EQ(CountContacts("Mover.TriggerExit Zone"), 1);
    // Four entries in all: nothing else was delivered besides the two enters and two exits.
    EXPECT_EQ(Contacts().size(), 4u);
    // The box reaches 1 m from its centre and the capsule's radius is 0.25, so they touch at x =
    // -1.25 and part at 1.25. The tolerance is one step of 0.1 m and a little for rounding.
    EXPECT_NEAR(entered_at, -1.25f, 0.11f);
    EXPECT_NEAR(exited_at, 1.25f, 0.11f);
}

// A trigger pair needs a body on at least one side. Two static shapes stay silent even when they
// overlap, and whether the other shape is a trigger too makes no difference.
TEST_F(ContactsTest, WhichPairsRaiseTriggerContacts) {
    struct Case {
        const char* name;
        bool trigger_has_body;  // kinematic body on the trigger's object
        bool other_has_body;    // kinematic body on the other shape's object
        bool other_is_trigger;
        bool meets;
    };
    const Case cases[] = {
        {"static trigger, static shape", false, false, false, false},
        {"static trigger, kinematic shape", false, true, false, true},
        {"kinematic trigger, static shape", true, false, false, true},
        {"static trigger, kinematic trigger", false, true, true, true},
        {"static trigger, static trigger", false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runtime_.SetScene(std::make_unique<Scene>(c.name));
        // Cleared after the scene is replaced, so that anything logged while the old one goes away
        // is not counted for the new case.
        Contacts().clear();
        SceneObject& a = Make("A", {0, 0, 0});
        if (c.trigger_has_body) Kinematic(a);
        Shape<BoxCollider>(a, true);
        SceneObject& b = Make("B", {0.2f, 0, 0});
        if (c.other_has_body) Kinematic(b);
        Shape<SphereCollider>(b, c.other_is_trigger);
        Frames(2);
        EXPECT_EQ(CountContacts("A.TriggerEnter B"), c.meets ? 1 : 0);
        EXPECT_EQ(CountContacts("B.TriggerEnter A"), c.meets ? 1 : 0);
    }
}

// Contacts belong to pairs of shapes, not pairs of objects, so a mover hears of the same zone once
// for each of its colliders.
TEST_F(ContactsTest, TwoShapesOnOneObjectGiveTwoContacts) {
    SceneObject& zone = Make("Zone", {0, 0, 0});
    Shape<BoxCollider>(zone, true);
    SphereCollider& second = Shape<SphereCollider>(zone, true);
    second.center = {0, 0.2f, 0};
    second.Refresh();
    SceneObject& mover = Make("Mover", {-4, 0, 0});
    Kinematic(mover);
    Shape<SphereCollider>(mover);
    // The sweep ends at the zone's centre, so both contacts are still open when contact_count is
    // read.
    Sweep(mover, {-4, 0, 0}, {0, 0, 0}, 40);
    EXPECT_EQ(CountContacts("Zone.TriggerEnter Mover"), 2);
    EXPECT_EQ(CountContacts("Mover.TriggerEnter Zone"), 2);
    EXPECT_EQ(world()->contact_count(), 2);
}

TEST_F(ContactsTest, FlatVolumesMeetOnlyFlatShapes) {
    SceneObject& zone = Make("Zone", {0, 0, 0});
    Shape<BoxCollider2D>(zone, true).size = {2, 2};
    zone.GetComponent<BoxCollider2D>()->Refresh();
    SceneObject& solid = Make("Solid", {-3, 0, 0});
    Kinematic(solid);
    Shape<SphereCollider>(solid);
    SceneObject& flat = Make("Flat", {-3, 0, 7});  // z does not matter in 2D
    flat.AddComponent<Rigidbody2D>();
    Shape<CircleCollider2D>(flat);
    // Both objects move in the same frame, from x = -3 to 0 in 31 positions, so the 3D sphere and
    // the 2D circle cross the zone under the same conditions.
    for (int i = 0; i <= 30; ++i) {
        const float x = -3 + 0.1f * static_cast<float>(i);
        solid.transform().SetPosition({x, 0, 0});
        flat.transform().SetPosition({x, 0, 7});
        Frames(1);
    }
    EXPECT_EQ(CountContacts("Zone.TriggerEnter2D Flat"), 1);
    EXPECT_EQ(CountContacts("Flat.TriggerEnter2D Zone"), 1);
    // Searches whole entries, so Solid may appear neither as the receiver nor as the other object.
    for (const std::string& c : Contacts())
        EXPECT_EQ(c.find("Solid"), std::string::npos) << c;
    // Rays do not see the 2D volume either.
    EXPECT_FALSE(Physics::Raycast({-0.8f, 5, 0}, {0, -1, 0}, 10, LayerMask::Everything(), true));
}

TEST_F(ContactsTest, LayerMatrixBlocksAndAllowsPairsBothWays) {
    struct Case {
        int trigger_layer;
        int mover_layer;
        bool ignore;
    };
    // The rule is set once, for 8 and 9 in that order, and has to hold whichever of the two layers
    // the trigger is on. The last case blocks a layer from meeting itself.
    const Case cases[] = {{8, 9, true}, {9, 8, true}, {8, 9, false}, {9, 8, false}, {8, 8, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.trigger_layer) + " / " + std::to_string(c.mover_layer) +
                     (c.ignore ? " ignored" : " allowed"));
        // The matrix is global: without the reset, the pair ignored in the second case would still
        // be ignored in the third, which expects a contact.
        Layers::Reset();
        if (c.ignore) Layers::SetCollide(8, c.trigger_layer == c.mover_layer ? 8 : 9, false);
        runtime_.SetScene(std::make_unique<Scene>("Layers"));
        Contacts().clear();
        SceneObject& zone = Make("Zone", {0, 0, 0});
        zone.SetLayer(c.trigger_layer);
        Shape<BoxCollider>(zone, true);
        SceneObject& mover = Make("Mover", {-3, 0, 0});
        mover.SetLayer(c.mover_layer);
        Kinematic(mover);
        Shape<SphereCollider>(mover);
        Sweep(mover, {-3, 0, 0}, {0, 0, 0}, 30);
        EXPECT_EQ(CountContacts("Zone.TriggerEnter Mover"), c.ignore ? 0 : 1);
    }
}

// Neither object moves after the first frame, so each later enter or exit is caused by the layers
// alone.
TEST_F(ContactsTest, ChangingALayerOrTheMatrixAppliesAtTheNextStep) {
    SceneObject& zone = Make("Zone", {0, 0, 0});
    Shape<BoxCollider>(zone, true);
    SceneObject& mover = Make("Mover", {0, 0, 0});
    Kinematic(mover);
    Shape<SphereCollider>(mover);
    Frames(1);
    EXPECT_EQ(CountContacts("Zone.TriggerEnter Mover"), 1);
    // Blocking 0 with 3 changes nothing yet, as both objects are on layer 0; the open contact ends
    // once the mover changes to layer 3.
    Layers::SetCollide(0, 3, false);
    mover.SetLayer(3);
    Frames(1);
    EXPECT_EQ(CountContacts("Zone.TriggerExit Mover"), 1);
    Layers::SetCollide(0, 3, true);
    Frames(1);
    // The log is not cleared in between, so the second enter brings the count to 2.
    EXPECT_EQ(CountContacts("Zone.TriggerEnter Mover"), 2);
}

// All three movers overlap the zone in the first frame, so their contacts wait together while the
// first is delivered. Its callback then removes the objects that the others belong to, and those
// contacts must be dropped. The checks expect A or B, not C, to be delivered first.
TEST_F(ContactsTest, ContactWhoseObjectIsDestroyedDuringAnotherDeliveryIsSkipped) {
    SceneObject& zone = Make("Zone", {0, 0, 0});
    Shape<BoxCollider>(zone, true).size = {4, 4, 4};
    zone.GetComponent<BoxCollider>()->Refresh();
    SceneObject& a = Make("A", {-0.5f, 0, 0});
    Kinematic(a);
    Shape<SphereCollider>(a);
    SceneObject& b = Make("B", {0.5f, 0, 0});
    Kinematic(b);
    Shape<SphereCollider>(b);
    // Whichever arrives first destroys the other, and a third one is switched off.
    SceneObject& c = Make("C", {0, 0.5f, 0});
    Kinematic(c);
    Shape<SphereCollider>(c);
    zone.GetComponent<ContactProbe>()->on_contact = [&](ContactProbe&, PhysicsShape& other,
                                                        const std::string&) {
        // Destroys whichever of A and B is not the one that has just arrived.
        for (SceneObject* o : {&a, &b})
            if (&other.object() != o) Destroy(o);
        c.SetActive(false);
    };
    Frames(1);
    int zone_enters = 0;
    // Counts by the beginning of the entry, since it is left open which mover the zone hears of.
    for (const std::string& e : Contacts())
        if (e.rfind("Zone.TriggerEnter", 0) == 0) ++zone_enters;
    EXPECT_EQ(zone_enters, 1);
    EXPECT_EQ(CountContacts("C.TriggerEnter Zone"), 0);
    // Only the mover that arrived first heard of it; the destroyed one is gone at the frame's end.
    EXPECT_EQ(CountContacts("A.TriggerEnter Zone") + CountContacts("B.TriggerEnter Zone"), 1);
}

// The floor is 1 thick and centred at y = -0.5, so its top is at 0, and a ball of radius 0.5 comes
// to rest with its centre at 0.5.
TEST_F(ContactsTest, DynamicBodyFallsOntoStaticBoxAndRests) {
    SceneObject& floor = Make("Floor", {0, -0.5f, 0});
    Shape<BoxCollider>(floor).size = {10, 1, 10};
    floor.GetComponent<BoxCollider>()->Refresh();
    SceneObject& ball = Make("Ball", {0, 3, 0});
    ball.AddComponent<Rigidbody>();
    Shape<SphereCollider>(ball);
    Frames(10);
    EXPECT_LT(ball.transform().position().y, 3.0f);  // falling
    Frames(200);
    EXPECT_NEAR(ball.transform().position().y, 0.5f, 0.05f);
    EXPECT_LT(ball.GetComponent<Rigidbody>()->velocity().Length(), 0.05f);
    EXPECT_EQ(CountContacts("Ball.CollisionEnter Floor"), 1);
    EXPECT_EQ(CountContacts("Floor.CollisionEnter Ball"), 1);
    // No exit means that the contact, once made, held while the ball settled.
    EXPECT_EQ(CountContacts("Ball.CollisionExit Floor"), 0);
    // Placed by hand, it falls from there.
    ball.transform().SetPosition({0, 2, 0});
    // Two frames are enough to show that a resting body falls again after being moved, and too few
    // for it to drop 0.1 m.
    Frames(2);
    EXPECT_LT(ball.transform().position().y, 2.0f);
    EXPECT_GT(ball.transform().position().y, 1.9f);
}

TEST_F(ContactsTest, MorePairsThanTheWorldPoolsStillCollide) {
    // Past the world's pooled pairs, contacts and their pair tests come from the heap.
    const int balls = PhysicsWorld::kPooledPairs + 44;
    const int row = 20;
    SceneObject& floor = Make("Floor", {0, -0.5f, 0});
    Shape<BoxCollider>(floor).size = {100, 1, 100};
    floor.GetComponent<BoxCollider>()->Refresh();
    std::vector<SceneObject*> all;
    // Lays the balls out in rows of 20, 2 m apart: ball 0 is at x = -19, ball 19 at x = 19, and
    // ball 20 starts the next row at z = -17. At 1 m across they never touch each other, so each
    // has one contact, with the floor, and the total must equal the number of balls. They start
    // only 0.1 m above their resting height to settle within 60 frames.
    for (int i = 0; i < balls; ++i) {
        SceneObject& ball = Make("Ball" + std::to_string(i), {static_cast<float>(i % row) * 2 - 19, 0.6f,
                                                              static_cast<float>(i / row) * 2 - 19});
        ball.AddComponent<Rigidbody>();
        Shape<SphereCollider>(ball);
        all.push_back(&ball);
    }
    Frames(60);
    EXPECT_EQ(world()->contact_count(), balls);
    for (SceneObject* ball : all) {
        SCOPED_TRACE(ball->name());
        EXPECT_NEAR(ball->transform().position().y, 0.5f, 0.05f);
        EXPECT_EQ(CountContacts(ball->name() + ".CollisionEnter Floor"), 1);
    }
}

// Two ways of not falling: one body ignores gravity, the other feels it but has its y axis frozen.
// The second is also given a speed, to show that freezing one axis leaves the others free.
TEST_F(ContactsTest, BodyWithoutGravityOrWithFrozenAxesStaysPut) {
    SceneObject& floating = Make("Floating", {0, 3, 0});
    Rigidbody& rb = floating.AddComponent<Rigidbody>();
    rb.use_gravity = false;
    rb.Refresh();
    Shape<SphereCollider>(floating);
    SceneObject& pinned = Make("Pinned", {5, 3, 0});
    Rigidbody& pinned_rb = pinned.AddComponent<Rigidbody>();
    pinned_rb.constraints = kFreezePositionY;
    pinned_rb.Refresh();
    Shape<SphereCollider>(pinned);
    pinned_rb.SetVelocity({1, 0, 0});
    Frames(50);
    EXPECT_NEAR(floating.transform().position().y, 3.0f, 1e-4f);
    EXPECT_NEAR(pinned.transform().position().y, 3.0f, 1e-4f);
    // 50 frames at 1 m/s carry it 1 m, from 5 to 6, which makes a frame 0.02 s.
    EXPECT_NEAR(pinned.transform().position().x, 6.0f, 0.05f);
    // A body the simulation leaves where it is leaves its transform alone: it does not count as moved.
    const std::uint64_t still = floating.transform().version();
    Frames(5);
    EXPECT_EQ(floating.transform().version(), still);
}

TEST_F(ContactsTest, CollidersOnChildrenMoveWithTheirBody) {
    SceneObject& floor = Make("Floor", {0, -0.5f, 0});
    Shape<BoxCollider>(floor).size = {10, 1, 10};
    floor.GetComponent<BoxCollider>()->Refresh();
    SceneObject& body = Make("Body", {0, 3, 0});
    // With rotation frozen the body cannot tip over, so the foot stays straight below it and the
    // heights can be checked exactly: the foot's centre rests at 0.5 and the body 1 m higher, at
    // 1.5.
    body.AddComponent<Rigidbody>().constraints = kFreezeRotation;
    body.GetComponent<Rigidbody>()->Refresh();
    SceneObject& foot = Make("Foot", {0, 2, 0}, &body);  // one metre below the body's origin
    Shape<SphereCollider>(foot);
    Frames(200);
    EXPECT_NEAR(body.transform().position().y, 1.5f, 0.05f);
    EXPECT_NEAR(foot.transform().position().y, 0.5f, 0.05f);
    // The contact is logged under the child that holds the collider, although the parent's body
    // does the moving.
    EXPECT_EQ(CountContacts("Foot.CollisionEnter Floor"), 1);
    EXPECT_EQ(foot.GetComponent<SphereCollider>()->attached_rigidbody(), body.GetComponent<Rigidbody>());
}

// Gravity is off for the crate, so it needs no floor and only the push can move it.
TEST_F(ContactsTest, KinematicMovePositionPushesDynamicBody) {
    SceneObject& pusher = Make("Pusher", {-2, 0, 0});
    Rigidbody& rb = Kinematic(pusher);
    Shape<BoxCollider>(pusher);
    SceneObject& crate = Make("Crate", {0, 0, 0});
    crate.AddComponent<Rigidbody>().use_gravity = false;
    crate.GetComponent<Rigidbody>()->Refresh();
    Shape<BoxCollider>(crate);
    // Each frame gets its own target 0.04 m further on, so the pusher goes from -2 to 0 in 50
    // frames and meets the crate on the way. A single jump to the end would not be a steady push.
    for (int i = 1; i <= 50; ++i) {
        rb.MovePosition({-2 + 0.04f * static_cast<float>(i), 0, 0});
        Frames(1);
    }
    EXPECT_NEAR(pusher.transform().position().x, 0.0f, 1e-4f);
    // The pusher ends where the crate began, so the crate must have been moved ahead by about the
    // width of a box.
    EXPECT_GT(crate.transform().position().x, 0.9f);
    EXPECT_EQ(CountContacts("Crate.CollisionEnter Pusher"), 1);
}

}  // namespace
}  // namespace engine::testing
