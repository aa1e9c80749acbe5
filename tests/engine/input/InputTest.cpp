/*
 * Feeds raw device reports to Input, begins a frame and compares what the getters then show.
 * Reports gather until Input::BeginFrame turns them into the state of that frame, so a test goes
 * report, BeginFrame, read. Screen size is the exception and changes at once. Input's state is
 * static and shared by the whole process, which is why the fixture resets it around every test and
 * the table-driven tests reset it again between cases. Keys, mouse buttons and gamepad buttons go
 * through one common table of press edges, and the name lookups are tested without the fixture.
 */
#include "engine/input/Input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Log.h"

namespace engine {

// Found by argument-dependent lookup, so in Touch's own namespace.
std::ostream& operator<<(std::ostream& os, const Touch& t) {
    // Indexed by the numeric value of the phase, so the order here must match the enumerators of
    // TouchPhase.
    constexpr const char* kPhases[] = {"Began", "Moved", "Stationary", "Ended"};
    return os << "{finger " << t.finger_id << " at " << t.position.x << "," << t.position.y << " moved "
              << t.delta_position.x << "," << t.delta_position.y << " " << kPhases[static_cast<int>(t.phase)]
              << "}";
}

namespace {

// Resetting on both sides keeps a held key or pending report from leaking into a test or out of
// it. Reset leaves the screen size alone, so a test that changes it has to put it back itself.
class InputTest : public ::testing::Test {
protected:
    void SetUp() override { Input::Reset(); }
    void TearDown() override { Input::Reset(); }
};

// --- Press edges -------------------------------------------------------------------------------------

struct Shown {
    // The three flags are independent of each other: a quick tap sets them all in the same frame,
    // although the button is already up when the frame begins.
    bool held, down, up;
    friend bool operator==(const Shown&, const Shown&) = default;
};

// Lets GoogleTest print the three flags when a comparison fails, instead of the raw bytes of the
// struct.
std::ostream& operator<<(std::ostream& os, const Shown& s) {
    return os << "{held " << s.held << ", down " << s.down << ", up " << s.up << "}";
}

struct Frame {
    // In the order they arrive. An empty list is a frame in which the device said nothing, so a
    // held button must stay held.
    std::vector<bool> reports;  // what the front end reports before the frame begins
    Shown expected;
};

struct EdgeCase {
    const char* name;
    std::vector<Frame> frames;
};

// An edge records that a change happened since the last frame, not just that the two frames
// differ. Release and press again starts and ends held, yet it shows both edges; comparing the end
// states alone would show neither. Repeated reports of the same state make no edge, and neither
// does releasing something that was not down.
const std::vector<EdgeCase> kEdgeCases = {
    {"press, hold, release",
     {{{true}, {true, true, false}},
      {{}, {true, false, false}},
      {{false}, {false, false, true}},
      {{}, {false, false, false}}}},
    {"a tap between two frames shows held with both edges, then nothing",
     {{{true, false}, {true, true, true}}, {{}, {false, false, false}}}},
    {"two taps between two frames",
     {{{true, false, true, false}, {true, true, true}}, {{}, {false, false, false}}}},
    {"release and press again between frames",
     {{{true}, {true, true, false}}, {{false, true}, {true, true, true}}, {{}, {true, false, false}}}},
    {"auto-repeat reports add nothing",
     {{{true, true, true}, {true, true, false}}, {{true}, {true, false, false}}}},
    {"a release of a key that was never down", {{{false}, {false, false, false}}}},
};

/// Runs every edge case through one kind of button.
void CheckEdges(const std::function<void(bool)>& report, const std::function<Shown()>& read) {
    // The two callbacks hide which device is tested: one reports a state, the other reads the
    // three flags back after the frame has begun.
    for (const EdgeCase& c : kEdgeCases) {
        SCOPED_TRACE(c.name);
        // Some cases end with the button held. After "release and press again between frames", the
        // auto-repeat case would otherwise start held and miss its down edge.
        Input::Reset();
        for (std::size_t i = 0; i < c.frames.size(); ++i) {
            for (bool down : c.frames[i].reports)
                report(down);
            Input::BeginFrame(0.02f);
            EXPECT_EQ(read(), c.frames[i].expected) << "frame " << i;
        }
    }
}

TEST_F(InputTest, KeyEdgesAreLatchedPerFrameAndTapsAreNeverLost) {
    CheckEdges([](bool down) { Input::SetKey(Key::Space, down); },
               [] {
                   return Shown{Input::GetKey(Key::Space), Input::GetKeyDown(Key::Space),
                                Input::GetKeyUp(Key::Space)};
               });
}

TEST_F(InputTest, MouseButtonEdgesFollowTheSameRules) {
    // Running the full table on each button also shows that no index is treated differently from
    // the others.
    for (int button = 0; button < Input::kMouseButtonCount; ++button) {
        SCOPED_TRACE(button);
        CheckEdges([button](bool down) { Input::SetMouseButton(button, down); },
                   [button] {
                       return Shown{Input::GetMouseButton(button), Input::GetMouseButtonDown(button),
                                    Input::GetMouseButtonUp(button)};
                   });
    }
}

TEST_F(InputTest, TheFrameStateDoesNotChangeUntilTheNextFrame) {
    // The frame begins before the reports, so they belong to the next one. Code that reads input
    // twice within a frame therefore gets the same answer both times.
    Input::BeginFrame(0.02f);
    Input::SetKey(Key::J, true);
    Input::SetMouseButton(1, true);
    EXPECT_FALSE(Input::GetKey(Key::J));
    EXPECT_FALSE(Input::GetKeyDown(Key::J));
    EXPECT_FALSE(Input::GetMouseButtonDown(1));
    EXPECT_FALSE(Input::AnyKeyDown());

    Input::BeginFrame(0.02f);
    EXPECT_TRUE(Input::GetKeyDown(Key::J));
    EXPECT_TRUE(Input::GetMouseButtonDown(1));
    EXPECT_FALSE(Input::GetKey(Key::K)) << "keys are independent";
    EXPECT_FALSE(Input::GetMouseButton(0)) << "buttons are independent";
}

TEST_F(InputTest, AnyKeyDownCountsKeysAndButtonsOnTheirPressFrameOnly) {
    Input::SetKey(Key::Escape, true);
    Input::BeginFrame(0.02f);
    EXPECT_TRUE(Input::AnyKeyDown());
    Input::BeginFrame(0.02f);
    EXPECT_FALSE(Input::AnyKeyDown()) << "held is not down";

    // Escape is still held from before, so it is the new press of the mouse button that makes the
    // result true again.
    Input::SetMouseButton(0, true);
    Input::BeginFrame(0.02f);
    EXPECT_TRUE(Input::AnyKeyDown());
}

TEST_F(InputTest, NoKeyAndUnknownButtonsAreNeverDown) {
    // Key::None is an enumerator like the others and can be passed in, but a report for it has to
    // be dropped, or AnyKeyDown would count it as a press.
    Input::SetKey(Key::None, true);
    // Indexes below and above the valid range are ignored when reported and read as up, with no
    // need for the caller to check them first.
    for (int button : {-1, 3, 100})
        Input::SetMouseButton(button, true);
    Input::BeginFrame(0.02f);
    EXPECT_FALSE(Input::GetKey(Key::None));
    EXPECT_FALSE(Input::GetKeyDown(Key::None));
    EXPECT_FALSE(Input::AnyKeyDown());
    for (int button : {-1, 3, 100}) {
        EXPECT_FALSE(Input::GetMouseButton(button));
        EXPECT_FALSE(Input::GetMouseButtonDown(button));
    }
    // A number cast to Key reads as up as well.
    EXPECT_FALSE(Input::GetKey(static_cast<Key>(250)));
}

TEST_F(InputTest, ResetForgetsHeldKeysWithoutReportingTheirRelease) {
    Input::SetKey(Key::W, true);
    Input::SetMouseButton(0, true);
    Input::AddScroll({0, 3});
    Input::SetPointer({40, 40});
    Input::BeginFrame(0.5f);
    // Makes sure there is something to forget. Half a second at 3 per second would be 1.5, so the
    // axis is at its limit of 1 before the reset.
    ASSERT_GT(Input::GetAxis("Vertical"), 0);

    Input::Reset();
    // A frame has to begin before the checks, because a release queued by Reset would not show
    // until then.
    Input::BeginFrame(0.02f);
    EXPECT_FALSE(Input::GetKey(Key::W));
    EXPECT_FALSE(Input::GetKeyUp(Key::W));
    EXPECT_FALSE(Input::GetMouseButtonUp(0));
    EXPECT_EQ(Input::GetAxis("Vertical"), 0);
    EXPECT_EQ(Input::MouseScrollDelta(), Vector2{});
    EXPECT_EQ(Input::MousePosition(), Vector2{});
}

// --- Named axes --------------------------------------------------------------------------------------

struct AxisStep {
    // Applied in order before the frame begins. Keys that are not listed keep the state they had
    // in the step before.
    std::vector<std::pair<Key, bool>> reports;
    // Passed to BeginFrame in seconds; it decides how far the smoothed value may move in this
    // step.
    float duration;
    // The smoothed value, which moves towards the raw one at 3 per second.
    float value;
    // The direction of the keys alone, -1, 0 or 1, whatever the duration.
    float raw;
};

struct AxisCase {
    const char* name;
    const char* axis;
    std::vector<AxisStep> steps;
};

// Each value follows from the one before. In the first case 0.3 and 0.6 come from 3 × 0.1, then
// 0.6 + 0.75 is cut to 1. On release, -1 climbs to -0.7 and -0.1, and the last 0.6 stops at 0
// instead of overshooting. A reversal starts from 0, not from the old value: 0.6 becomes -0.3,
// where plain smoothing would give 0.3. A tap counts as held for its one frame, so it moves the
// axis by 0.3 and the next frame takes that back.
const std::vector<AxisCase> kAxisCases = {
    {"rises at 3 per second and stops at 1",
     "Horizontal",
     {{{{Key::D, true}}, 0.1f, 0.3f, 1}, {{}, 0.1f, 0.6f, 1}, {{}, 0.25f, 1.0f, 1}, {{}, 0.1f, 1.0f, 1}}},
    {"falls back at 3 per second when released",
     "Horizontal",
     {{{{Key::A, true}}, 0.5f, -1.0f, -1},
      {{{Key::A, false}}, 0.1f, -0.7f, 0},
      {{}, 0.2f, -0.1f, 0},
      {{}, 0.2f, 0.0f, 0}}},
    {"reversing jumps to 0 before moving the other way",
     "Horizontal",
     {{{{Key::RightArrow, true}}, 0.2f, 0.6f, 1},
      {{{Key::RightArrow, false}, {Key::LeftArrow, true}}, 0.1f, -0.3f, -1}}},
    {"opposite keys cancel and the value falls back",
     "Vertical",
     {{{{Key::W, true}}, 0.2f, 0.6f, 1}, {{{Key::S, true}}, 0.1f, 0.3f, 0}}},
    {"a letter and its arrow together are still one unit",
     "Vertical",
     {{{{Key::S, true}, {Key::DownArrow, true}}, 0.1f, -0.3f, -1},
      {{{Key::S, false}}, 0.1f, -0.6f, -1},
      {{{Key::DownArrow, false}, {Key::UpArrow, true}}, 0.05f, 0.15f, 1}}},
    {"a tap moves the axis for one frame",
     "Horizontal",
     {{{{Key::D, true}, {Key::D, false}}, 0.1f, 0.3f, 1}, {{}, 0.1f, 0.0f, 0}}},
    {"a zero, negative or invalid duration holds the value",
     "Horizontal",
     {{{{Key::D, true}}, 0.1f, 0.3f, 1},
      {{}, 0.0f, 0.3f, 1},
      {{}, -1.0f, 0.3f, 1},
      {{}, std::numeric_limits<float>::quiet_NaN(), 0.3f, 1}}},
    {"other keys do not move the axes", "Horizontal", {{{{Key::W, true}, {Key::Q, true}}, 0.1f, 0.0f, 0}}},
};

TEST_F(InputTest, KeyboardAxesAreSmoothedOverFramesOfGivenDurations) {
    for (const AxisCase& c : kAxisCases) {
        SCOPED_TRACE(c.name);
        // The smoothed value carries over from frame to frame, so a case that ended at 1 would
        // shift every value of the next.
        Input::Reset();
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            for (auto [key, down] : c.steps[i].reports)
                Input::SetKey(key, down);
            Input::BeginFrame(c.steps[i].duration);
            EXPECT_NEAR(Input::GetAxis(c.axis), c.steps[i].value, 1e-5f) << "frame " << i;
            // The raw value can be compared exactly because no smoothing goes into it; the
            // smoothed one gathers rounding errors and needs a tolerance.
            EXPECT_EQ(Input::GetAxisRaw(c.axis), c.steps[i].raw) << "frame " << i;
        }
    }
}

TEST_F(InputTest, TheTwoKeyboardAxesAreIndependent) {
    Input::SetKey(Key::W, true);
    Input::SetKey(Key::D, true);
    Input::BeginFrame(0.1f);
    // Releasing D lets Horizontal fall from 0.3 to 0 while Vertical goes on from 0.3 to 0.6, so
    // neither axis holds back the other.
    Input::SetKey(Key::D, false);
    Input::BeginFrame(0.1f);
    EXPECT_NEAR(Input::GetAxis("Vertical"), 0.6f, 1e-5f);
    EXPECT_NEAR(Input::GetAxis("Horizontal"), 0.0f, 1e-5f);
}

TEST_F(InputTest, MouseAxesArePointerMovementThisFrameScaled) {
    Input::SetPointer({100, 50});
    Input::BeginFrame(0.02f);
    EXPECT_EQ(Input::MousePosition(), (Vector2{100, 50}));
    EXPECT_EQ(Input::GetAxis("Mouse X"), 0) << "the first position is not a movement from the origin";

    // The movement is measured from the position of the last frame: (12, -8) from (100, 50), which
    // the axes scale by 0.1 to 1.2 and -0.8. The stop at (105, 48) leaves no trace.
    Input::SetPointer({105, 48});
    Input::SetPointer({112, 42});  // only the net movement between frames counts
    Input::BeginFrame(0.02f);
    EXPECT_EQ(Input::MousePosition(), (Vector2{112, 42}));
    EXPECT_NEAR(Input::GetAxis("Mouse X"), 1.2f, 1e-5f);
    EXPECT_NEAR(Input::GetAxis("Mouse Y"), -0.8f, 1e-5f);
    // Mouse movement is not smoothed, so the raw reading equals the normal one.
    EXPECT_NEAR(Input::GetAxisRaw("Mouse X"), 1.2f, 1e-5f);

    // With no new report the movement goes back to zero, but the position stays where it was.
    Input::BeginFrame(0.02f);
    EXPECT_EQ(Input::GetAxis("Mouse X"), 0);
    EXPECT_EQ(Input::GetAxis("Mouse Y"), 0);
    EXPECT_EQ(Input::MousePosition(), (Vector2{112, 42}));
}

TEST_F(InputTest, ScrollIsGatheredBetweenFramesAndClearedEachFrame) {
    // Both reports are added up, component by component. The wheel axis then reads the vertical
    // part, 1 + 2 = 3, without the scaling that pointer movement gets.
    Input::AddScroll({0, 1});
    Input::AddScroll({0.5f, 2});
    Input::BeginFrame(0.02f);
    EXPECT_EQ(Input::MouseScrollDelta(), (Vector2{0.5f, 3}));
    EXPECT_EQ(Input::GetAxis("Mouse ScrollWheel"), 3);

    Input::AddScroll({0, -1});  // arrives during the frame: shown in the next one
    EXPECT_EQ(Input::GetAxis("Mouse ScrollWheel"), 3);
    Input::BeginFrame(0.02f);
    EXPECT_EQ(Input::GetAxis("Mouse ScrollWheel"), -1);
    Input::BeginFrame(0.02f);
    EXPECT_EQ(Input::MouseScrollDelta(), Vector2{});
}

TEST_F(InputTest, AnUnknownAxisReadsZeroWithOneWarningPerName) {
    LogCapture log;
    // D is held so that "Horizontal" would not be zero here. Reading 0 under the lower-case name
    // therefore shows that axis names are case-sensitive.
    Input::SetKey(Key::D, true);
    Input::BeginFrame(1);
    EXPECT_EQ(Input::GetAxis("horizontal"), 0);
    EXPECT_EQ(Input::GetAxisRaw("horizontal"), 0);
    EXPECT_EQ(Input::GetAxis("Jump"), 0);
    // Three reads of two unknown names give two warnings: GetAxis and GetAxisRaw share the record
    // of names already warned about.
    ASSERT_EQ(log.lines().size(), 2u);
    EXPECT_TRUE(log.Contains("\"horizontal\""));
    EXPECT_TRUE(log.Contains("\"Jump\""));
}

// --- Screen ------------------------------------------------------------------------------------------

TEST_F(InputTest, TheScreenSizeIsKeptUntilAPositiveOneIsReportedAndOutlivesReset) {
    // The size survives a reset, so the test sets its own starting point and doesn't rely on what
    // ran before.
    Input::SetScreenSize(Input::kDefaultScreenWidth, Input::kDefaultScreenHeight);
    EXPECT_EQ(Input::ScreenWidth(), 1280);
    EXPECT_EQ(Input::ScreenHeight(), 720);
    Input::SetScreenSize(800, 600);
    EXPECT_EQ(Input::ScreenWidth(), 800) << "a resize takes effect at once";
    // A size with a zero or negative side leaves both sides as they were, so code that divides by
    // the height doesn't meet a zero from here.
    for (auto [w, h] : {std::pair{0, 600}, {800, 0}, {-1, -1}}) {
        Input::SetScreenSize(w, h);
        EXPECT_EQ(Input::ScreenWidth(), 800);
        EXPECT_EQ(Input::ScreenHeight(), 600);
    }
    Input::Reset();
    EXPECT_EQ(Input::ScreenWidth(), 800) << "the window did not change size";
    // The fixture's Reset would leave 800 × 600 in place for the tests that follow.
    Input::SetScreenSize(Input::kDefaultScreenWidth, Input::kDefaultScreenHeight);
}

// --- Touches -----------------------------------------------------------------------------------------

struct TouchReport {
    // An unscoped enum inside the struct, so the table can write TouchReport::Down without naming
    // the enum.
    enum { Down, Move, Up } what;
    int finger;
    Vector2 at;
};

struct TouchFrame {
    std::vector<TouchReport> reports;
    // The complete list for the frame, in order. An empty list means that no touch may be left
    // over.
    std::vector<Touch> shown;
};

struct TouchCase {
    const char* name;
    std::vector<TouchFrame> frames;
};

using P = TouchPhase;
// A touch moves by the difference between its positions in two frames, so moves to (12, 25) and
// (15, 30) from (10, 20) show as one delta of (5, 10). A new touch has no earlier frame and shows
// a zero delta even if it moved before the frame began. Because Began and Ended are not shown for
// one touch in the same frame, the end of a tap waits for the next one. A finger that lifts and
// lands again appears twice in a frame under the same id, the ending touch first.
const std::vector<TouchCase> kTouchCases = {
    {"down, hold, move, up",
     {{{{TouchReport::Down, 3, {10, 20}}}, {{3, {10, 20}, {}, P::Began}}},
      {{}, {{3, {10, 20}, {}, P::Stationary}}},
      {{{TouchReport::Move, 3, {12, 25}}, {TouchReport::Move, 3, {15, 30}}},
       {{3, {15, 30}, {5, 10}, P::Moved}}},
      {{{TouchReport::Up, 3, {16, 30}}}, {{3, {16, 30}, {1, 0}, P::Ended}}},
      {{}, {}}}},
    {"a tap between frames begins in one frame and ends in the next",
     {{{{TouchReport::Down, 0, {5, 5}}, {TouchReport::Up, 0, {6, 5}}}, {{0, {6, 5}, {}, P::Began}}},
      {{}, {{0, {6, 5}, {}, P::Ended}}},
      {{}, {}}}},
    {"a finger lifted and put down again between frames is two touches",
     {{{{TouchReport::Down, 1, {0, 0}}}, {{1, {0, 0}, {}, P::Began}}},
      {{{TouchReport::Up, 1, {0, 0}}, {TouchReport::Down, 1, {50, 50}}},
       {{1, {0, 0}, {}, P::Ended}, {1, {50, 50}, {}, P::Began}}},
      {{}, {{1, {50, 50}, {}, P::Stationary}}}}},
    {"two fingers keep the order they went down in",
     {{{{TouchReport::Down, 7, {1, 1}}, {TouchReport::Down, 2, {2, 2}}},
       {{7, {1, 1}, {}, P::Began}, {2, {2, 2}, {}, P::Began}}},
      {{{TouchReport::Up, 7, {1, 1}}, {TouchReport::Move, 2, {3, 2}}},
       {{7, {1, 1}, {}, P::Ended}, {2, {3, 2}, {1, 0}, P::Moved}}},
      {{}, {{2, {3, 2}, {}, P::Stationary}}}}},
    {"moves and ups of fingers that are not down change nothing, a second down only moves",
     {{{{TouchReport::Move, 4, {1, 1}}, {TouchReport::Up, 4, {1, 1}}}, {}},
      {{{TouchReport::Down, 4, {1, 1}}, {TouchReport::Down, 4, {2, 1}}}, {{4, {2, 1}, {}, P::Began}}}}},
};

TEST_F(InputTest, TouchesShowEachPhaseInItsOwnFrame) {
    for (const TouchCase& c : kTouchCases) {
        SCOPED_TRACE(c.name);
        // A case may end with a finger still down, and the next case can use the same finger id,
        // for which a second down would count as a move.
        Input::Reset();
        for (std::size_t i = 0; i < c.frames.size(); ++i) {
            for (const TouchReport& r : c.frames[i].reports) {
                if (r.what == TouchReport::Down) Input::TouchDown(r.finger, r.at);
                if (r.what == TouchReport::Move) Input::TouchMove(r.finger, r.at);
                if (r.what == TouchReport::Up) Input::TouchUp(r.finger, r.at);
            }
            Input::BeginFrame(0.02f);
            // Collected into a vector first, so that one comparison covers the number of touches,
            // their order and every field.
            std::vector<Touch> shown;
            for (int t = 0; t < Input::TouchCount(); ++t)
                shown.push_back(*Input::GetTouch(t));
            EXPECT_EQ(shown, c.frames[i].shown) << "frame " << i;
            // The index just past the last touch and a negative index both give an empty optional,
            // also when there are no touches at all.
            EXPECT_EQ(Input::GetTouch(Input::TouchCount()), std::nullopt);
            EXPECT_EQ(Input::GetTouch(-1), std::nullopt);
        }
    }
}

TEST_F(InputTest, TheFirstFingerIsTheLeftButtonHeldAtItsPosition) {
    // Puts the pointer far from the fingers, so that the jump to the first finger can be seen.
    Input::SetPointer({500, 500});
    Input::BeginFrame(0.02f);

    Input::TouchDown(0, {100, 50});
    Input::BeginFrame(0.02f);
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::AnyKeyDown());
    EXPECT_EQ(Input::MousePosition(), (Vector2{100, 50}));

