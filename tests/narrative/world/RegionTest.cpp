// Regions driven by real contacts of the physics step: actors are kinematic bodies walked step by
// step through trigger volumes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/math/Vector3.h"
#include "engine/physics/Collider.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Transform.h"
#include "narrative/definitions/QuestAutoData.h"
#include "narrative/ui/TheLoader.h"
#include "narrative/world/Region.h"
#include "tests/narrative/support/FlowFixture.h"

namespace Yarnwick::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A walker: an actor of `asset` on a kinematic body, with the given shapes (JSON components).
std::string Walker(const std::string& name, const std::string& asset, float x, const std::string& shapes) {
    // The text opens with a comma, so it can only follow an earlier object in the scene's JSON;
    // the tests put it after kManager. `shapes` lands right after the Rigidbody's comma, so it
    // must hold at least one component and bring no leading comma of its own.
    return R"(, { "name": ")" + name + R"(", "position": [)" + std::to_string(x) +
           R"(, 0, 0], "components": [ { "$type": "Actor", "data": { "asset": "Actors/)" + asset +
           R"(" } }, { "$type": "Rigidbody", "is_kinematic": true, "use_gravity": false }, )" + shapes +
           " ] }";
}
// At y 0 the capsule spans -0.9..0.9, inside a Zone box's -1..1. With radius 0.4 it touches a zone
// at the origin while its centre lies within about 2.4 of it along x.
const std::string kCapsule = R"({ "$type": "CapsuleCollider", "radius": 0.4, "height": 1.8 })";

