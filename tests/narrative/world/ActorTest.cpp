// Actors on real input: the talk key through the narrative controls, positions moved between frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/scene/Transform.h"
#include "narrative/ui/NarrativeControls.h"
#include "tests/narrative/support/FlowFixture.h"

namespace Yarnwick::testing {
namespace {

const std::string kControls =
    R"(, { "name": "Controls", "components": [ { "$type": "NarrativeControls" } ] })";

std::string ActorObject(const std::string& name, const std::string& asset, float x) {
    return R"(, { "name": ")" + name + R"(", "position": [)" + std::to_string(x) +
           R"(, 0, 0], "components": [ { "$type": "Actor", "data": { "asset": "Actors/)" + asset +
           R"(" } } ] })";
}

// An event that stays running a while: one in-game message.
std::string TalkEvent(const std::string& name, const std::string& trigger) {
    return R"(, { "name": ")" + name +
           R"(", "components": [ { "$type": "NarrativeEvent", "trigger_limit": 0, "dialogue_type": "InGame", )" +
           trigger +
           R"( } ], "children": [ { "name": "Line", "components": [ { "$type": "DialogueMessage",
              "text": "Hm.", "duration": 1 } ] } ] })";
}

std::vector<std::string> Queued(const NarrativeManager& m) {
    std::vector<std::string> out;
    for (const auto& e : m.trigger_list)
        if (e) out.push_back(e->object().Path());
    return out;
}

TEST_F(FlowTest, TalkKeyReachesAnActorStrictlyInsideItsRange) {
    struct Case {
        float distance;
        bool in_range;
    };
    for (const Case c : {Case{2.0f, false}, Case{1.99f, true}}) {
        SCOPED_TRACE(c.distance);
        Load(kManager + "," + kPlayer + ActorObject("Keeper", "keeper", c.distance) +
             TalkEvent("Talk", R"("trigger_type": "InteractActor", "trigger_target": { "ref": "/Keeper" })") +
             kControls);
        run->Step();
        Actor* keeper = Find<Actor>("/Keeper");
        EXPECT_EQ(keeper->in_range, c.in_range);
        run->Tap(engine::Key::Space);
        run->Step();
        EXPECT_EQ(Queued(*manager),
                  c.in_range ? std::vector<std::string>{"/Talk"} : std::vector<std::string>{});
        // Code that calls Interact gets the same checks as the talk key.
        manager->trigger_list.clear();
        keeper->Interact(Find<Actor>("/Wren"));
        EXPECT_EQ(Queued(*manager),
                  c.in_range ? std::vector<std::string>{"/Talk"} : std::vector<std::string>{});
    }
}

TEST_F(FlowTest, OnePressReachesEveryActorInRangeAndTheManagerPicksByPriority) {
    // The guard's event comes first among the siblings, the keeper first in the registry.
    Load(kManager + "," + kPlayer + ActorObject("Keeper", "keeper", 1) + ActorObject("Guard", "guard", -1) +
         TalkEvent("TalkGuard", R"("trigger_type": "InteractActor", "trigger_target": { "ref": "/Guard" })") +
         TalkEvent("TalkKeeper",
                   R"("trigger_type": "InteractActor", "trigger_target": { "ref": "/Keeper" })") +
         TalkEvent("TalkSelf", R"("trigger_type": "InteractActor", "trigger_target": { "ref": "/Wren" })") +
         kControls);
    run->Step();
    run->Tap(engine::Key::Space);
    run->Step();
    EXPECT_EQ(Queued(*manager), (std::vector<std::string>{"/TalkKeeper", "/TalkGuard"}));
    run->Step();
    ASSERT_NE(manager->GetCurrent(), nullptr);
    EXPECT_EQ(manager->GetCurrent()->object().Path(), "/TalkGuard");
    // While it runs the manager is not ready: another press reaches nobody.
    manager->trigger_list.clear();
    run->Tap(engine::Key::Space);
    run->Step();
    EXPECT_TRUE(manager->trigger_list.empty());
}

TEST_F(FlowTest, ThePlayerNeverTriggersItself) {
    Load(kManager + "," + kPlayer +
         TalkEvent("TalkSelf", R"("trigger_type": "InteractActor", "trigger_target": { "ref": "/Wren" })") +
         TalkEvent("NearSelf", R"("trigger_type": "NearActor", "trigger_target": { "ref": "/Wren" })") +
         kControls);
    Actor* player = Find<Actor>("/Wren");
    run->Step();
    run->Tap(engine::Key::Space);
    run->Step();
    player->OnClick();
    EXPECT_FALSE(player->CanInteract(player));
    EXPECT_FALSE(player->in_range);
    EXPECT_TRUE(manager->trigger_list.empty());
    EXPECT_EQ(manager->GetCurrent(), nullptr);
}