    Input::TouchDown(1, {300, 300});  // a second finger is only a touch
    Input::TouchMove(0, {110, 60});
    Input::BeginFrame(0.02f);
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_FALSE(Input::GetMouseButtonDown(0));
    EXPECT_EQ(Input::MousePosition(), (Vector2{110, 60}));
    // The finger went from x = 100 to 110, and the drag is scaled like a mouse movement: 10 × 0.1.
    EXPECT_NEAR(Input::GetAxis("Mouse X"), 1.0f, 1e-5f);

    Input::TouchUp(0, {120, 60});
    // Finger 1 moves in the very frame in which finger 0 lifts. The pointer must still end where
    // finger 0 left, or a drag would jump across the screen on release.
    Input::TouchMove(1, {310, 300});
    Input::BeginFrame(0.02f);
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_EQ(Input::MousePosition(), (Vector2{120, 60})) << "the remaining finger does not take over";

    // The order of these two reports matters: finger 1 has to be up before finger 2 lands, or
    // finger 2 would be just one more touch.
    Input::TouchUp(1, {310, 300});
    Input::TouchDown(2, {40, 40});  // all fingers were up: this one drives the pointer again
    Input::BeginFrame(0.02f);
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_EQ(Input::MousePosition(), (Vector2{40, 40}));
    // Finger 1, which is shown ending, and finger 2, which has just begun. Finger 0 showed its end
    // a frame earlier and is gone.
    EXPECT_EQ(Input::TouchCount(), 2);

