// The panels' trace lines: shown and hidden, the whole text once it is on screen, the choices with
// the highlighted one.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "narrative/ui/PanelTrace.h"
#include "tests/narrative/ui/DialogueFixture.h"

namespace Yarnwick::testing {
namespace {

using ::testing::ElementsAre;

const std::string kTraceEvents = R"(
    { "name": "Ask", "components": [ { "$type": "NarrativeEvent", "trigger_type": "Manual" } ],
      "children": [
        { "name": "Hi", "components": [
            { "$type": "DialogueMessage", "actor": { "asset": "Actors/keeper" }, "text": "Say \"when\"" } ] },
        { "name": "Q", "components": [
            { "$type": "DialogueMessage", "text": "Which?" },
            { "$type": "DialogueChoice", "text": "tea" }, { "$type": "DialogueChoice", "text": "coffee" } ] } ] })";

TEST_F(DialogueTest, TracesShowsTextsAndChoicesAsTheyHappen) {
    LoadDialogue(kTraceEvents, PanelJson({.fields = R"(, "type_fx_speed": 64)"}));
    AttachPanelTrace(trace, *run->scene());
    Take();
    run->Step();
    EXPECT_THAT(Take(), ElementsAre("t=0.016 panelHide /UI/Dialogue"));  // its first frame hides it
    Start("/Ask");
    StepToMessage();
    run->Tap(engine::Key::Space);  // skips the typing
    run->Step();
    run->Tap(engine::Key::Space);
    run->StepFrames(4);  // the next message, typed out in its own time
    run->StepFrames(8);
    run->Tap(engine::Key::D);
    run->Step();
    std::vector<std::string> panel_lines;
    for (const std::string& l : Take())
        if (l.find(" panel") != std::string::npos) panel_lines.push_back(l.substr(l.find(' ') + 1));
    EXPECT_THAT(panel_lines,
                ElementsAre("panelShow /UI/Dialogue", R"(panelText /UI/Dialogue "Keeper" "Say \"when\"")",
                            R"(panelChoices /UI/Dialogue 0:"tea" 1:"coffee" highlighted 0)",
                            "panelShow /UI/Dialogue", R"(panelText /UI/Dialogue "" "Which?")",
                            R"(panelChoices /UI/Dialogue 0:"tea" 1:"coffee" highlighted 1)"));
}

}  // namespace
}  // namespace Yarnwick::testing