// A 4 x 2 x 4 trigger box at the origin carrying a region, with extra region fields.
std::string Zone(const std::string& name, const std::string& id, const std::string& fields = "",
                 float x = 0) {
    // `fields` is pasted straight after the region_id value, so a non-empty one has to start with
    // its own comma. The box reaches 2, 1 and 2 from its centre: a zone at x 20 spans x 18..22.
    return R"(, { "name": ")" + name + R"(", "position": [)" + std::to_string(x) +
           R"(, 0, 0], "components": [ { "$type": "BoxCollider", "is_trigger": true, "size": [4, 2, 4] },
             { "$type": "Region", "region_id": ")" +
           id + "\"" + fields + " } ] }";
}

// Fixture that records a region's signals as text while actors are moved through it. A test loads
// a scene, calls Listen on one region, then walks actors; both signals write to the same list, so
// an assertion on it checks the order of enters and exits as well as their number.
class RegionTest : public FlowTest {
protected:
    // Call it after Load, when the region exists, and before the first walk: a contact made
    // earlier is not recorded.
    void Listen(Region& region) {
        enter_ = region.onEnterRegion.Connect([this](Actor* a) { heard.push_back("enter " + Name(a)); });
        exit_ = region.onExitRegion.Connect([this](Actor* a) { heard.push_back("exit " + Name(a)); });
    }
    // A signal raised without an actor shows up as "none" in the list instead of crashing the
    // test.
    static std::string Name(Actor* a) { return a ? a->object().name() : "none"; }

    /// Walks `path` along x from `from` to `to`, 0.25 a frame.
    void Walk(const std::string& path, float from, float to) {
        engine::SceneObject* o = Object(path);
        // From -6 to 0 this gives 24 steps, and the loop visits 25 positions because it includes
        // both ends. The ends must lie at least 0.25 apart, since the step count is also the
        // divisor below.
        const int steps = static_cast<int>(std::abs(to - from) / 0.25f);
        for (int i = 0; i <= steps; ++i) {
            o->transform().SetPosition({from + (to - from) * static_cast<float>(i) / steps, 0, 0});
            // Physics has to run at each position. A single jump from -6 to 6 would pass a 4-wide
            // zone without ever overlapping it.
            run->Step();
        }
    }

    // It grows over the whole test; clear it between walks to assert on one walk alone.
    std::vector<std::string> heard;
    engine::Connection enter_, exit_;
};

TEST_F(RegionTest, CountsEachContactTriesItsEventEveryEntryAndRaisesTheExitOnceWhenEmptied) {
    // "Busy" holds the manager, so only the region's own event may queue meanwhile.
    Load(
        kManager + Walker("Wren", "player", -6, kCapsule) + Walker("Keeper", "keeper", -6, kCapsule) +
        Zone("Zone", "zone", R"(, "player_only": false, "trigger_event": { "ref": "/Greet" })") +
        R"(, { "name": "Greet", "components": [ { "$type": "NarrativeEvent", "trigger_type": "Manual", "trigger_limit": 0 } ] },
            { "name": "Enter", "components": [ { "$type": "NarrativeEvent", "trigger_type": "EnterRegion", "trigger_limit": 0,
                                                 "trigger_target": { "ref": "/Zone" } } ] },
            { "name": "Busy", "components": [ { "$type": "NarrativeEvent", "trigger_type": "Manual" } ],
              "children": [ { "name": "L", "components": [ { "$type": "DialogueMessage", "text": "wait" } ] } ] })");
    Region* zone = Find<Region>("/Zone");
    Listen(*zone);
    run->Step();
    manager->StartEvent(Event("/Busy"));
    // Guards the premise of the test: if Busy had already finished, Greet could start at once and
    // the queue checked below would prove nothing.
    ASSERT_FALSE(NarrativeManager::IsReady());

    Walk("/Wren", -6, 0);
    EXPECT_EQ(zone->nb_in_region, 1);
    EXPECT_TRUE(zone->IsActivated());
    Walk("/Keeper", -6, 0);
    EXPECT_EQ(zone->nb_in_region, 2);
    EXPECT_THAT(heard, ElementsAre("enter Wren", "enter Keeper"));
    // Tried on both entries although the manager was busy: the later triggerer is remembered.
    ASSERT_EQ(manager->trigger_list.size(), 1u);
    // Two entries leave one item in the list, so the second try does not queue Greet again; it
    // only replaces the triggerer. The "Enter" event listens to the same zone but is not queued
    // while Busy runs.
    EXPECT_EQ(manager->trigger_list[0].get(), Event("/Greet"));
    EXPECT_EQ(Event("/Greet")->last_triggerer.get(), Find<Actor>("/Keeper"));

    heard.clear();
    // One of two contacts ends, the count goes from 2 to 1, and the region stays silent. Keeper's
    // departure then takes it to 0, so the single exit names the last actor to leave, not the
    // first to have entered.
    Walk("/Wren", 0, 6);
    EXPECT_EQ(zone->nb_in_region, 1);
    EXPECT_THAT(heard, IsEmpty());
    Walk("/Keeper", 0, -6);
    EXPECT_EQ(zone->nb_in_region, 0);
    EXPECT_FALSE(zone->IsActivated());
    EXPECT_THAT(heard, ElementsAre("exit Keeper"));
}

TEST_F(RegionTest, PlayerOnlyIgnoresOtherActorsAndShapesWithoutActor) {
    Load(kManager + Walker("Wren", "player", -6, kCapsule) + Walker("Keeper", "keeper", -6, kCapsule) +
         Zone("Zone", "zone") +
         R"(, { "name": "Crate", "position": [-6, 0, 0], "components": [
                { "$type": "Rigidbody", "is_kinematic": true, "use_gravity": false }, )" +
         kCapsule + " ] }");
    Region* zone = Find<Region>("/Zone");
    // Zone sets no player_only here, so this pins the default that the rest of the test relies on.
    EXPECT_TRUE(zone->player_only);
    Listen(*zone);
    Walk("/Keeper", -6, 6);
    Walk("/Crate", -6, 6);
    EXPECT_EQ(zone->nb_in_region, 0);
    EXPECT_THAT(heard, IsEmpty());
    // The control: the same path by the player is heard, so the silence above comes from the
    // filter and not from shapes that miss the zone. The list was not cleared, so it also shows
    // that nothing arrived late.
    Walk("/Wren", -6, 6);
    EXPECT_THAT(heard, ElementsAre("enter Wren", "exit Wren"));
}

