// What the colour and material responses show and log, and what happens when a piece of the level is
// missing: no handler (or only one of a scene that has gone), no player.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/content/Resources.h"
#include "engine/render/Material.h"
#include "engine/render/SpriteRenderer.h"
#include "tests/game/CheckpointTestKit.h"

namespace checkpoint_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Keeps just the message texts, in logged order, so a test can compare the whole sequence at once.
std::vector<std::string> Texts(const engine::LogCapture& log) {
    std::vector<std::string> out;
    for (const auto& l : log.lines())
        out.push_back(l.text);
    return out;
}

// Starts with a comma because Checkpoint() appends it after the last entry of its component list.
const std::string kSprite = R"(, { "$type": "SpriteRenderer" })";
const std::string kMesh = R"(, { "$type": "MeshRenderer", "mesh": "Box" })";

TEST_F(CheckpointTest, TheColourResponseLogsEachStatusAndTintsTheSpriteRendererWhenThereIsOne) {
    engine::LogCapture log;
    Load(kPlayer + Checkpoint("A", 0, kSprite) + Checkpoint("B", 10) + Checkpoint("C", 20, kSprite) +
         Handler(R"(, "mode": "Locked")", "CheckpointChangeColor"));
    // Ask only for A or C: B is built without a SpriteRenderer, so there would be nothing to
    // dereference.
    const auto color = [&](const char* path) {
        return Object(path)->GetComponent<engine::SpriteRenderer>()->color();
    };
    // No colours are authored in this scene, so the values checked here and below are the
    // response's own defaults; loading alone already applies the inactive one.
    EXPECT_EQ(color("/A"), (engine::Color{0.5f, 0.5f, 0.5f, 1}));
    Visit("/A");
    EXPECT_EQ(color("/A"), (engine::Color{0, 1, 0, 1}));
    Visit("/B");  // no renderer: logged all the same
    EXPECT_EQ(color("/A"), (engine::Color{1, 0, 0, 1}));
    Visit("/C");
    EXPECT_EQ(color("/C"), (engine::Color{0, 1, 0, 1}));
    // Loading logs three Inactive lines, one per checkpoint. Visiting A adds Active; B adds Locked
    // for A, then Active; C adds Locked for A and B, then Active: 3 + 1 + 2 + 3 = 9 lines. A is
    // reported again although it was already locked.
    EXPECT_THAT(
        Texts(log),
        ElementsAre("Checkpoint Is now Inactive", "Checkpoint Is now Inactive", "Checkpoint Is now Inactive",
                    "Checkpoint Is now Active", "Checkpoint Is now Locked", "Checkpoint Is now Active",
                    "Checkpoint Is now Locked", "Checkpoint Is now Locked", "Checkpoint Is now Active"));
    log.Clear();
    // A response text that starts with a brace goes in as a whole component, which is how the
    // colours get authored here.
    Load(kPlayer + Checkpoint("A", 0, kSprite) + Checkpoint("B", 10, kSprite) +
         Handler("",
                 R"({ "$type": "CheckpointChangeColor", "used": [1, 1, 0, 1], "inactive": [0, 0, 0, 1] })"));
    EXPECT_EQ(color("/A"), (engine::Color{0, 0, 0, 1}));
    Visit("/A");
    Visit("/B");
    EXPECT_EQ(color("/A"), (engine::Color{1, 1, 0, 1}));
    // Only A is replaced by a later checkpoint; B is still the active one when the test ends.
    EXPECT_EQ(log.Count("Checkpoint Is now Used"), 1);
}

TEST_F(CheckpointTest, TheMaterialResponseSetsTheSharedMaterialAndKeepsTheCurrentOneWhereNoneIsAuthored) {
    // The material names below are relative to this root, so it has to be set before Load.
    engine::Resources::SetRoot(std::filesystem::path(YW_TEST_FIXTURES) / "checkpoints" / "Resources");
    engine::LogCapture log;
    // No material for Used: a used checkpoint keeps what it showed.
    Load(kPlayer + Checkpoint("A", 0, kMesh) + Checkpoint("B", 10, kMesh) +
         Handler("", R"({ "$type": "CheckpointChangeMaterial", "active": { "asset": "Materials/lit" },
                        "inactive": { "asset": "Materials/dim" }, "locked": { "asset": "Materials/dim" } })"));
    const auto material = [&](const char* path) {
        engine::Material* m = Object(path)->GetComponent<engine::Renderer>()->shared_material();
        return m ? m->path() : std::string("none");
    };
    EXPECT_EQ(material("/A"), "Materials/dim");
    Visit("/A");
    EXPECT_EQ(material("/A"), "Materials/lit");
    Visit("/B");
    // The log below shows that Used was reported for A, so the lit material stays because none is
    // authored for it, not because the call was skipped.
    EXPECT_EQ(material("/A"), "Materials/lit");
    EXPECT_EQ(material("/B"), "Materials/lit");
    EXPECT_THAT(Texts(log), ElementsAre("Checkpoint Is now Inactive", "Checkpoint Is now Inactive",
                                        "Checkpoint Is now Active", "Checkpoint Is now Used",
                                        "Checkpoint Is now Active"));
    // The root is static and the fixture's TearDown leaves it alone, so it is put back here for
    // later tests.
    engine::Resources::SetRoot({});
}

TEST_F(CheckpointTest, WithoutAHandlerOrAPlayerTheLevelPlaysOnAndNothingIsPlacedOrLogged) {
    const std::string manager =
        R"(, { "name": "Manager", "components": [ { "$type": "CheckpointGamemanager" } ] })";
    // A handler of a scene that has gone reads as none, so the next scene's keys reach nothing.
    Load(kPlayer + Checkpoint("A", 0) + Handler());
    ASSERT_NE(CheckpointHandler::instance.get(), nullptr);
    Load(kPlayer + Checkpoint("A", 0) + manager);
    EXPECT_EQ(CheckpointHandler::instance.get(), nullptr);
    // Capturing starts after both loads, so only what happens without a handler is checked, and
    // later the scene without a player.
    engine::LogCapture log;
    run->Step();
    Visit("/A");
    run->Tap(engine::Key::R);
    run->Tap(engine::Key::Q);
    run->Step();
    EXPECT_EQ(Status("/A"), checkpoint::state::Inactive);
    // The scene starts the player at this spot and Visit returns it there, so any placement by the
    // first frame or by R would show.
    EXPECT_EQ(Player()->transform().position(), kPark);

    // A level without a player: the handler keeps statuses, a restart places nobody.
    const std::string spawn = R"({ "name": "Spawn", "position": [-5, 0, 3] })";
    // The spawn point is authored so that the player is the only thing missing; without one, a
    // restart logs a warning. It opens the object list, hence no leading comma.
    Load(spawn + Checkpoint("A", 0) + Handler(R"(, "spawn": { "ref": "/Spawn" })") + manager);
    EXPECT_EQ(handler->player.get(), nullptr);
    run->Step();
    run->Tap(engine::Key::R);
    run->Step();
    EXPECT_THAT(Texts(log), IsEmpty());
}

}  // namespace
}  // namespace checkpoint_test
