// The dialogue panel and its choice buttons, driven by scripted keys and clicks through the frame
// loop in frames of 1/64 s.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/scene/SceneObject.h"
#include "narrative/dialogue/DialogueChoice.h"
#include "narrative/dialogue/DialogueMessage.h"
#include "narrative/flow/NarrativeEventLine.h"
#include "narrative/ui/NarrativeControls.h"
#include "tests/narrative/ui/DialogueFixture.h"

namespace Yarnwick::testing {
namespace {

using engine::Key;

// An event of `lines` (each a line's components, JSON), triggered by code.
std::string EventJson(const std::string& name, const std::vector<std::string>& lines,
                      const std::string& fields = "") {
    std::string children;
    for (std::size_t i = 0; i < lines.size(); ++i)
        children += std::string(i ? ", " : "") + R"({ "name": "L)" + std::to_string(i) +
                    R"(", "components": [ )" + lines[i] + " ] }";
    return R"({ "name": ")" + name +
           R"(", "components": [ { "$type": "NarrativeEvent", "trigger_type": "Manual")" + fields +
           R"( } ], "children": [ )" + children + " ] }";
}

std::string Message(const std::string& text, const std::string& more = "") {
    return R"({ "$type": "DialogueMessage", "actor": { "asset": "Actors/keeper" }, "text": ")" + text + "\"" +
           more + " }";
}

std::string Choice(const std::string& text, const std::string& go_to = "") {
    return R"(, { "$type": "DialogueChoice", "text": ")" + text + "\"" +
           (go_to.empty() ? "" : R"(, "go_to": { "ref": ")" + go_to + R"(" })") + " }";
}

PanelSetup Speed(int speed) {
    PanelSetup s;
    s.fields = R"(, "type_fx_speed": )" + std::to_string(speed);
    return s;
}

TEST_F(DialogueTest, TypesGruesseFiveUnitsAtSpeed32InTwelveFrames) {
    LoadDialogue(EventJson("Talk", {Message("Grüße", R"(, "audio_clip": { "asset": "EffectTests/bell" })")}),
                 PanelJson(Speed(32)));
    std::vector<std::string> sounds;
    manager->onPlaySFX.Add(*manager, [&](const std::string& channel, engine::AudioClip* clip, float vol) {
        sounds.push_back(channel + " " + (clip ? clip->file : "-") + " " + std::to_string(vol));
    });
    run->Step();
    EXPECT_FALSE(panel->object().active_self());  // hidden on its first frame
    Start("/Talk");
    StepToMessage();
    ASSERT_EQ(MessageText(), "Grüße");
    EXPECT_EQ(sounds, std::vector<std::string>{"dialogue bell.wav 0.800000"});
    EXPECT_TRUE(panel->IsVisible());
    EXPECT_EQ(Find<engine::Text>("/UI/Dialogue/TitleBox/Title")->text(), "Keeper");
    EXPECT_EQ(Label()->visible_units(), 0u);
    for (int frame = 1; frame <= 12; ++frame) {
        run->Step();
        SCOPED_TRACE(frame);
        EXPECT_EQ(Label()->text(), "Grüße");  // laid out whole from the start: nothing reflows
        EXPECT_EQ(Label()->visible_units(), static_cast<std::uint32_t>(std::min(frame / 2, 5)));
        EXPECT_EQ(panel->IsTextAnimCompleted(), frame == 12);
    }
}

TEST_F(DialogueTest, ACharacterBeyondTheBasicPlaneIsNeverShownByHalf) {
    LoadDialogue(EventJson("Talk", {Message("a\U0001D11Eb")}), PanelJson(Speed(64)));
    run->Step();
    Start("/Talk");
    StepToMessage();
    std::vector<std::size_t> glyphs;
    std::vector<std::uint32_t> units;
    for (int frame = 0; frame < 6; ++frame) {
        units.push_back(Label()->visible_units());
        glyphs.push_back(Label()->VisibleGlyphs().size());
        run->Step();
    }
    EXPECT_EQ(units, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 4}));
    EXPECT_EQ(glyphs, (std::vector<std::size_t>{0, 1, 1, 2, 3, 3}));  // the pair shows with its second unit
}

