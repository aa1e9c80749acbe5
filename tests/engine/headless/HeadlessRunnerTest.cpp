/*
 * Checks the input script language and the runner that plays it. InputScript::Parse turns lines
 * such as "at 0.5 press E" into actions in time order, or into an error that names the source and
 * the line. HeadlessRunner applies the actions that are due before each frame of fixed length. A
 * recorder component in the scene then writes down what Input showed in that frame, so a test can
 * compare plain strings. The component types are registered before they are added to an object,
 * and a new runner puts the shared screen size back to its default.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/headless/HeadlessRunner.h"
#include "engine/scene/Reflect.h"
#include "engine/scene/Time.h"

namespace {

using engine::GamepadButton;
using engine::GamepadStick;
using engine::Input;
using engine::InputAction;
using engine::InputScript;
using engine::Key;
using engine::TouchPhase;
using ::testing::HasSubstr;

// Records what the input looked like in each frame it saw.
class InputRecorder : public engine::Component {
public:
    std::vector<std::string> seen;
    void Update() override {
        // Each entry starts with the frame number, so a test checks when an input showed as well
        // as what it was.
        const std::string t = std::to_string(engine::Time::FrameCount());
        if (engine::Input::GetKeyDown(Key::E)) seen.push_back(t + " E down");
        if (engine::Input::GetKeyUp(Key::E)) seen.push_back(t + " E up");
        if (engine::Input::GetMouseButtonDown(1)) {
            const auto p = engine::Input::MousePosition();
            // The cast drops the fraction, so a pointer at 10.5 would be written as 10; the click
            // scripted for this recorder uses whole numbers.
            seen.push_back(t + " click " + std::to_string(int(p.x)) + "," + std::to_string(int(p.y)));
        }
        if (engine::Input::MouseScrollDelta().y != 0)
            seen.push_back(t + " scroll " + std::to_string(int(engine::Input::MouseScrollDelta().y)));
    }
};

TEST(InputScript, ParsesEveryAction) {
    // The ten lines hold eight actions, since the comment and the blank line give none. The first
    // two are out of order on purpose: the tap at 0.25 must end up before the press at 0.5.
    auto s = InputScript::Parse(R"(# a comment
at 0.5 press E
at 0.25 tap Space

at 1 pointer 400 300
at 1 mouse down 2
at 1.5 mouse up 2
at 2 click 0 10.5 20
at 3 scroll 0 -1
at 4 release E
)");
    ASSERT_TRUE(s.ok()) << s.message();
    const auto& a = s->actions();
    // Stops the test on a wrong count, as the indexes below would read past the end of a shorter
    // list.
    ASSERT_EQ(a.size(), 8u);
    EXPECT_EQ(a[0].kind, engine::InputAction::Kind::Tap);  // kept in time order
    EXPECT_EQ(a[0].key, Key::Space);
    EXPECT_EQ(a[1].kind, engine::InputAction::Kind::Press);
    EXPECT_EQ(a[2].kind, engine::InputAction::Kind::Pointer);  // equal times keep file order
    EXPECT_EQ(a[3].kind, engine::InputAction::Kind::MouseDown);
    EXPECT_EQ(a[3].button, 2);
    EXPECT_EQ(a[5].kind, engine::InputAction::Kind::Click);
    EXPECT_FLOAT_EQ(a[5].vector.x, 10.5f);
    EXPECT_FLOAT_EQ(a[6].vector.y, -1);
}

// Records the screen, touches, gamepad and text of each frame that shows any of them.
class DeviceRecorder : public engine::Component {
public:
    std::vector<std::string> seen;
    void Update() override {
        const std::string t = std::to_string(engine::Time::FrameCount()) + " ";
        const auto xy = [](engine::Vector2 v) { return Num(v.x) + "," + Num(v.y); };
        const std::string screen =
            std::to_string(Input::ScreenWidth()) + "x" + std::to_string(Input::ScreenHeight());
        // The remembered size starts empty, so the first frame writes the size and later frames do
        // so only after a change.
        if (screen != last_screen_) seen.push_back(t + "screen " + screen);
        last_screen_ = screen;
        // Indexed by the numeric value of the touch phase, so the order of these words must match
        // the order of the enum.
        constexpr const char* kPhases[] = {"began", "moved", "stationary", "ended"};
        for (int i = 0; i < Input::TouchCount(); ++i) {
            // The index stays below TouchCount, which is why the result is dereferenced without a
            // test.
            const engine::Touch touch = *Input::GetTouch(i);
            seen.push_back(t + "touch " + std::to_string(touch.finger_id) + " " +
                           kPhases[static_cast<int>(touch.phase)] + " " + xy(touch.position));
        }
        if (Input::GetMouseButtonDown(0))
            seen.push_back(t + "button 0 down at " + xy(Input::MousePosition()));
        if (Input::GetMouseButtonUp(0)) seen.push_back(t + "button 0 up at " + xy(Input::MousePosition()));
        // The stick and the South button are read through action objects made once by Input, and
        // each call gives the state of the current frame. This covers the actions along with the
        // direct queries used for the rest.
        const engine::Vector2 stick = move_();
        if (stick != engine::Vector2{}) seen.push_back(t + "stick " + xy(stick));
        if (south_()) seen.push_back(t + "South down");
        if (Input::GetGamepadButtonUp(GamepadButton::South)) seen.push_back(t + "South up");
        if (!Input::TypedText().empty()) seen.push_back(t + "text " + std::string(Input::TypedText()));
    }

private:
    static std::string Num(float v) {
        // A stream writes 0.5 as "0.5" and 100 as "100", where std::to_string would give six
        // decimals and make the expected strings hard to read.
        std::ostringstream s;
        s << v;
        return s.str();
    }
    std::string last_screen_;
    engine::MoveAction move_ = Input::GamepadStickAction(GamepadStick::Left);
    engine::PressAction south_ = Input::GamepadButtonDownAction(GamepadButton::South);
};

TEST(InputScript, ParsesScreenTouchGamepadAndText) {
    // The raw literal hands the backslashes to the parser as they stand. A # after an action
    // starts a comment, but inside the quotes of a text it is an ordinary character.
    auto s = InputScript::Parse(R"(at 0 screen 800 600
at 1 touch down 0 100 200   # trailing comments are comments
at 1 touch move 0 110.5 200
at 1 touch up 0 110 200
at 1 touch tap 12 5 6
at 2 gamepad stick right -0.5 1
at 2 gamepad press East
at 2 gamepad release East
at 2 gamepad tap DPadUp
at 3 text "h\u{E9}llo, \"you\" # \\ "
at 3 text "ж"
)");
    ASSERT_TRUE(s.ok()) << s.message();
    const auto& a = s->actions();
    ASSERT_EQ(a.size(), 11u);
    using K = InputAction::Kind;
    // Listed in file order, which is also the order of the parsed actions because the times never
    // go down.
    const K kinds[] = {K::Screen,     K::TouchDown,    K::TouchMove,    K::TouchUp,
                       K::TouchTap,   K::GamepadStick, K::GamepadPress, K::GamepadRelease,
                       K::GamepadTap, K::Text,         K::Text};
    for (std::size_t i = 0; i < a.size(); ++i)
        EXPECT_EQ(a[i].kind, kinds[i]) << i;
    EXPECT_EQ(a[0].vector, (engine::Vector2{800, 600}));
    // For a touch action the button field carries the finger number: 0 here and 12 for the tap
    // below.
    EXPECT_EQ(a[2].button, 0);
    EXPECT_EQ(a[2].vector, (engine::Vector2{110.5f, 200}));
    EXPECT_EQ(a[4].button, 12);
    EXPECT_EQ(a[5].stick, GamepadStick::Right);
    EXPECT_EQ(a[5].vector, (engine::Vector2{-0.5f, 1}));
    EXPECT_EQ(a[6].gamepad_button, GamepadButton::East);
    EXPECT_EQ(a[8].gamepad_button, GamepadButton::DPadUp);
    // The escape for E9 comes out as its two UTF-8 bytes, C3 A9, and the space before the closing
    // quote is kept. The letter on the next line was written directly and keeps its own two bytes.
    EXPECT_EQ(a[9].text, "h\xC3\xA9llo, \"you\" # \\ ");
    EXPECT_EQ(a[10].text, "\xD0\xB6");
}

TEST(InputScript, FaultsNameTheirLine) {
    struct Case {
        // The bad escapes fall into two groups. D800 is a surrogate and 110000 lies just past the
        // last code point, 10FFFF, so both are well formed but name no scalar value. Empty braces
        // or seven digits do not count as an escape at all.
        const char* text;
        // Only the start of what follows the source name; the check looks for a substring, so the
        // rest of a long message can be left out.
        const char* message;
    } cases[] = {
        {"at x press E", "line 1: expected \"at SECONDS ACTION"},
        {"\npress E", "line 2: expected \"at SECONDS ACTION"},
        {"at -1 press E", "line 1: expected"},
        {"at 1 press Banana", "line 1: expected a key name"},
        {"at 1 press", "line 1: expected a key name"},
        {"at 1 mouse down 3", "line 1: expected \"mouse down|up BUTTON\""},
        {"at 1 click 0 5", "line 1: expected \"click BUTTON X Y\""},
        {"at 1 jump", "line 1: unknown action \"jump\""},
        {"at nan press E", "line 1: expected \"at SECONDS ACTION"},
        {"at inf press E", "line 1: expected \"at SECONDS ACTION"},
        {"at 1 pointer 0 nan", "line 1: expected \"pointer X Y\""},
        {"at 1 tap E F", "line 1: expected a key name"},
        {"at 1 screen 0 600", "line 1: expected \"screen WIDTH HEIGHT\""},
        {"at 1 screen 800.5 600", "line 1: expected \"screen WIDTH HEIGHT\""},
        {"at 1 screen 800", "line 1: expected \"screen WIDTH HEIGHT\""},
        {"at 1 touch down -1 0 0", "line 1: expected \"touch down|move|up|tap FINGER X Y\""},
        {"at 1 touch press 0 1 1", "line 1: expected \"touch down|move|up|tap FINGER X Y\""},
        {"at 1 touch up 0 1", "line 1: expected \"touch down|move|up|tap FINGER X Y\""},
        {"at 1 touch", "line 1: expected \"touch down|move|up|tap FINGER X Y\""},
        {"at 1 gamepad stick middle 0 0", "line 1: expected \"gamepad stick left|right X Y\""},
        {"at 1 gamepad stick left 1.5 0", "line 1: expected \"gamepad stick left|right X Y\""},
        {"at 1 gamepad press Jump", "line 1: expected a gamepad button name"},
        {"at 1 gamepad press south", "line 1: expected a gamepad button name"},
        {"at 1 gamepad wiggle", "line 1: expected \"gamepad stick|press|release|tap"},
        {"at 1 gamepad", "line 1: expected \"gamepad stick|press|release|tap"},
        {"at 1 text hello", "line 1: expected \"text"},
        {"at 1 text \"a\" \"b\"", "line 1: expected \"text"},
        {"at 1 text", "line 1: expected \"text"},
        {"at 1 text \"open", "line 1: text is missing its closing"},
        {"at 1 text \"a\\\"", "line 1: text is missing its closing"},
        {"at 1 text \"a\\qb\"", "line 1: unknown escape"},
        {"at 1 text \"\\u{D800}\"", "line 1: \\u{...} must hold a Unicode scalar value"},
        {"at 1 text \"\\u{110000}\"", "line 1: \\u{...} must hold a Unicode scalar value"},
        {"at 1 text \"\\u{}\"", "line 1: unknown escape"},
        {"at 1 text \"\\u{1234567}\"", "line 1: unknown escape"},
        {"at 1 text \"\xE9t\xE9\"", "line 1: the text is not valid UTF-8"},
    };
    for (const auto& c : cases) {
        auto s = InputScript::Parse(c.text, "t.input");
        // A text that parses has no fault to compare, so the test stops there. The script text is
        // printed because the loop gives the case no other name.
        ASSERT_FALSE(s.ok()) << c.text;
        EXPECT_THAT(s.message(), HasSubstr(std::string("t.input: ") + c.message)) << c.text;
    }
}

// The scripts shown in the runner's documentation are what authors copy: each must parse as shown.
TEST(InputScript, TheDocumentedExamplesParse) {
    std::ifstream in(std::string(YW_SOURCE_DIR) + "/docs/engine.md");
    ASSERT_TRUE(in);
    std::stringstream doc;
    doc << in.rdbuf();
    const std::string text = doc.str();
    const auto section = text.find("## The headless runner");
    ASSERT_NE(section, std::string::npos);
    // The section runs up to the next heading of the same level; a deeper one with three marks
    // does not match. If no such heading follows, find returns npos and the huge count makes
    // substr take the rest of the document.
    std::istringstream lines(text.substr(section, text.find("\n## ", section + 1) - section));
    // The blocks marked as input scripts (docs/README.md lists the marks).
    std::vector<std::string> blocks;
    bool in_block = false, script = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("```", 0) == 0) {
            // Each fenced block gets an entry, whatever its mark, but lines are collected for
            // input scripts only. The others stay empty and are skipped when the blocks are
            // parsed.
            if (!in_block) blocks.emplace_back();
            // Worked out before in_block is flipped: on an opening fence it tells whether the mark
            // is exactly that of an input script, and on a closing fence it turns false.
            script = !in_block && line == "```text input-script";
            in_block = !in_block;
        } else if (in_block && script) {
            blocks.back() += line + "\n";
        }
    }
    int scripts = 0;
    for (const std::string& block : blocks) {
        if (block.empty()) continue;
        ++scripts;
        auto s = InputScript::Parse(block, "docs/engine.md");
        EXPECT_TRUE(s.ok()) << s.message() << "\n" << block;
    }
    // Without this count the test would pass with nothing parsed if the marks in the document were
    // renamed.
    EXPECT_EQ(scripts, 2) << "the key and mouse script and the screen, touch, gamepad and text script";
}

TEST(HeadlessRunner, AppliesScriptedInputBeforeTheDueFrame) {
    engine::RegisterComponent<InputRecorder>("InputRecorder");
    engine::HeadlessRunner run;
    run.frame_duration = 0.1f;
    auto scene = std::make_unique<engine::Scene>();
    // The reference stays good after the scene is handed over below, because moving the unique_ptr
    // changes who owns the Scene and does not move the Scene itself.
    auto& rec = scene->CreateObject("Recorder").AddComponent<InputRecorder>();
    run.SetScene(std::move(scene));
    // The key is held from 0.2 to 0.4, yet the recorder gets one entry for each end, as the down
    // and up queries are true only in the frame of the change. The click and the scroll are both
    // due at 0.5 and show in the same frame.
    auto script =
        InputScript::Parse("at 0.2 press E\nat 0.4 release E\nat 0.5 click 1 30 40\nat 0.5 scroll 0 2\n");
    ASSERT_TRUE(script.ok());
    run.SetScript(std::move(script).value());
    run.RunFor(0.7);
    // Frames start at 0.0, 0.1, ...: the frame starting at 0.2 is frame 3.
    EXPECT_EQ(rec.seen, (std::vector<std::string>{"3 E down", "5 E up", "6 click 30,40", "6 scroll 2"}));
    EXPECT_EQ(run.frames(), 7);
    // The frame length is a float and 0.1 has no exact binary form, so the sum is compared with a
    // tolerance.
    EXPECT_NEAR(run.elapsed(), 0.7, 1e-6);
    EXPECT_TRUE(run.script().finished());
}

TEST(HeadlessRunner, ScriptsTheScreenTouchesGamepadAndText) {
    engine::RegisterComponent<DeviceRecorder>("DeviceRecorder");
    engine::HeadlessRunner run;
    run.frame_duration = 0.1f;
    auto scene = std::make_unique<engine::Scene>();
    auto& rec = scene->CreateObject("Recorder").AddComponent<DeviceRecorder>();
    run.SetScene(std::move(scene));
    // Finger 0 is down first and also works mouse button 0, while finger 1 joins it and leaves the
    // button alone. That is why the button goes down at 100,200 and up at 120,200 and never shows
    // the place of the second finger.
    auto script = InputScript::Parse(R"(at 0.1 screen 800 600
at 0.1 touch down 0 100 200
at 0.2 touch move 0 110 200
at 0.2 touch down 1 700 500      # a second finger is only a touch
at 0.3 touch up 0 120 200
at 0.3 touch up 1 700 500
at 0.5 touch tap 2 5 6
at 0.7 gamepad stick left 0.5 -1
at 0.7 gamepad press South
at 0.8 gamepad stick left 0 0
at 0.8 gamepad release South
at 0.9 text "h\u{E9}llo, "
at 0.9 text "\"you\""
)");
    ASSERT_TRUE(script.ok()) << script.message();
    run.SetScript(std::move(script).value());
    // The tap at 0.5 covers two frames: the touch begins in frame 6 and ends in frame 7, while
    // button 0 goes down and up within frame 6. The stick going back to zero at 0.8 leaves no
    // entry, since the recorder writes only a stick that is off centre. The two texts due at 0.9
    // arrive joined in frame 10.
    run.RunFor(1.0);
    // Frame n starts at (n - 1) / 10 seconds.
    EXPECT_EQ(rec.seen, (std::vector<std::string>{
                            "1 screen 1280x720",
                            "2 screen 800x600",
                            "2 touch 0 began 100,200",
                            "2 button 0 down at 100,200",
                            "3 touch 0 moved 110,200",
                            "3 touch 1 began 700,500",
                            "4 touch 0 ended 120,200",
                            "4 touch 1 ended 700,500",
                            "4 button 0 up at 120,200",
                            "6 touch 2 began 5,6",
                            "6 button 0 down at 5,6",
                            "6 button 0 up at 5,6",
                            "7 touch 2 ended 5,6",
                            "8 stick 0.5,-1",
                            "8 South down",
                            "9 South up",
                            "10 text h\xC3\xA9llo, \"you\"",
                        }));
}

TEST(HeadlessRunner, EveryRunStartsOnTheDefaultScreen) {
    // Leaves another size behind in the shared Input, as an earlier test might, so that the checks
    // below show the new runner putting the default back.
    Input::SetScreenSize(320, 200);
    engine::HeadlessRunner run;
    EXPECT_EQ(Input::ScreenWidth(), Input::kDefaultScreenWidth);
    EXPECT_EQ(Input::ScreenHeight(), Input::kDefaultScreenHeight);
    run.SetScreenSize(640, 480);
    // Input can be given to the runner directly, with no script and no scene. After one Step the
    // touch is still in its first phase, because a tap ends a frame later, and as the only finger
    // it also presses button 0.
    run.TouchTap(3, {10, 20});
    run.Step();
    EXPECT_EQ(Input::ScreenWidth(), 640);
    // Must hold before the next line, which dereferences touch 0.
    ASSERT_EQ(Input::TouchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0)->phase, TouchPhase::Began);
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
}

TEST(HeadlessRunner, TapBetweenFramesIsSeen) {
    engine::RegisterComponent<InputRecorder>("InputRecorder");
    engine::HeadlessRunner run;
    auto scene = std::make_unique<engine::Scene>();
    auto& rec = scene->CreateObject("Recorder").AddComponent<InputRecorder>();
    run.SetScene(std::move(scene));
    // Frame 1 passes without input, so the tap falls between two frames and must show in frame 2.
    run.Step();
    run.Tap(Key::E);
    run.Step();
    // Stops the test when nothing was recorded, since front() on an empty vector is undefined.
    // Only the first entry is compared, so the test does not fix when the key goes up again.
    ASSERT_FALSE(rec.seen.empty());
    EXPECT_EQ(rec.seen.front(), "2 E down");
}

}  // namespace
