// How reaching checkpoints changes their statuses in each mode, through real trigger contacts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/physics/Rigidbody.h"
#include "tests/game/CheckpointTestKit.h"

namespace checkpoint_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using State = checkpoint::state;

// Loads small scenes written as JSON text, brings a body into the checkpoints' trigger volumes,
// and compares the status messages the handler sent with the statuses the checkpoints hold. Take()
// hands over the messages gathered since the previous Take(), so a bare call after Load drops the
// "Inactive" ones sent at creation. A message is sent even when a status is set to the value it
// already has, so the expected lists show what the handler wrote, not just what changed. These
// four checkpoints, 10 apart, serve most of the tests.
const std::string kFour =
    Checkpoint("A", 0) + Checkpoint("B", 10) + Checkpoint("C", 20) + Checkpoint("D", 30);

TEST_F(CheckpointTest, CreationFindsTheTaggedCheckpointsInSceneOrderAndSetsEachInactive) {
    Load(kPlayer + kFour + Handler());
    ASSERT_NE(handler, nullptr);
    EXPECT_THAT(Take(), ElementsAre("Inactive A", "Inactive B", "Inactive C", "Inactive D"));
    EXPECT_EQ(handler->player.get(), Player());
    ASSERT_EQ(handler->checkpoints.size(), 4u);
    // The id is the position in the checkpoints list, counted from 0, so C is 2; an object outside
    // the list gives -1.
    EXPECT_EQ(handler->CheckpointGo2Id(Object("/C")), 2);
    EXPECT_EQ(handler->CheckpointGo2Id(Player()), -1);
}

TEST_F(CheckpointTest, RegularMakesTheReachedOneActiveAndEveryEarlierOneUsed) {
    Load(kPlayer + kFour + Handler(R"(, "mode": "Regular")"));
    Take();
    Visit("/A");
    EXPECT_THAT(Take(), ElementsAre("Active A"));
    Visit("/B");
    EXPECT_THAT(Take(), ElementsAre("Used A", "Active B"));
    Visit("/C");
    // A is already Used and is written again: the whole stretch before the reached checkpoint is
    // set on every visit, while D beyond it gets no message.
    EXPECT_THAT(Take(), ElementsAre("Used A", "Used B", "Active C"));
    EXPECT_EQ(Status("/A"), State::Used);
    EXPECT_EQ(Status("/B"), State::Used);
    EXPECT_EQ(Status("/C"), State::Active);
    EXPECT_EQ(Status("/D"), State::Inactive);
    // The active one reached again is used for a moment and active again.
    Visit("/C");
    EXPECT_THAT(Take(), ElementsAre("Used A", "Used B", "Used C", "Active C"));
    EXPECT_EQ(Status("/C"), State::Active);
}

TEST_F(CheckpointTest, LockedIgnoresALockedCheckpointAndAnUntouchedOneLocksTheRest) {
    Load(kPlayer + kFour + Handler(R"(, "mode": "Locked")"));
    Take();
    Visit("/A");
    Visit("/B");
    EXPECT_THAT(Take(), ElementsAre("Active A", "Locked A", "Active B"));
    Visit("/A");
    EXPECT_THAT(Take(), IsEmpty());
    EXPECT_EQ(Status("/A"), State::Locked);
    EXPECT_EQ(Status("/B"), State::Active);
    // C is skipped on the way to D and gets no message: the ones locked are those reached before,
    // and an unreached checkpoint can still be activated later.
    Visit("/D");
    EXPECT_THAT(Take(), ElementsAre("Locked A", "Locked B", "Active D"));
    EXPECT_EQ(Status("/B"), State::Locked);
    EXPECT_EQ(Status("/D"), State::Active);
    // The active one reached again stays active; nothing else is touched but re-locked.
    Visit("/D");
    EXPECT_THAT(Take(), ElementsAre("Locked A", "Locked B", "Active D"));
}