TEST_F(DialogueTest, ATalkPressWhileTypingShowsTheWholeTextAndTheNextEndsTheMessage) {
    struct Case {
        const char* name;
        std::string fields;
        bool typing;
    };
    const Case cases[] = {{"typing", R"(, "type_fx_speed": 32)", true},
                          {"speed 1", R"(, "type_fx_speed": 1)", false},
                          {"no typing", R"(, "type_fx": false)", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PanelSetup setup;
        setup.fields = c.fields;
        LoadDialogue(EventJson("Talk", {Message("Hello there")}), PanelJson(setup));
        run->Step();
        Start("/Talk");
        StepToMessage();
        run->StepFrames(2);
        EXPECT_EQ(panel->IsTextAnimCompleted(), !c.typing);
        if (c.typing) {
            run->Tap(Key::Space);
            run->Step();
            EXPECT_TRUE(panel->IsTextAnimCompleted());
            EXPECT_EQ(Label()->visible_units(), engine::Text::kAllUnits);
            EXPECT_EQ(MessageText(), "Hello there");
        }
        run->Tap(Key::Space);
        run->Step();
        EXPECT_EQ(MessageText(), "-");
        EXPECT_TRUE(panel->should_hide);
    }
}

// A line with three choices: "left" goes to /Left, "right" to /Right, "here" goes nowhere.
class ChoiceTest : public DialogueTest {
protected:
    void LoadChoices(const std::string& panels = PanelJson(Speed(64))) {
        LoadDialogue(EventJson("Ask", {Message("Which way?") + Choice("left", "/Left") +
                                       Choice("right", "/Right") + Choice("here")}) +
                         ", " + EventJson("Left", {Message("Left it is")}) + ", " +
                         EventJson("Right", {Message("Right it is")}) + ", " +
                         EventJson("Aside", {Message("An aside")}),
                     panels);
        run->Step();
        Start("/Ask");
        StepToMessage();
        run->StepFrames(12);  // typed out
        ASSERT_TRUE(panel->IsTextAnimCompleted());
    }
    // Steps until a message other than `from` is up (at most 4 frames).
    void StepPast(const std::string& from) {
        for (int i = 0; i < 4 && (MessageText() == from || MessageText() == "-"); ++i)
            run->Step();
    }
    // One push of an arrow key, and the frame that lets the direction go again.
    void Push(Key key) {
        run->Tap(key);
        run->StepFrames(2);
    }
    // A choice whose listener starts a line at once, so that its message starts inside the pick.
    void StartAsideOnPick(int choice) {
        DialogueChoice* c = manager->GetCurrentLine()->GetChoice(choice);
        ASSERT_NE(c, nullptr);
        NarrativeEventLine* aside = Event("/Aside")->event_lines.front().get();
        c->onSelect.Add(*c, [this, aside](int) { manager->StartEventLine(aside); });
    }
};

TEST_F(ChoiceTest, TheTalkKeyPicksTheSelectedChoiceOnlyOnceTyped) {
    LoadDialogue(EventJson("Ask", {Message("Which way?") + Choice("left", "/Left")}) + ", " +
                     EventJson("Left", {Message("Left it is")}),
                 PanelJson(Speed(32)));
    run->Step();
    Start("/Ask");
    StepToMessage();
    run->Tap(Key::Space);  // still typing: nothing, not even the typing is finished
    run->Step();
    EXPECT_EQ(MessageText(), "Which way?");
    EXPECT_FALSE(panel->IsTextAnimCompleted());
    run->StepFrames(24);
    run->Tap(Key::Space);
    run->Step();
    StepPast("Which way?");
    EXPECT_EQ(MessageText(), "Left it is");
}

// The go_to event's first message starts at the manager's next update, after the press was
// handled: it is typed out as usual.
TEST_F(ChoiceTest, ArrowsThenTheTalkKeyGoToTheSelectedEvent) {
    LoadChoices();
    Push(Key::D);
    EXPECT_EQ(panel->selected_arrow, 1);
    run->Tap(Key::Space);
    run->Step();
    StepPast("Which way?");
    EXPECT_EQ(MessageText(), "Right it is");
    EXPECT_FALSE(panel->IsTextAnimCompleted());
}

// The talk key runs the choice handler before the skip handler: a message that the pick starts at
// once gets the skip of the same press. A click on the button picks it after the frame updates,
// so the mouse's own talk press came first, on the choice line, and did nothing.
TEST_F(ChoiceTest, TheTalkKeySkipsAMessageItsPickStartsButAButtonClickDoesNot) {
    LoadChoices();
    StartAsideOnPick(2);
    Push(Key::D);
    Push(Key::D);
    ASSERT_EQ(panel->selected_arrow, 2);
    run->Tap(Key::Space);
    run->Step();
    EXPECT_EQ(MessageText(), "An aside");
    EXPECT_TRUE(panel->IsTextAnimCompleted());
    EXPECT_EQ(Label()->visible_units(), engine::Text::kAllUnits);

    LoadChoices();
    StartAsideOnPick(2);
    run->Click(0, Centre("/UI/Dialogue/Choice2"));
    run->Step();
    EXPECT_EQ(MessageText(), "An aside");
    EXPECT_FALSE(panel->IsTextAnimCompleted());
}

TEST_F(ChoiceTest, AMouseTalkPressOnAChoiceLineDoesNothingAndAButtonClickPicksItsChoice) {
    LoadChoices();
    run->Click(0, {5, 5});  // on no button
    run->StepFrames(3);
    EXPECT_EQ(MessageText(), "Which way?");
    run->Click(0, Centre("/UI/Dialogue/Choice1"));
    run->Step();
    StepPast("Which way?");
    EXPECT_EQ(MessageText(), "Right it is");
}

TEST_F(ChoiceTest, ArrowsStepByOneAcrossAndTwoUpStrictlyPastHalfAndClamp) {
    LoadChoices();
    NarrativeControls* controls = NarrativeControls::Get();
    controls->gamepad_linked = true;
    engine::Vector2 pad;
    controls->gamepad_menu = [&] { return pad; };
    struct Push {
        engine::Vector2 pad;
        int selected;
    };
    const Push pushes[] = {
        {{0.5f, 0.4f}, 0},               // a push, but neither component past 0.5
        {{0.51f, 0}, 1},                 // right
        {{0, 1}, 2},                     // up is two further on: 3, clamped to the last of three choices
        {{1, 0}, 2},                     // right from the last stays
        {{-1, 0}, 1},                    // left
        {{0, -1}, 0},                    // down from 1: -1, clamped
        {{-1, 0}, 0},      {{1, 1}, 2},  // both at once: 0 + 1 + 2 = 3, clamped
    };
    for (const Push& p : pushes) {
        SCOPED_TRACE(::testing::PrintToString(p.pad.x) + "," + ::testing::PrintToString(p.pad.y));
        pad = p.pad;
        run->Step();
        EXPECT_EQ(panel->selected_arrow, p.selected);
        pad = {};
        run->Step();
    }
}

TEST_F(ChoiceTest, TheArrowSitsJustLeftOfTheSelectedButton) {
    LoadChoices();
    engine::RectTransform* arrow = Find<engine::RectTransform>("/UI/Dialogue/Arrow");
    run->Step();
    EXPECT_TRUE(arrow->object().active_self());
    // Buttons 300 wide at x -200 (left) and 200 (right), rows at y -40 and -90; the arrow is 30 wide.
    EXPECT_FLOAT_EQ(arrow->anchored_position().x, -365);
    EXPECT_FLOAT_EQ(arrow->anchored_position().y, -40);
    Push(Key::UpArrow);  // to choice 2: left of the second row
    EXPECT_FLOAT_EQ(arrow->anchored_position().x, -365);
    EXPECT_FLOAT_EQ(arrow->anchored_position().y, -90);
    Push(Key::UpArrow);    // clamps at 2
    Push(Key::LeftArrow);  // 1: right column, first row
    EXPECT_FLOAT_EQ(arrow->anchored_position().x, 35);
    EXPECT_FLOAT_EQ(arrow->anchored_position().y, -40);
    const auto lit = [this](int i) {
        return Find<engine::Image>("/UI/Dialogue/Choice" + std::to_string(i) + "/Highlight")
            ->object()
            .active_self();
    };
    EXPECT_FALSE(lit(0));
    EXPECT_TRUE(lit(1));
    EXPECT_FALSE(lit(2));
    EXPECT_FALSE(Object("/UI/Dialogue/Choice3")->active_self());  // no fourth choice
    EXPECT_EQ(Find<engine::Text>("/UI/Dialogue/Choice2/Label")->text(), "here");

    NarrativeControls::Get()->keyboard_controls = false;  // no highlight without the keyboard
    run->Step();
    EXPECT_TRUE(lit(1));  // left as it was: nothing draws it anew
}

TEST_F(ChoiceTest, ChoicesBeyondTheButtonsGetNoButtonYetTheSelectionReachesThem) {
    PanelSetup two = Speed(64);
    two.buttons = 2;
    LoadChoices(PanelJson(two));
    engine::RectTransform* arrow = Find<engine::RectTransform>("/UI/Dialogue/Arrow");
    Push(Key::D);
    const engine::Vector2 before = arrow->anchored_position();
    Push(Key::D);
    EXPECT_EQ(panel->selected_arrow, 2);
    EXPECT_FALSE(Find<engine::Image>("/UI/Dialogue/Choice0/Highlight")->object().active_self());
    EXPECT_FALSE(Find<engine::Image>("/UI/Dialogue/Choice1/Highlight")->object().active_self());
    EXPECT_FLOAT_EQ(arrow->anchored_position().x, before.x);
    run->Tap(Key::Space);  // picks "here", the third choice
    run->Step();
    EXPECT_NE(MessageText(), "Which way?");
}

TEST_F(DialogueTest, ANextMessageWithinTheWindowKeepsThePanelUpOtherwiseItFades) {
    LoadDialogue(
        EventJson("Two", {Message("One"), Message("Two")}) + ", " + EventJson("One", {Message("Alone")}),
        PanelJson(Speed(64)));
    run->Step();
    Start("/Two");
    StepToMessage();
    run->StepFrames(40);  // typed and faded in
    ASSERT_EQ(panel->GetAlpha(), 1);
    run->Tap(Key::Space);
    for (int i = 0; i < 6 && MessageText() != "Two"; ++i) {
        run->Step();
        EXPECT_TRUE(panel->IsVisible());
        EXPECT_EQ(panel->GetAlpha(), 1);
    }
    EXPECT_EQ(MessageText(), "Two");

    // The window is 0.2 s after the end; frames of 1/64 s put 12 frames (0.1875 s) before it and 13
    // after, one frame of either side for the order of the panel's and the controls' updates.
    Load(kManager + ", " + kControls + ", " + UiJson(PanelJson(Speed(64))) + ", " +
         EventJson("One", {Message("Alone")}));
    panel = Find<DialoguePanel>("/UI/Dialogue");
    run->Step();
    Start("/One");
    StepToMessage();
    run->StepFrames(40);
    run->Tap(Key::Space);
    run->Step();
    ASSERT_EQ(MessageText(), "-");
    run->StepFrames(11);
    EXPECT_TRUE(panel->IsVisible());
    run->StepFrames(2);
    EXPECT_FALSE(panel->IsVisible());
    run->StepFrames(32);
    EXPECT_FALSE(panel->object().active_self());
}

TEST_F(DialogueTest, TwoPanelsShowOnlyTheirOwnTypeAndOnlyTheVisibleOneTakesAnEnd) {
    PanelSetup in_game = Speed(64);
    in_game.name = "Bubble";
    in_game.type = "InGame";
    LoadDialogue(EventJson("Talk", {Message("Panel text")}) + ", " +
                     EventJson("Aloud", {Message("Said aloud", R"(, "duration": 0.25)")},
                               R"(, "dialogue_type": "InGame")"),
                 PanelJson(Speed(64)) + ", " + PanelJson(in_game));
    DialoguePanel* bubble = Find<DialoguePanel>("/UI/Bubble");
    ASSERT_NE(bubble, nullptr);
    EXPECT_EQ(DialoguePanel::Get(), bubble);  // the last created
    run->Step();
    Start("/Aloud");
    StepToMessage();
    EXPECT_TRUE(bubble->IsVisible());
    EXPECT_FALSE(panel->IsVisible());
    EXPECT_FALSE(bubble->text_skipable);
    run->StepFrames(8);
    run->Tap(Key::Space);  // an in-game message ignores talk presses
    run->Step();
    EXPECT_EQ(MessageText(), "Said aloud");
    run->StepFrames(16);  // its duration ends it
    EXPECT_EQ(MessageText(), "-");
    EXPECT_TRUE(bubble->should_hide);
    EXPECT_FALSE(panel->should_hide);

    Start("/Talk");
    StepToMessage();
    EXPECT_TRUE(panel->IsVisible());
    EXPECT_EQ(bubble->current_text, "Said aloud");
}

TEST_F(DialogueTest, CancelStopsASkipableEventAndHidesThePanelOnly) {
    for (const bool skipable : {false, true}) {
        SCOPED_TRACE(skipable);
        LoadDialogue(EventJson("Talk", {Message("Long"), Message("Longer")},
                               std::string(R"(, "skipable": )") + (skipable ? "true" : "false")));
        run->Step();
        Start("/Talk");
        StepToMessage();
        run->Tap(Key::Backspace);
        run->Step();
        EXPECT_EQ(manager->IsRunning(), !skipable);
        EXPECT_EQ(panel->IsVisible(), !skipable);
    }
}

// A message that ends while the panel is hidden leaves its typing running; the next message stops
// it before it types, so only one routine writes the label.
TEST_F(DialogueTest, ANewMessageStopsTheTypingOfOneWhoseEndThePanelMissed) {
    LoadDialogue(EventJson("Talk", {Message("abcdefghijklmnop"), Message("qrstuvwx")}), PanelJson(Speed(32)));
    run->Step();
    Start("/Talk");
    StepToMessage();
    run->StepFrames(6);
    panel->Hide(false);  // game code hides it; it fades for half a second
    manager->StopDialogue();
    EXPECT_FALSE(panel->should_hide);  // not visible: the end is ignored
    for (int i = 0; i < 6 && MessageText() != "qrstuvwx"; ++i)
        run->Step();
    ASSERT_EQ(MessageText(), "qrstuvwx");
    std::vector<std::uint32_t> units;
    for (int frame = 0; frame <= 18; frame += 2) {
        units.push_back(Label()->visible_units());
        EXPECT_EQ(panel->IsTextAnimCompleted(), frame == 18) << frame;
        run->StepFrames(2);
    }
    EXPECT_EQ(units, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 8}));
}

// A panel authored without its text label still runs the flow: it types (invisibly), and the talk
// key finishes and ends its messages.
TEST_F(DialogueTest, APanelWithoutItsTextLabelStillTypesAndEnds) {
    PanelSetup setup = Speed(32);
    setup.with_text = false;
    LoadDialogue(EventJson("Talk", {Message("Hello")}), PanelJson(setup));
    ASSERT_EQ(panel->text.get(), nullptr);
    run->Step();
    Start("/Talk");
    StepToMessage();
    run->StepFrames(12);
    EXPECT_TRUE(panel->IsTextAnimCompleted());
    run->Tap(Key::Space);
    run->Step();
    EXPECT_EQ(MessageText(), "-");
}

}  // namespace
}  // namespace Yarnwick::testing
