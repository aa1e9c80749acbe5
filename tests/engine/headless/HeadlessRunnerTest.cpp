#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/headless/HeadlessRunner.h"
#include "engine/scene/Reflect.h"
#include "engine/scene/Time.h"

namespace {

using engine::InputScript;
using engine::Key;
using ::testing::HasSubstr;

// Records what the input looked like in each frame it saw.
class InputRecorder : public engine::Component {
public:
    std::vector<std::string> seen;
    void Update() override {
        const std::string t = std::to_string(engine::Time::FrameCount());
        if (engine::Input::GetKeyDown(Key::E)) seen.push_back(t + " E down");
        if (engine::Input::GetKeyUp(Key::E)) seen.push_back(t + " E up");
        if (engine::Input::GetMouseButtonDown(1)) {
            const auto p = engine::Input::MousePosition();
            seen.push_back(t + " click " + std::to_string(int(p.x)) + "," + std::to_string(int(p.y)));
        }
        if (engine::Input::MouseScrollDelta().y != 0)
            seen.push_back(t + " scroll " + std::to_string(int(engine::Input::MouseScrollDelta().y)));
    }
};

TEST(InputScript, ParsesEveryAction) {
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

TEST(InputScript, FaultsNameTheirLine) {
    struct Case {
        const char* text;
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
    };
    for (const auto& c : cases) {
        auto s = InputScript::Parse(c.text, "t.input");
        ASSERT_FALSE(s.ok()) << c.text;
        EXPECT_THAT(s.message(), HasSubstr(std::string("t.input: ") + c.message)) << c.text;
    }
}

TEST(HeadlessRunner, AppliesScriptedInputBeforeTheDueFrame) {
    engine::RegisterComponent<InputRecorder>("InputRecorder");
    engine::HeadlessRunner run;
    run.frame_duration = 0.1f;
    auto scene = std::make_unique<engine::Scene>();
    auto& rec = scene->CreateObject("Recorder").AddComponent<InputRecorder>();
    run.SetScene(std::move(scene));
    auto script =
        InputScript::Parse("at 0.2 press E\nat 0.4 release E\nat 0.5 click 1 30 40\nat 0.5 scroll 0 2\n");
    ASSERT_TRUE(script.ok());
    run.SetScript(std::move(script).value());
    run.RunFor(0.7);
    // Frames start at 0.0, 0.1, ...: the frame starting at 0.2 is frame 3.
    EXPECT_EQ(rec.seen, (std::vector<std::string>{"3 E down", "5 E up", "6 click 30,40", "6 scroll 2"}));
    EXPECT_EQ(run.frames(), 7);
    EXPECT_NEAR(run.elapsed(), 0.7, 1e-6);
    EXPECT_TRUE(run.script().finished());
}

TEST(HeadlessRunner, TapBetweenFramesIsSeen) {
    engine::RegisterComponent<InputRecorder>("InputRecorder");
    engine::HeadlessRunner run;
    auto scene = std::make_unique<engine::Scene>();
    auto& rec = scene->CreateObject("Recorder").AddComponent<InputRecorder>();
    run.SetScene(std::move(scene));
    run.Step();
    run.Tap(Key::E);
    run.Step();
    ASSERT_FALSE(rec.seen.empty());
    EXPECT_EQ(rec.seen.front(), "2 E down");
}

}  // namespace