    // Finger 3 comes and goes while finger 2 lifts in between. The pointer keeps the place where
    // finger 2 left and ignores finger 3.
    Input::TouchDown(3, {1, 1});
    Input::TouchUp(2, {45, 40});
    Input::TouchUp(3, {1, 1});
    Input::BeginFrame(0.02f);
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_EQ(Input::MousePosition(), (Vector2{45, 40}));
}

TEST_F(InputTest, ATapIsAClickAtTheTapPosition) {
    Input::TouchDown(0, {70, 80});
    Input::TouchUp(0, {70, 80});
    // As a button, the tap has both edges in this one frame, unlike the touch itself, whose end
    // shows a frame later.
    Input::BeginFrame(0.02f);
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_EQ(Input::MousePosition(), (Vector2{70, 80}));
}

TEST_F(InputTest, FingersBeyondTheLimitAreIgnoredUntilOneLeaves) {
    // Three fingers more than there is room for, with ids in the order they land, so the last one
    // kept has the id kMaxTouches - 1.
    for (int f = 0; f < Input::kMaxTouches + 3; ++f)
        Input::TouchDown(f, {float(f), 0});
    Input::BeginFrame(0.02f);
    ASSERT_EQ(Input::TouchCount(), Input::kMaxTouches);
    EXPECT_EQ(Input::GetTouch(Input::kMaxTouches - 1)->finger_id, Input::kMaxTouches - 1);

    Input::TouchUp(0, {0, 0});
    Input::BeginFrame(0.02f);  // finger 0 shows ending: it still holds its place
    // Reported after the frame that showed finger 0 ending, which is when its place becomes free.
    // The extra fingers from before are not waiting for it: the place goes to this new one.
    Input::TouchDown(50, {9, 9});
    Input::BeginFrame(0.02f);
    ASSERT_EQ(Input::TouchCount(), Input::kMaxTouches);
    // The remaining touches move up one place and the new finger joins at the end, in keeping with
    // the order in which they went down.
    EXPECT_EQ(Input::GetTouch(Input::kMaxTouches - 1)->finger_id, 50);
    EXPECT_EQ(Input::GetTouch(Input::kMaxTouches - 1)->phase, TouchPhase::Began);

    Input::Reset();
    Input::BeginFrame(0.02f);
    EXPECT_EQ(Input::TouchCount(), 0);
    // The first finger also held the left button down, so forgetting the touches has to let go of
    // the button as well.
    EXPECT_FALSE(Input::GetMouseButton(0));
}