TEST_F(RegionTest, LeaveRegionEventsHearTheExitsOfTheActorsTheRegionCounts) {
    auto leave = [](const std::string& name, const std::string& zone) {
        return R"(, { "name": ")" + name +
               R"(", "components": [ { "$type": "NarrativeEvent", "trigger_type": "LeaveRegion",
                    "trigger_limit": 0, "trigger_target": { "ref": "/)" +
               zone + R"(" } } ] })";
    };
    // Walking along x crosses "Players" (x -2..2) and then "Anyone" (x 18..22).
    Load(kManager + Walker("Wren", "player", -6, kCapsule) + Walker("Keeper", "keeper", -6, kCapsule) +
         Zone("Players", "players") + Zone("Anyone", "anyone", R"(, "player_only": false)", 20) +
         leave("LeavePlayers", "Players") + leave("LeaveAnyone", "Anyone"));
    run->Step();  // first frame: the events listen
    // Drops what the first frame logged, so the first case reads its own lines alone.
    Take();
    struct Case {
        const char* walker;
        float from, to;
        std::vector<std::string> started;  // events started afterwards, in order
    };
    // The cases depend on their order, because a walker starts where its previous case left it. In
    // "Anyone" the count goes to 1 as Wren returns, 2 with Keeper, 1 when Keeper leaves, and 0
    // when Wren walks out to 14. That last walk stops short of "Players", whose edge is at x 2, so
    // LeavePlayers stays quiet.
    const Case cases[] = {
        {"/Keeper", -6, 26, {"/LeaveAnyone"}},  // not the player: only the region that counts everyone
        {"/Wren", -6, 26, {"/LeavePlayers", "/LeaveAnyone"}},
        {"/Wren", 26, 20, {}},    // stays inside
        {"/Keeper", 26, 20, {}},  // a second actor in
        {"/Keeper", 20, 26, {}},  // and out again: Wren is still inside
        {"/Wren", 20, 14, {"/LeaveAnyone"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.walker) + " " + std::to_string(c.from) + " to " + std::to_string(c.to));
        Walk(c.walker, c.from, c.to);
        run->StepFrames(2);  // a triggered event starts in a later frame
        std::vector<std::string> started;
        for (const std::string& line : Take()) {
            const std::size_t at = line.find(" onEventStart ");
            if (at == std::string::npos) continue;
            // 14 is the length of " onEventStart " with both spaces; the rest of the line is the
            // event's path.
            const std::string path = line.substr(at + 14);
            started.push_back(path);
            EXPECT_EQ(Event(path)->GetLastTriggerer(), Find<Actor>(c.walker)) << path;
        }
        // Comparing the whole list also catches events that should not have started, which is all
        // that the cases with an empty list check.
        EXPECT_EQ(started, c.started);
    }
}

// The region counts contacts of shapes, not actors. The sphere spans y 0.7..1.3 and so overlaps
// the top of the box, giving Wren a second contact beside the capsule's.
TEST_F(RegionTest, AnActorWithTwoShapesCountsTwiceAndLeavesOnce) {
    Load(kManager +
         Walker("Wren", "player", -6,
                kCapsule + R"(, { "$type": "SphereCollider", "radius": 0.3, "center": [0, 1, 0] })") +
         Zone("Zone", "zone"));
    Region* zone = Find<Region>("/Zone");
    Listen(*zone);
    Walk("/Wren", -6, 0);
    EXPECT_EQ(zone->nb_in_region, 2);
    EXPECT_THAT(heard, ElementsAre("enter Wren", "enter Wren"));
    heard.clear();
    Walk("/Wren", 0, 6);
    EXPECT_EQ(zone->nb_in_region, 0);
    // At x 2.25 both shapes still touch the box and at 2.5 neither does, so both contacts end in
    // the same step. The count passes through 1 on its way to 0, and only reaching 0 raises the
    // exit.
    EXPECT_THAT(heard, ElementsAre("exit Wren"));
}

