// Where a restart puts the player, what the settings store remembers across a closed store, and the
// keys of the restart manager played from an input script.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/headless/InputScript.h"
#include "game/CheckpointGamemanager.h"
#include "tests/game/CheckpointTestKit.h"

namespace checkpoint_test {
namespace {

using ::testing::ElementsAre;
using State = checkpoint::state;

const engine::Vector3 kSpawnAt{-5, 0, 3};
const std::string kSpawn = R"(, { "name": "Spawn", "position": [-5, 0, 3] })";
const std::string kThree = Checkpoint("A", 0) + Checkpoint("B", 10) + Checkpoint("C", 20);
const std::string kSaving = R"(, "saveToSettings": true, "spawn": { "ref": "/Spawn" })";
const engine::Vector3 kAside{50, 0, 50};

engine::Vector3 PositionOf(engine::SceneObject* o) {
    return o->transform().position();
}

class CheckpointRestartTest : public CheckpointTest {
protected:
    /// Restart with the player moved aside first, so that staying put shows.
    void RestartFromAside() {
        Player()->transform().SetPosition(kAside);
        handler->Restart();
    }
    /// Info lines (the restart's number) and warnings, each once, in order.
    static std::vector<std::string> Texts(const engine::LogCapture& log) {
        std::vector<std::string> out;
        for (const auto& l : log.lines())
            if (l.text.rfind("Checkpoint Is now", 0) != 0) out.push_back(l.text);
        return out;
    }
};

TEST_F(CheckpointRestartTest, WithoutSettingsTheFirstActiveCheckpointInListOrderElseTheSpawnPoint) {
    // The list runs C, A, B: not the scene's order.
    Load(kPlayer + kThree + kSpawn + Handler(R"(, "mode": "Ordered", "spawn": { "ref": "/Spawn" },
                     "checkpoints": [ { "ref": "/C" }, { "ref": "/A" }, { "ref": "/B" } ])"));
    engine::LogCapture log;
    RestartFromAside();
    EXPECT_EQ(PositionOf(Player()), kSpawnAt);

    handler->UpdateCheckpointStatus(Object("/B"), State::Active);
    handler->UpdateCheckpointStatus(Object("/A"), State::Active);
    RestartFromAside();
    EXPECT_EQ(PositionOf(Player()), PositionOf(Object("/A")));
    EXPECT_TRUE(log.lines().empty()) << "no number is logged without the settings store";

    Visit("/C");  // index 0 of the list: it counts, and locks A and B
    RestartFromAside();
    EXPECT_EQ(PositionOf(Player()), PositionOf(Object("/C")));
    EXPECT_EQ(engine::Settings::HasKey("LevelCheckpoint"), false);
}

TEST_F(CheckpointRestartTest, WithoutASpawnPointTheWarningIsLoggedAndThePlayerStays) {
    struct Case {
        const char* name;
        std::string fields;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"without settings", "", {"Please Set an Initial Spawn Point"}},
        {"with settings", R"(, "saveToSettings": true)", {"-1", "Please Set an Initial Spawn Point"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load(kPlayer + kThree + Handler(c.fields));
        engine::LogCapture log;
        RestartFromAside();
        EXPECT_EQ(PositionOf(Player()), kAside);
        EXPECT_EQ(Texts(log), c.lines);
    }
}

TEST_F(CheckpointRestartTest, TheStoredCheckpointOutlivesTheClosedStoreAndAResetForgetsIt) {
    Load(kPlayer + kThree + kSpawn + Handler(kSaving));
    {
        engine::LogCapture log;
        RestartFromAside();
        EXPECT_EQ(PositionOf(Player()), kSpawnAt);
        EXPECT_EQ(Texts(log), std::vector<std::string>{"-1"});
    }
    Visit("/A");
    Visit("/B");
    EXPECT_EQ(engine::Settings::GetInt("LevelCheckpoint", -9), 1);

    // A new run: the store is closed and opened again from its file, the level loaded afresh.
    engine::Settings::Close();
    Load(kPlayer + kThree + kSpawn + Handler(kSaving));
    Take();
    {
        engine::LogCapture log;
        RestartFromAside();
        EXPECT_EQ(PositionOf(Player()), PositionOf(Object("/B")));
        EXPECT_EQ(Texts(log), std::vector<std::string>{"1"});
    }
    // Statuses are not remembered, only where the player stands.
    EXPECT_EQ(Status("/B"), State::Inactive);

    handler->ResetLevelCheckpoints();
    EXPECT_EQ(engine::Settings::GetInt("LevelCheckpoint", -9), -1);
    EXPECT_THAT(Take(), ElementsAre("Inactive A", "Inactive B", "Inactive C"));
    RestartFromAside();
    EXPECT_EQ(PositionOf(Player()), kSpawnAt);
}

TEST_F(CheckpointRestartTest, AStoredPositionTheListDoesNotHoldSendsThePlayerToTheSpawnPoint) {
    for (int stored : {3, 7, 1 << 28, -4}) {
        SCOPED_TRACE(stored);
        ASSERT_TRUE(engine::Settings::SetInt("LevelCheckpoint", stored));
        Load(kPlayer + kThree + kSpawn + Handler(kSaving));
        engine::LogCapture log;
        RestartFromAside();
        EXPECT_EQ(PositionOf(Player()), kSpawnAt);
        EXPECT_EQ(Texts(log), std::vector<std::string>{std::to_string(stored)});
    }
}

TEST_F(CheckpointRestartTest, ALockedCheckpointTheScaleResponseDestroysIsSkippedFromTheNextFrameOn) {
    Load(kPlayer + kThree + Checkpoint("D", 30) +
         R"(, { "name": "Manager", "components": [ { "$type": "CheckpointGamemanager" } ] })" + kSpawn +
         Handler(R"(, "mode": "Locked", "spawn": { "ref": "/Spawn" })", "CheckpointChangeScale"));
    EXPECT_EQ(Object("/A")->transform().local_scale(), (engine::Vector3{0.1f, 0.1f, 0.1f}));
    run->Step();  // the manager's first frame puts the player at the spawn point
    EXPECT_EQ(PositionOf(Player()), kSpawnAt);
    Visit("/A");
    EXPECT_EQ(Object("/A")->transform().local_scale(), (engine::Vector3{1, 1, 1}));

    // One frame: the player enters B in its physics step (A is locked and destroyed at the frame's end)
    // and Q, read in the frame updates after it, resets every checkpoint, the doomed A included.
    Player()->transform().SetPosition(PositionOf(Object("/B")));
    run->Tap(engine::Key::Q);
    run->Step(1.0f / 32.0f);
    EXPECT_EQ(Object("/A"), nullptr);
    EXPECT_EQ(handler->checkpoints[0].get(), nullptr);
    EXPECT_EQ(Status("/B"), State::Inactive);
    EXPECT_EQ(Object("/B")->transform().local_scale(), (engine::Vector3{0.1f, 0.1f, 0.1f}));

    Player()->transform().SetPosition(kPark);
    run->StepFrames(4);
    Visit("/C");
    Visit("/D");  // locks C, which goes too; A's empty entry is passed over
    run->Step();
    EXPECT_EQ(Object("/C"), nullptr);
    EXPECT_EQ(Status("/D"), State::Active);
    EXPECT_EQ(Object("/D")->transform().local_scale(), (engine::Vector3{1, 1, 1}));
    RestartFromAside();
    EXPECT_EQ(PositionOf(Player()), PositionOf(Object("/D")));
}

TEST_F(CheckpointRestartTest, TheManagerRestartsOnItsFirstFrameAndOnRAndResetsOnQRFirst) {
    ASSERT_TRUE(engine::Settings::SetInt("LevelCheckpoint", 2));
    Load(kPlayer + kThree + kSpawn + Handler(kSaving) +
         R"(, { "name": "Manager", "components": [ { "$type": "CheckpointGamemanager" } ] })");
    engine::LogCapture log;
    // Before the first frame the player stands where the scene put it.
    EXPECT_EQ(PositionOf(Player()), kPark);
    auto script = engine::InputScript::Parse(R"(
        at 0.25 tap R
        at 0.5 tap Q
        at 0.75 tap R
        at 1.0 tap R
        at 1.0 tap Q
    )");
    ASSERT_TRUE(script) << script.message();
    run->SetScript(std::move(script).value());
    run->Step();
    EXPECT_EQ(PositionOf(Player()), PositionOf(Object("/C")));

    // Each key's frame is bracketed: the player is moved aside just before it.
    // The frame that starts at a key's time reads it; the player is moved aside just before it.
    const auto frame_of = [&](double t) {
        while (run->elapsed() < t)
            run->Step();
        Player()->transform().SetPosition(kAside);
        run->Step();
    };
    frame_of(0.25);  // R: back to C
    EXPECT_EQ(PositionOf(Player()), PositionOf(Object("/C")));
    frame_of(0.5);  // Q: forgotten, nobody moved
    EXPECT_EQ(PositionOf(Player()), kAside);
    EXPECT_EQ(engine::Settings::GetInt("LevelCheckpoint", -9), -1);
    frame_of(0.75);  // R: the spawn point now
    EXPECT_EQ(PositionOf(Player()), kSpawnAt);

    Visit("/B");
    EXPECT_EQ(engine::Settings::GetInt("LevelCheckpoint", -9), 1);
    frame_of(1.0);  // R then Q in one frame: to B first, then forgotten
    EXPECT_EQ(PositionOf(Player()), PositionOf(Object("/B")));
    EXPECT_EQ(engine::Settings::GetInt("LevelCheckpoint", -9), -1);
    EXPECT_EQ(Status("/B"), State::Inactive);
    EXPECT_EQ(Texts(log), (std::vector<std::string>{"2", "2", "-1", "1"}));
}

}  // namespace
}  // namespace checkpoint_test