// --- Gamepad -----------------------------------------------------------------------------------------

TEST_F(InputTest, GamepadButtonEdgesFollowTheKeyRules) {
    // Two buttons run through the same table as the keys, so a change to the edge rules must hold
    // for every device at once.
    for (GamepadButton button : {GamepadButton::South, GamepadButton::DPadRight}) {
        SCOPED_TRACE(GamepadButtonName(button));
        CheckEdges([button](bool down) { Input::SetGamepadButton(button, down); },
                   [button] {
                       return Shown{Input::GetGamepadButton(button), Input::GetGamepadButtonDown(button),
                                    Input::GetGamepadButtonUp(button)};
                   });
    }
}

TEST_F(InputTest, GamepadHooksReadTheFrameState) {
    // The actions are made once, before anything is reported, and look up the state each time they
    // are called. Code can therefore keep them from start-up on.
    const MoveAction move = Input::GamepadStickAction(GamepadStick::Left);
    const MoveAction camera = Input::GamepadStickAction(GamepadStick::Right);
    const PressAction action = Input::GamepadButtonDownAction(GamepadButton::South);
    const PressAction held = Input::GamepadButtonAction(GamepadButton::South);

    Input::SetGamepadStick(GamepadStick::Left, {0.5f, -0.25f});
    // Each axis is limited to -1 to 1 by itself. Shortening the vector to length 1 instead would
    // give about (0.39, -0.92).
    Input::SetGamepadStick(GamepadStick::Right, {3, -7});
    Input::SetGamepadButton(GamepadButton::South, true);
    EXPECT_EQ(move(), Vector2{}) << "nothing shows before the frame";
    EXPECT_FALSE(action());
    Input::BeginFrame(0.02f);
    EXPECT_EQ(move(), (Vector2{0.5f, -0.25f}));
    EXPECT_EQ(camera(), (Vector2{1, -1})) << "clamped to the stick's square";
    EXPECT_TRUE(action());
    EXPECT_TRUE(held());
    EXPECT_TRUE(Input::AnyKeyDown());
    EXPECT_FALSE(Input::GetGamepadButton(GamepadButton::East));

    // An invalid number clears its own axis and leaves the other one as reported, so it can't
    // spread into positions computed from the stick.
    Input::SetGamepadStick(GamepadStick::Left, {std::numeric_limits<float>::quiet_NaN(), 1});
    Input::BeginFrame(0.02f);
    EXPECT_EQ(move(), (Vector2{0, 1}));
    EXPECT_FALSE(action()) << "a press is one frame";
    EXPECT_TRUE(held());

    Input::Reset();
    // After the reset the button that was held reads as up, with no release edge for game code to
    // react to.
    Input::BeginFrame(0.02f);
    EXPECT_EQ(move(), Vector2{});
    EXPECT_FALSE(held());
    EXPECT_FALSE(Input::GetGamepadButtonUp(GamepadButton::South));
}