TEST_F(RegionTest, TakesItsBoxOnceFromItsVolumeAndHidesItsRenderer) {
    // kPlayer needs the separate comma in front of it, unlike the pieces built by Zone and Walker.
    Load(kManager + "," + kPlayer + Zone("Moving", "moving") +
         R"(, { "name": "Both", "position": [20, 0, 0], "components": [
                { "$type": "BoxCollider2D", "is_trigger": true, "size": [2, 2] },
                { "$type": "BoxCollider", "is_trigger": true, "size": [6, 2, 6] },
                { "$type": "Renderer" }, { "$type": "Region", "region_id": "both" } ] },
            { "name": "Flat", "position": [0, 30, 5], "components": [
                { "$type": "BoxCollider2D", "is_trigger": true, "size": [4, 2] }, { "$type": "Region", "region_id": "flat" } ] },
            { "name": "Bare", "position": [40, 0, 0], "components": [ { "$type": "Region", "region_id": "bare" } ] })");
    Region* moving = Region::Get("moving");
    Region* both = Region::Get("both");
    Region* flat = Region::Get("flat");
    Region* bare = Region::Get("bare");
    ASSERT_TRUE(moving && both && flat && bare);
    EXPECT_EQ(both->collide.get(), Object("/Both")->GetComponent<engine::Collider>());
    EXPECT_EQ(both->collide2d.get(), Object("/Both")->GetComponent<engine::Collider2D>());
    EXPECT_FALSE(Object("/Both")->GetComponent<engine::Renderer>()->enabled());

    // "Both" shows which collider wins: the 3D box of size 6 at x 20 gives 17..23, where the 2D
    // one of size 2 would give 19..21. "Bare" has no collider and gets an empty box at the world
    // origin, although its object stands at x 40.
    struct Case {
        Region* region;
        engine::Vector3 min, max;
    };
    // The flat volume lies at its object's z, with no depth.
    for (const Case& c : {Case{moving, {-2, -1, -2}, {2, 1, 2}}, Case{both, {17, -1, -3}, {23, 1, 3}},
                          Case{flat, {-2, 29, 5}, {2, 31, 5}}, Case{bare, {0, 0, 0}, {0, 0, 0}}}) {
        SCOPED_TRACE(c.region->region_id);
        EXPECT_LT(engine::Vector3::Distance(c.region->bounds.Min(), c.min), 1e-4f);
        EXPECT_LT(engine::Vector3::Distance(c.region->bounds.Max(), c.max), 1e-4f);
    }
    // The point is the very spot where the empty box lies; with strict comparisons a box without
    // size contains nothing.
    EXPECT_FALSE(bare->IsInside({0, 0, 0}));
    EXPECT_FALSE(bare->IsInsideXZ({0, 0, 0}));
    // The flat volume spans x -2..2 and y 29..31; having no depth, it holds no point in 3D.
    EXPECT_TRUE(flat->IsInsideXY({1.9f, 30.9f, 0}));
    // This point and the next lie exactly on an edge, x 2 and y 31, and count as outside.
    EXPECT_FALSE(flat->IsInsideXY({2, 30, 0}));
    EXPECT_FALSE(flat->IsInsideXY({0, 31, 0}));
    EXPECT_FALSE(flat->IsInside({0, 30, 5}));
    EXPECT_EQ(flat->PickRandomPosition().z, 5.0f);

    Object("/Moving")->transform().SetPosition({10, 0, 0});
    run->StepFrames(2);
    // The box still covers the place where the object was loaded. Moving a region's object does
    // not move the area these tests answer for.
    EXPECT_TRUE(moving->IsInsideXZ({0, 0, 0}));
    EXPECT_FALSE(moving->IsInsideXZ({10, 0, 0}));
}

TEST_F(RegionTest, InsideTestsAreStrictOnEveryAxisTheyRead) {
    Load(kManager + Zone("Zone", "zone"));
    Region* zone = Find<Region>("/Zone");
    struct Case {
        engine::Vector3 at;
        bool inside, xz, xy;
    };
    // Points on a face tell the tests apart: x 2 fails all three, y 1 fails the two that read y,
    // and z -2 fails the two that read z. Height is ignored by XZ, so y 50 still passes there.
    const Case cases[] = {
        {{0, 0, 0}, true, true, true},    {{1.9f, 0.9f, -1.9f}, true, true, true},
        {{2, 0, 0}, false, false, false}, {{0, 1, 0}, false, true, false},
        {{0, 50, 0}, false, true, false}, {{0, 0, -2}, false, false, true},
        {{0, 0, 9}, false, false, true},  {{-2.1f, 0, 0}, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.at.x) + "," + ::testing::PrintToString(c.at.y) + "," +
                     ::testing::PrintToString(c.at.z));
        EXPECT_EQ(zone->IsInside(c.at), c.inside);
        EXPECT_EQ(zone->IsInsideXZ(c.at), c.xz);
        EXPECT_EQ(zone->IsInsideXY(c.at), c.xy);
    }
}