TEST_F(CheckpointTest, OrderedCountsOnlyTheNextOneOfTheAuthoredListUntilReset) {
    // Capturing has to begin before Load, because the handler logs its reminder while the scene is
    // being created.
    engine::LogCapture log;
    Load(kPlayer + kFour +
         Handler(
             R"(, "mode": "Ordered", "checkpoints": [ { "ref": "/A" }, { "ref": "/B" }, { "ref": "/C" } ])"));
    // The reminder appears in this mode even though the list is filled in.
    EXPECT_EQ(log.Count("Make Sure You filled the checkpoints array"), 1);
    // D carries the tag but is missing from the authored list, so it is not even set to Inactive.
    EXPECT_THAT(Take(), ElementsAre("Inactive A", "Inactive B", "Inactive C"));
    Visit("/B");
    EXPECT_THAT(Take(), IsEmpty());
    // The index is the position of the next checkpoint that counts. B is at 1 while 0 is expected,
    // so the visit changes nothing.
    EXPECT_EQ(handler->index, 0);
    Visit("/A");
    Visit("/B");
    EXPECT_THAT(Take(), ElementsAre("Active A", "Locked A", "Active B"));
    Visit("/B");  // already counted
    Visit("/D");  // not in the list
    EXPECT_THAT(Take(), IsEmpty());
    Visit("/C");
    EXPECT_THAT(Take(), ElementsAre("Locked A", "Locked B", "Active C"));
    // Three counted checkpoints bring the index to 3, the length of the list. No next one is left,
    // and further visits are ignored until the reset.
    EXPECT_EQ(handler->index, 3);
    Visit("/A");
    Visit("/C");
    EXPECT_THAT(Take(), IsEmpty());

    handler->ResetLevelCheckpoints();
    EXPECT_THAT(Take(), ElementsAre("Inactive A", "Inactive B", "Inactive C"));
    EXPECT_EQ(handler->index, 0);
    Visit("/A");
    EXPECT_THAT(Take(), ElementsAre("Active A"));
}

TEST_F(CheckpointTest, OnlyAnObjectTaggedPlayerCountsAndAHandlerWithoutResponseStillKeepsStatuses) {
    engine::LogCapture log;
    // The crate has a body and a collider like a player's and lacks just the tag, so the tag is
    // what decides. The text starts with a comma because it is appended after the player's object.
    const std::string stranger =
        R"(, { "name": "Crate", "position": [0, 0, -30], "components": [
             { "$type": "Rigidbody", "is_kinematic": true, "use_gravity": false },
             { "$type": "CapsuleCollider", "radius": 0.4, "height": 1.8 } ] })";
    Load(kPlayer + stranger + kFour + Handler("", ""));
    EXPECT_EQ(log.Count("No Checkpoint Changing Script Assigned"), 1);
    EXPECT_EQ(log.Count("Make Sure You filled the checkpoints array"), 0);
    Object("/Crate")->transform().SetPosition({0, 0, 0});
    // A few frames let the physics step see the overlap at the new position.
    run->StepFrames(4);
    EXPECT_EQ(Status("/A"), State::Inactive);
    // The crate is still standing inside A when the player arrives.
    Visit("/A");
    EXPECT_EQ(Status("/A"), State::Active);
}