TEST(GamepadButtonNameTest, EveryNameRoundTrips) {
    int count = 0;
    // Walks the values from 0 up to the first without a name, so a gap in the names would end the
    // loop early and show in the count below.
    for (int i = 0; i < 256 && !GamepadButtonName(static_cast<GamepadButton>(i)).empty(); ++i, ++count) {
        const auto button = static_cast<GamepadButton>(i);
        EXPECT_EQ(GamepadButtonFromName(GamepadButtonName(button)), button);
    }
    // Adding a button changes this number, so it has to be updated together with the enum.
    EXPECT_EQ(count, 16);
    // Lookup by name is case-sensitive, and an empty string doesn't match the empty result for
    // unnamed values.
    EXPECT_EQ(GamepadButtonFromName("south"), std::nullopt);
    EXPECT_EQ(GamepadButtonFromName(""), std::nullopt);
}

// --- Typed text --------------------------------------------------------------------------------------

TEST_F(InputTest, TypedTextIsGatheredBetweenFramesAsValidPrintableUtf8) {
    // Two reports before one frame are joined in order. The letter é takes two bytes, so the text
    // is compared as UTF-8 bytes and not as a count of characters.
    Input::AddText("h\xC3\xA9");
    Input::AddText("llo");
    EXPECT_EQ(Input::TypedText(), "");
    Input::BeginFrame(0.02f);
    EXPECT_EQ(Input::TypedText(), "h\xC3\xA9llo");
    Input::BeginFrame(0.02f);
    EXPECT_EQ(Input::TypedText(), "") << "each frame shows only its own text";

    // Several literals are split because a hex escape takes in every hex digit after it: "\xFF"
    // followed directly by "a" would be read as one escape. The number of replacement characters
    // depends on the bytes: a cut-off character that began correctly gives one for the whole
    // piece, while a sequence that could not be valid gives one per byte, so the surrogate gives
    // three. The last entry passes its length, since the string would otherwise end at the zero
    // byte.
    const std::pair<std::string, std::string> cases[] = {
        {"a\tb\nc\x7F"
         "d\xC2\x85",
         "abcd"},  // control characters, C1 included
        {"\xFF"
         "a",
         "\xEF\xBF\xBD"
         "a"},  // a byte that never starts a character
        {"\xE2\x82"
         "a",
         "\xEF\xBF\xBD"
         "a"},                                                     // a cut-off character is one U+FFFD
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // an overlong '/'
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // past U+10FFFF
        {"\xF0\x9F\x98\x80 \xE2\x82\xAC", "\xF0\x9F\x98\x80 \xE2\x82\xAC"},        // four and three bytes
        {std::string("x\0y", 3), "xy"},
    };
    // Each text gets a frame of its own, so a broken sequence at the end of one can't join up with
    // the start of the next.
    for (const auto& [typed, shown] : cases) {
        Input::AddText(typed);
        Input::BeginFrame(0.02f);
        EXPECT_EQ(Input::TypedText(), shown) << typed;
    }

    // Text that is still waiting for a frame is dropped by the reset too, not just text already
    // shown.
    Input::AddText("lost");
    Input::Reset();
    Input::BeginFrame(0.02f);
    EXPECT_EQ(Input::TypedText(), "");
}

