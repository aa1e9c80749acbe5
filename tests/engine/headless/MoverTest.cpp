/*
 * Runs a demo::Mover in a headless runner and compares where it goes, and which arrivals it logs,
 * with positions computed separately in the tests. Most tests build a MoverScene from a few JSON
 * fields, advance its runner by single steps or by seconds, then read the mover's position back.
 * The trigger test loads a scene of its own, because it needs a second object that counts physics
 * events. Component types are registered before the scene text is loaded, since the text names
 * them by "$type". Expected distances rest on the fixed step of 0.02 s, not on the frame length.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "apps/demo/DemoComponents.h"
#include "engine/content/ContentFiles.h"
#include "engine/core/Log.h"
#include "engine/headless/HeadlessRunner.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/scene/Reflect.h"
#include "engine/scene/Time.h"

namespace {

using engine::Key;
using engine::Vector3;

// The runner holds the scene, and mover is a plain pointer into it. It stays null when loading
// fails, so a test has to check it before calling position(), which dereferences it.
struct MoverScene {
    engine::HeadlessRunner run;
    demo::Mover* mover = nullptr;

    /// A scene of one mover, read from a scene file as content would give it.
    explicit MoverScene(const std::string& fields, Vector3 start = {}) {
        demo::RegisterDemoTypes();
        // The fields text is pasted right after the "$type" member and its comma, so it must hold
        // at least one JSON member and no trailing comma.
        const std::string text = R"({"scene": "Moving", "objects": [{"name": "Player", "position": [)" +
                                 std::to_string(start.x) + "," + std::to_string(start.y) + "," +
                                 std::to_string(start.z) + R"(], "components": [{"$type": "Mover", )" +
                                 fields + "}]}]}";
        auto scene = engine::LoadSceneText(text, "mover.json");
        // GoogleTest's fatal assertions can't be used in a constructor. The failure is recorded
        // here, and the early return leaves mover null for the test's own ASSERT_NE to stop on.
        EXPECT_TRUE(scene.ok()) << scene.message();
        if (!scene) return;
        run.SetScene(std::move(scene).value());
        mover = run.scene()->Find("/Player")->GetComponent<demo::Mover>();
    }
    Vector3 position() const { return mover->transform().position(); }
};

/// The point `length` along the polyline from `from` through `points`.
Vector3 Along(Vector3 from, const std::vector<Vector3>& points, float length) {
    // Each leg uses up part of the length until the rest fits in one. With legs of 1 from the
    // origin through (1,0,0) and (1,0,1), a length of 1.02 leaves 0.02 for the second leg and
    // gives (1,0,0.02).
    for (const Vector3& p : points) {
        const float leg = Vector3::Distance(from, p);
        if (length <= leg) return Vector3::MoveTowards(from, p, length);
        length -= leg;
        from = p;
    }
    // A length beyond the whole route ends at its last point, which is also where a mover that
    // doesn't loop should stay.
    return from;
}

std::vector<std::string> Reached(const engine::LogCapture& log) {
    std::vector<std::string> out;
    // Other log lines are dropped, so a test can compare the arrivals as an exact ordered list.
    for (const auto& line : log.lines())
        if (line.text.find(" reached waypoint ") != std::string::npos) out.push_back(line.text);
    return out;
}

TEST(Mover, WalksThroughItsWaypointsInOrderAtItsSpeedAndStopsAtTheLast) {
    engine::LogCapture log;
    MoverScene s(R"("waypoints": [[1, 0, 0], [1, 0, 1], [0, 0, 1]], "speed": 1.5)");
    ASSERT_NE(s.mover, nullptr);
    const std::vector<Vector3> route = {{1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
    // With one step in each frame, the loop counter alone gives the distance walked: 0.03 per step
    // here.
    s.run.frame_duration = engine::Time::StepDuration();  // one step a frame
    const float per_step = 1.5f * engine::Time::StepDuration();
    // The route is 3 long and is finished at step 100. The remaining 30 steps check that the mover
    // stays at the end.
    for (int step = 1; step <= 130; ++step) {
        s.run.Step();
        // Corners fall inside steps (1 / 0.03 is not whole): the rest of a step goes on round them.
        const Vector3 expected = Along({}, route, per_step * static_cast<float>(step));
        ASSERT_LT(Vector3::Distance(s.position(), expected), 1e-4f)
            << "step " << step << " at " << s.position();
    }
    EXPECT_EQ(s.position(), (Vector3{0, 0, 1}));
    // An index equal to the number of waypoints means that none is left to walk to.
    EXPECT_EQ(s.mover->next_waypoint(), 3u);
    EXPECT_EQ(Reached(log),
              (std::vector<std::string>{"Player reached waypoint 0", "Player reached waypoint 1",
                                        "Player reached waypoint 2"}));
}

TEST(Mover, ALoopGoesBackToTheFirstWaypoint) {
    engine::LogCapture log;
    MoverScene s(R"("waypoints": [[2, 0, 0], [2, 0, 2]], "speed": 2, "loop": true)");
    ASSERT_NE(s.mover, nullptr);
    // From the start to (2,0,0) and (2,0,2), then round the loop: back to (2,0,0) and on again.
    const std::vector<Vector3> route = {{2, 0, 0}, {2, 0, 2}, {2, 0, 0}, {2, 0, 2}, {2, 0, 0}};
    s.run.frame_duration = engine::Time::StepDuration();
    // 210 steps of 0.04 make 8.4. The first 8 end at waypoint 1 for the second time, and the last
    // 0.4 leads to (2,0,1.6), on the way back to waypoint 0.
    for (int step = 1; step <= 210; ++step) {
        s.run.Step();
        const Vector3 expected =
            Along({}, route, 2 * engine::Time::StepDuration() * static_cast<float>(step));
        ASSERT_LT(Vector3::Distance(s.position(), expected), 1e-3f)
            << "step " << step << " at " << s.position();
    }
    EXPECT_EQ(Reached(log),
              (std::vector<std::string>{"Player reached waypoint 0", "Player reached waypoint 1",
                                        "Player reached waypoint 0", "Player reached waypoint 1"}));
    EXPECT_EQ(s.mover->next_waypoint(), 0u);
}

TEST(Mover, StandsStillWithNoRouteOrNoSpeed) {
    // Every case has to leave the mover at the origin, so the arrival count is what tells them
    // apart. Without speed a waypoint is not reached, while waypoints at the start are each
    // reached once, even in a loop that could go round them for ever.
    const struct {
        const char* fields;
        int reached;
    } cases[] = {
        {R"("waypoints": [])", 0},
        {R"("waypoints": [[1, 0, 0]], "speed": 0)", 0},
        {R"("waypoints": [[1, 0, 0]], "speed": -3)", 0},
        {R"("waypoints": [[0, 0, 0]], "loop": true)", 1},  // already there: reached once, not every step
        {R"("waypoints": [[0, 0, 0], [0, 0, 0]], "loop": true)", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fields);
        engine::LogCapture log;
        MoverScene s(c.fields);
        ASSERT_NE(s.mover, nullptr);
        s.run.RunFor(1.0);
        EXPECT_EQ(s.position(), Vector3{});
        EXPECT_EQ(static_cast<int>(Reached(log).size()), c.reached);
    }
}

TEST(Mover, KeysMoveItOnTheGroundAtItsSpeed) {
    // Two keys at right angles give a direction of length 1, so a diagonal walk is no faster: at
    // speed 3 it covers about 2.12 on each axis.
    const float diagonal = std::sqrt(0.5f);
    const struct {
        std::vector<Key> held;
        Vector3 direction;
    } cases[] = {
        {{Key::UpArrow}, {0, 0, 1}},
        {{Key::W}, {0, 0, 1}},
        {{Key::DownArrow}, {0, 0, -1}},
        {{Key::S}, {0, 0, -1}},
        {{Key::LeftArrow}, {-1, 0, 0}},
        {{Key::A}, {-1, 0, 0}},
        {{Key::RightArrow}, {1, 0, 0}},
        {{Key::D}, {1, 0, 0}},
        {{Key::W, Key::D}, {diagonal, 0, diagonal}},
        {{Key::DownArrow, Key::A}, {-diagonal, 0, -diagonal}},
        {{Key::A, Key::D}, {0, 0, 0}},
        {{Key::W, Key::UpArrow}, {0, 0, 1}},
        {{Key::Space, Key::E}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        std::string name;
        for (Key k : c.held)
            name += std::string(engine::KeyName(k)) + " ";
        SCOPED_TRACE(name);
        // The waypoint at (9,9,9) must have no effect once keys are on, even when the held keys
        // cancel out. The start height of 2 shows that keys leave y alone.
        MoverScene s(R"("keys": true, "speed": 3, "waypoints": [[9, 9, 9]])", {1, 2, 3});
        ASSERT_NE(s.mover, nullptr);
        for (Key k : c.held)
            s.run.Press(k);
        s.run.RunFor(1.0);  // 60 frames, 50 steps
        const Vector3 expected = Vector3{1, 2, 3} + c.direction * 3.0f;
        EXPECT_LT(Vector3::Distance(s.position(), expected), 1e-4f) << s.position();
    }
}

TEST(Mover, AScriptedWalkIsTheSameOnEveryRun) {
    const char* script = "at 0 press W\nat 0.5 press D\nat 0.75 release W\nat 1.25 release D\n";
    std::vector<Vector3> runs;
    // Each pass builds a new scene and parses the script again, so nothing carries over from the
    // first run to the second.
    for (int i = 0; i < 2; ++i) {
        MoverScene s(R"("keys": true, "speed": 2)");
        ASSERT_NE(s.mover, nullptr);
        auto parsed = engine::InputScript::Parse(script);
        ASSERT_TRUE(parsed.ok()) << parsed.message();
        s.run.SetScript(std::move(parsed).value());
        s.run.RunFor(2.0);
        runs.push_back(s.position());
    }
    EXPECT_EQ(runs[0], runs[1]);
    // Frame k starts at (k - 1) / 60 s and ends with floor(k · 5 / 6) steps of 0.02 s done: frames 1–30
    // make 25 steps north, 31–45 make 12 north-east, 46–75 make 25 east.
    const float d = 2 * engine::Time::StepDuration();
    const float diagonal = std::sqrt(0.5f);
    const Vector3 expected{d * (12 * diagonal + 25), 0, d * (25 + 12 * diagonal)};
    EXPECT_LT(Vector3::Distance(runs[0], expected), 1e-4f) << runs[0];
}

// A player walked by the mover, on a kinematic body, through a trigger box in a real physics world:
// the box hears the capsule come in once and go out once.
class TriggerCounter : public engine::Component {
public:
    // Plain counts rather than flags, so that a repeated event for the same crossing would show
    // up.
    int entered = 0, exited = 0;
    void OnTriggerEnter(engine::Collider&) override { ++entered; }
    void OnTriggerExit(engine::Collider&) override { ++exited; }
};

TEST(Mover, WalksAKinematicBodyThroughATriggerBoxThatHearsItOnceEachWay) {
    demo::RegisterDemoTypes();
    engine::RegisterPhysicsTypes();
    engine::RegisterComponent<TriggerCounter>("TriggerCounter");
    auto scene = engine::LoadSceneText(R"({"scene": "Walk", "objects": [
        {"name": "Zone", "position": [3, 0, 0], "components": [
            {"$type": "BoxCollider", "is_trigger": true, "size": [2, 2, 2]}, {"$type": "TriggerCounter"}]},
        {"name": "Player", "components": [
            {"$type": "Mover", "waypoints": [[6, 0, 0]], "speed": 3},
            {"$type": "Rigidbody", "is_kinematic": true},
            {"$type": "CapsuleCollider", "radius": 0.3, "height": 1.8}]}]})",
                                       "walk.json");
    ASSERT_TRUE(scene.ok()) << scene.message();
    engine::HeadlessRunner run;
    run.SetScene(std::move(scene).value());
    auto* zone = run.scene()->Find("/Zone")->GetComponent<TriggerCounter>();
    // The capsule's radius of 0.3 makes it touch the box from x = 1.7 and leave it at x = 4.3,
    // about 0.57 s and 1.43 s into the walk. Both checks are well away from those moments.
    run.RunFor(1.0);  // the player is 3 m on, inside the box (2 to 4 m)
    EXPECT_EQ(zone->entered, 1);
    EXPECT_EQ(zone->exited, 0);
    run.RunFor(1.5);  // at 6 m, out of the box, and standing still
    EXPECT_EQ(zone->entered, 1);
    EXPECT_EQ(zone->exited, 1);
}

}  // namespace
