// The journal button's handler: a scripted click on a real button fades the real quest journal in.
#include <gtest/gtest.h>

#include <string>

#include "character/DemoUI.h"
#include "engine/headless/InputScript.h"
#include "narrative/ui/QuestPanel.h"
#include "tests/character/CharacterKit.h"

namespace Yarnwick::Demo::testing {
namespace {

using Yarnwick::testing::kManager;

// Clicks a journal button through scripted input and checks that the quest panel starts to fade
// in, or that nothing breaks when there is no panel. The button's onClick entry names its handler
// by path, component and method, so the names in this JSON, the root object built by Ui and the
// path in the click script have to agree.
const std::string kButton = R"({ "name": "JournalButton", "components": [
    { "$type": "RectTransform", "anchored_position": [560, 300], "size_delta": [120, 60] },
    { "$type": "Image" }, { "$type": "DemoUI" },
    { "$type": "Button", "onClick": [ { "target": { "ref": "/UI/JournalButton" }, "component": "DemoUI",
                                        "method": "OnClickJournal" } ] } ] })";
const std::string kJournal = R"({ "name": "Journal", "components": [
    { "$type": "RectTransform", "size_delta": [1000, 600] }, { "$type": "CanvasGroup" }, { "$type": "QuestPanel" } ] })";

// Panels become the canvas's children and are joined by commas. The event system follows as a
// second top-level object, so the result can go straight into a scene's list.
std::string Ui(const std::string& panels) {
    return R"({ "name": "UI", "components": [ { "$type": "RectTransform" },
        { "$type": "Canvas", "reference_resolution": [1280, 720] }, { "$type": "TheUI" } ],
      "children": [ )" +
           panels + R"( ] },
      { "name": "EventSystem", "components": [ { "$type": "EventSystem" } ] })";
}

class DemoUITest : public CharacterTest {
protected:
    // Only installs the script; the click happens in the frames run afterwards.
    void ClickTheButton() {
        auto script = engine::InputScript::Parse("at 0 click /UI/JournalButton\n");
        ASSERT_TRUE(script) << script.message();
        run->SetScript(std::move(script).value());
    }
};

TEST_F(DemoUITest, TheButtonFadesTheJournalIn) {
    Load(kManager + "," + Ui(kJournal + "," + kButton));
    QuestPanel* journal = QuestPanel::Get();
    ASSERT_NE(journal, nullptr);
    run->StepFrames(2);  // laid out
    ASSERT_FALSE(journal->IsVisible());
    ClickTheButton();
    run->Step();
    EXPECT_TRUE(journal->IsVisible());
    // Not at once: the panel fades in at its display speed.
    EXPECT_LT(journal->GetAlpha(), 1);
    // 64 frames are 1 s, enough for the fade to reach exactly 1.
    run->StepFrames(64);
    EXPECT_EQ(journal->GetAlpha(), 1);
    EXPECT_TRUE(journal->IsVisible());
}

TEST_F(DemoUITest, WithoutAJournalTheButtonDoesNothing) {
    Load(kManager + "," + Ui(kButton));
    ASSERT_EQ(QuestPanel::Get(), nullptr);
    run->StepFrames(2);
    ClickTheButton();
    run->StepFrames(4);
    EXPECT_TRUE(run->script_fault().ok()) << run->script_fault().message();  // the click landed
}

}  // namespace
}  // namespace Yarnwick::Demo::testing