TEST_F(FlowTest, NearnessIsHeldWhileAnEventRunsAndFiresInTheFirstFrameAfter) {
    Load(kManager + "," + kPlayer + ActorObject("Keeper", "keeper", 5) +
         TalkEvent("Busy", R"("trigger_type": "Manual")") +
         TalkEvent("Near", R"("trigger_type": "NearActor", "trigger_target": { "ref": "/Keeper" })"));
    run->Step();
    Actor* keeper = Find<Actor>("/Keeper");
    Event("/Busy")->Trigger();
    run->Step();
    ASSERT_EQ(manager->GetCurrent(), Event("/Busy"));
    Object("/Wren")->transform().SetPosition({4, 0, 0});  // walks up while the event runs
    while (manager->GetCurrent() == Event("/Busy")) {
        EXPECT_FALSE(keeper->in_range);
        EXPECT_TRUE(manager->trigger_list.empty());
        run->Step();
        ASSERT_LT(run->frames(), 100);
    }
    // The manager went quiet during this frame's update, before the keeper's: it sees the player now.
    EXPECT_TRUE(keeper->in_range);
    EXPECT_EQ(Queued(*manager), std::vector<std::string>{"/Near"});
    // Once per approach: staying in range fires nothing more, leaving and coming back fires again.
    while (manager->IsRunning() || !manager->trigger_list.empty()) {
        run->Step();
        ASSERT_LT(run->frames(), 200);
    }
    run->Step();
    EXPECT_TRUE(manager->trigger_list.empty());
    Object("/Wren")->transform().SetPosition({0, 0, 0});
    run->Step();
    EXPECT_FALSE(keeper->in_range);
    Object("/Wren")->transform().SetPosition({4, 0, 0});
    run->Step();
    EXPECT_EQ(Queued(*manager), std::vector<std::string>{"/Near"});
}

TEST_F(FlowTest, EveryActorOfADefinitionCopiesItsTemplateAndTriggersItsEvents) {
    Load(kManager + "," + kPlayer + ActorObject("Smith1", "smith", 1) + ActorObject("Smith2", "smith", 30) +
         kControls);
    Actor* smith1 = Find<Actor>("/Smith1");
    Actor* smith2 = Find<Actor>("/Smith2");
    const auto copies = NarrativeEvent::GetAllOf(smith1);
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_NE(copies[0], copies[1]);
    run->Step();
    EXPECT_EQ(smith1->events_list.size(), 2u);
    EXPECT_EQ(smith2->events_list.size(), 2u);
    for (Actor* smith : {smith1, smith2}) {
        SCOPED_TRACE(smith->object().Path());
        smith->object().transform().SetPosition({1, 0, 0});
        manager->trigger_list.clear();
        run->Tap(engine::Key::Space);
        run->Step();
        // Both copies are hooked to each actor of the definition.
        EXPECT_EQ(manager->trigger_list.size(), 2u);
        for (const auto& e : manager->trigger_list)
            EXPECT_EQ(e->GetLastTriggerer(), Find<Actor>("/Wren"));
        manager->trigger_list.clear();
        smith->object().transform().SetPosition({30, 0, 0});
        run->StepFrames(4);
    }
}

TEST_F(FlowTest, AnActorWithoutADefinitionOrInsideItsOwnTemplateStillComesUp) {
    // A template holding an actor of its own definition, and two definitions whose templates hold
    // each other's actors, copy once per actor placed in the scene.
    Load(kManager + "," + kPlayer + R"(, { "name": "Nobody", "components": [ { "$type": "Actor" } ] })" +
         ActorObject("Echo", "echo", 3) + ActorObject("Ping", "ping", 6));
    run->Step();
    EXPECT_EQ(NarrativeEvent::GetAllOf(Find<Actor>("/Echo")).size(), 1u);
    EXPECT_EQ(Actor::GetAllActor(ActorAsset("echo")).size(), 2u);  // the placed one and the copy's
    EXPECT_EQ(Actor::GetAllActor(ActorAsset("ping")).size(), 2u);
    EXPECT_EQ(Actor::GetAllActor(ActorAsset("pong")).size(), 1u);
    EXPECT_NE(Object("/Echo talk/Echo"), nullptr);
    EXPECT_NE(Object("/Ping talk/Pong"), nullptr);
}

}  // namespace
}  // namespace Yarnwick::testing