TEST_F(RegionTest, RandomPositionsStayInTheBoxAndAFlatBoxKeepsItsHeight) {
    Load(kManager + Zone("Zone", "zone") + R"(, { "name": "Floor", "position": [0, 3, 0], "components": [
            { "$type": "BoxCollider", "is_trigger": true, "size": [4, 0, 4] }, { "$type": "Region", "region_id": "floor" } ] })");
    Region* zone = Region::Get("zone");
    Region* floor = Region::Get("floor");
    // Bounds is written as centre and half size: the 4 x 0 x 4 collider at y 3 becomes {0, 3, 0}
    // with {2, 0, 2}.
    EXPECT_EQ(floor->bounds, (engine::Bounds{{0, 3, 0}, {2, 0, 2}}));
    // The limits start inverted, beyond the box on the wrong side, so the first pick replaces
    // both.
    engine::Vector3 lo{9, 9, 9}, hi{-9, -9, -9};
    int off_the_floor = 0;
    for (int i = 0; i < 2000; ++i) {
        const engine::Vector3 p = zone->PickRandomPosition();
        lo = engine::Vector3::Min(lo, p);
        hi = engine::Vector3::Max(hi, p);
        // Counted and checked once after the loop, so a failure gives one message instead of up to
        // 2000. The exact comparison holds because a box without height leaves y no room to vary.
        if (floor->PickRandomPosition().y != 3.0f) ++off_the_floor;
    }
    EXPECT_EQ(off_the_floor, 0);
    // Inside the box and spread over it.
    EXPECT_GE(lo.x, -2.0f);
    EXPECT_LE(hi.x, 2.0f);
    EXPECT_GE(lo.y, -1.0f);
    EXPECT_LE(hi.y, 1.0f);
    // The z limits check the spread: a band 0.1 wide is 2.5% of the depth, so 2000 even picks
    // would practically never miss it.
    EXPECT_LT(lo.z, -1.9f);
    EXPECT_GT(hi.z, 1.9f);
}

TEST_F(RegionTest, GetFindsByIdAndGetNearestNeedsStrictlyLessThanTheRange) {
    // C shares the id "a" with A, so Get cannot reach it, while GetAll and GetNearest still do.
    Load(kManager + Zone("A", "a", "", 10) + Zone("B", "b", "", -10) + Zone("C", "a", "", 30));
    EXPECT_EQ(Region::Get("a"), Find<Region>("/A"));  // the first of two with that id
    // "A" is the object's name; the lookup goes by region_id and is case-sensitive.
    EXPECT_EQ(Region::Get("A"), nullptr);
    EXPECT_EQ(Region::Get("none"), nullptr);
    EXPECT_THAT(Region::GetAll(), ElementsAre(Find<Region>("/A"), Find<Region>("/B"), Find<Region>("/C")));

    // Distance is taken to the region's centre, not to its box: A's near face is only 8 away, yet
    // a range of 10 finds nothing.
    EXPECT_EQ(Region::GetNearest({0, 0, 0}, 10), nullptr);                // both exactly 10 away
    EXPECT_EQ(Region::GetNearest({0, 0, 0}, 10.5f), Find<Region>("/A"));  // a tie: the earlier one
    // From x -1, B is 9 away and A is 11, so the nearer one wins over the one loaded first.
    EXPECT_EQ(Region::GetNearest({-1, 0, 0}, 100), Find<Region>("/B"));
    EXPECT_EQ(Region::GetNearest({29, 0, 0}, 100), Find<Region>("/C"));
}

TEST_F(RegionTest, TwoDimensionalContactsCountLikeThreeDimensionalOnes) {
    // Written out by hand because Walker always adds a 3D Rigidbody. Walk puts y back to 0 before
    // each step, which keeps this body on its line.
    Load(kManager + R"(, { "name": "Wren", "position": [-6, 0, 0], "components": [
                { "$type": "Actor", "data": { "asset": "Actors/player" } }, { "$type": "Rigidbody2D" },
                { "$type": "CircleCollider2D", "radius": 0.4 } ] },
            { "name": "Zone", "components": [ { "$type": "BoxCollider2D", "is_trigger": true, "size": [4, 4] },
                                              { "$type": "Region", "region_id": "zone" } ] })");
    Region* zone = Find<Region>("/Zone");
    Listen(*zone);
    Walk("/Wren", -6, 0);
    EXPECT_EQ(zone->nb_in_region, 1);
    Walk("/Wren", 0, 6);
    // Nothing was cleared between the two walks, so this is the full history: one enter and one
    // exit.
    EXPECT_THAT(heard, ElementsAre("enter Wren", "exit Wren"));
}

}  // namespace
}  // namespace Yarnwick::testing