// --- Key names ---------------------------------------------------------------------------------------

TEST(KeyNameTest, EveryKeyNameRoundTripsAndIsUnique) {
    std::set<std::string_view> names;
    int count = 0;
    // Stops at the first value without a name, so the names have to run without a gap from 0 for
    // this loop to cover them all.
    for (int i = 0; i < 256 && !KeyName(static_cast<Key>(i)).empty(); ++i, ++count) {
        const Key key = static_cast<Key>(i);
        EXPECT_EQ(KeyFromName(KeyName(key)), key) << KeyName(key);
        // insert reports false for a name already seen, which catches two keys that share one.
        EXPECT_TRUE(names.insert(KeyName(key)).second) << KeyName(key);
    }
    // A lower bound of letters, digits and function keys, so the loop can't pass by stopping
    // early. Unlike the gamepad count, it doesn't change with every new key.
    EXPECT_GT(count, 26 + 10 + 12);
    EXPECT_EQ(KeyName(static_cast<Key>(count)), "");
}

TEST(KeyNameTest, NamesAreTheEnumeratorsExactlyPlusLowerCaseLetters) {
    // A single letter is accepted in either case and gives the same key, which lets scripts write
    // w for W. Longer names must match the enumerator exactly.
    const std::pair<std::string_view, Key> known[] = {
        {"None", Key::None},
        {"A", Key::A},
        {"E", Key::E},
        {"X", Key::X},  // the key lists' own parameter was once named X and took its place
        {"x", Key::X},
        {"Z", Key::Z},
        {"e", Key::E},
        {"a", Key::A},
        {"z", Key::Z},
        {"Alpha0", Key::Alpha0},
        {"Alpha9", Key::Alpha9},
        {"Space", Key::Space},
        {"Return", Key::Return},
        {"Backspace", Key::Backspace},
        {"UpArrow", Key::UpArrow},
        {"F1", Key::F1},
        {"F12", Key::F12},
        {"LeftShift", Key::LeftShift},
        {"Escape", Key::Escape},
        {"RightControl", Key::RightControl},
    };
    for (auto [name, key] : known)
        EXPECT_EQ(KeyFromName(name), key) << name;
    EXPECT_EQ(KeyName(Key::UpArrow), "UpArrow");
    // The way back gives the capital letter, so a lower-case name does not survive a round trip.
    EXPECT_EQ(KeyName(Key::J), "J");

    // Nothing is trimmed or guessed: a trailing space, a doubled letter or a bare digit in place
    // of Alpha1 is no match. The result is an empty optional and not Key::None, because "None" is
    // itself a valid name.
    for (std::string_view bad : {"", "space", "SPACE", "Up Arrow", "E ", "ee", "1", "F13", "é"}) {
        EXPECT_EQ(KeyFromName(bad), std::nullopt) << bad;
    }
}

}  // namespace
}  // namespace engine