TEST_F(CheckpointTest, AWalkingDynamicBodyOnAFloorReachesEachCheckpointOnceAndARestartPutsItBack) {
    // A character's body: a dynamic capsule that slides on the floor (friction 0, rotation frozen),
    // walked along x by its velocity as a controller would.
    const std::string walker = R"({ "name": "Player", "tag": "Player", "position": [-4, 1, 0], "components": [
        { "$type": "Rigidbody", "constraints": 112 },
        { "$type": "CapsuleCollider", "radius": 0.4, "height": 1.8, "friction": 0 } ] },
      { "name": "Floor", "position": [0, -0.5, 0], "components": [ { "$type": "BoxCollider", "size": [80, 1, 10] } ] })";
    // The floor's top is at y = 0, so a box 2 high centred at y = 1 stands on it and the walking
    // capsule passes through.
    const auto raised = [](const std::string& name, float x) {
        return R"(, { "name": ")" + name + R"(", "tag": "checkpoint", "position": [)" + std::to_string(x) +
               R"(, 1, 0], "components": [ { "$type": "BoxCollider", "is_trigger": true, "size": [1, 2, 4] },
                 { "$type": "checkpoint" } ] })";
    };
    Load(walker + raised("A", 4) + raised("B", 10) + raised("C", 16) + Handler());
    Take();
    auto* body = Player()->GetComponent<engine::Rigidbody>();
    ASSERT_NE(body, nullptr);
    // From x = -4 to 20 at speed 4 takes about 6 s, inside the 10 s limit. The end lies well past
    // C, whose box stops at 16.5, so the restart below makes a fresh entry.
    while (Player()->transform().position().x < 20) {
        // The vertical speed is kept so that gravity still acts; x is set again in each frame to
        // hold the pace.
        body->SetVelocity({4, body->velocity().y, 0});
        run->Step();
        ASSERT_LT(run->elapsed(), 10.0) << "the walker got stuck";
    }
    EXPECT_THAT(Take(), ElementsAre("Active A", "Used A", "Active B", "Used A", "Used B", "Active C"));
    // Half the capsule's height of 1.8 above a floor at y = 0 gives 0.9.
    EXPECT_NEAR(Player()->transform().position().y, 0.9f, 0.05f) << "it walked on the floor";

    // Without this the body would keep its walking speed and drift away from the restored position
    // during the frames below.
    body->SetVelocity({});
    handler->Restart();
    run->StepFrames(8);
    EXPECT_NEAR(Player()->transform().position().x, 16.0f, 0.01f);
    // Put back inside C from outside it, the body enters C again: the active one reached again.
    EXPECT_THAT(Take(), ElementsAre("Used A", "Used B", "Used C", "Active C"));
}

TEST_F(CheckpointTest, AFlatPlayerMeetsFlatCheckpointsOnlyWithA2DBody) {
    const auto flat = [](const std::string& name, float x) {
        return R"(, { "name": ")" + name + R"(", "tag": "checkpoint", "position": [)" + std::to_string(x) +
               R"(, 0, 0], "components": [ { "$type": "BoxCollider2D", "is_trigger": true, "size": [2, 2] },
                 { "$type": "checkpoint" } ] })";
    };
    const auto player = [](const std::string& body) {
        return R"({ "name": "Player", "tag": "Player", "position": [0, 0, -20], "components": [
                 { "$type": "CircleCollider2D", "radius": 0.4 } )" +
               body + " ] }";
    };
    Load(player("") + flat("A", 0) + flat("B", 10) + Handler());
    // 2D volumes lie in z = 0 whatever the object's z: park the player far along x instead.
    Player()->transform().SetPosition({-50, 0, 0});
    run->StepFrames(4);
    Player()->transform().SetPosition({0, 0, 0});
    run->StepFrames(4);
    EXPECT_EQ(Status("/A"), State::Inactive);

    // The same scene again, with a Rigidbody2D on the player as the one difference.
    Load(player(R"(, { "$type": "Rigidbody2D" })") + flat("A", 0) + flat("B", 10) + Handler());
    Take();
    // The authored x = 0 is A's own place, so the player is moved off before frames run and its
    // arrival at A becomes a separate entry.
    Player()->transform().SetPosition({-50, 0, 0});
    run->StepFrames(4);
    Player()->transform().SetPosition({0, 0, 0});
    run->StepFrames(4);
    Player()->transform().SetPosition({10, 0, 0});
    run->StepFrames(4);
    EXPECT_THAT(Take(), ElementsAre("Active A", "Used A", "Active B"));
}

}  // namespace
}  // namespace checkpoint_test
