// The quest journal in a scene of its own, stepped in frames of 1/64 s, with scripted keys and clicks
// where input reaches it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/headless/InputScript.h"
#include "engine/input/Input.h"
#include "engine/render/Sprite.h"
#include "engine/text/Locale.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "narrative/ui/NarrativeControls.h"
#include "narrative/ui/PanelTrace.h"
#include "narrative/ui/QuestPanel.h"
#include "narrative/ui/QuestPanelFilter.h"
#include "narrative/ui/QuestPanelLine.h"
#include "tests/narrative/ui/DialogueFixture.h"
#include "tests/narrative/ui/ShippedUiKit.h"
#include "tests/support/ReadFile.h"

namespace Yarnwick::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The scene text and the lookups in the tests both build their paths from this, so it must match
// the object names in JournalJson and the UI root.
constexpr const char* kAt = "/UI/Journal";

// Four of these stand at x -240, -80, 80 and 240. At a width of 140 and a distance of 160 they
// leave gaps of 20, so a click hits one button. The highlight stretches over the whole button and
// takes no raycasts, or it would catch the clicks meant for the button below it.
std::string FilterButtonJson(const std::string& name, int x) {
    const std::string path = std::string(kAt) + "/Filters/" + name;
    // The All button carries the filter None, as there is no filter value of its own for it. The
    // other names are written into the filter field as they are.
    return R"({ "name": ")" + name + R"(", "components": [
        { "$type": "RectTransform", "anchored_position": [)" +
           std::to_string(x) + R"(, 0], "size_delta": [140, 40] },
        { "$type": "Image" }, { "$type": "Button" },
        { "$type": "QuestPanelFilter", "filter": ")" +
           (name == "All" ? std::string("None") : name) + R"(", "highlight": { "ref": ")" + path +
           R"(/Highlight" } } ],
      "children": [ { "name": "Highlight", "components": [ { "$type": "RectTransform", "anchor_min": [0, 0],
          "anchor_max": [1, 1], "size_delta": [0, 0] }, { "$type": "Image", "raycast_target": false } ] } ] })";
}

// The journal: four filter buttons above a content rectangle whose grid holds the line template.
// `fields` adds fields to the QuestPanel (each with a leading comma) or replaces its part references.
std::string JournalJson(const std::string& fields = "", bool parts = true) {
    const std::string at = kAt;
    // Content serves as both the resized rectangle and the grid. With parts set to false all three
    // references are left out, and the caller can pass any subset of them through fields.
    const std::string refs = parts ? R"(, "content": { "ref": ")" + at + R"(/Content" },
          "grid": { "ref": ")" + at + R"(/Content" }, "line_template": { "ref": ")" +
                                         at + R"(/Content/Line" })"
                                   : "";
    const std::string line = at + "/Content/Line";
    // The template is itself a child of Content, so child counts there are one higher than the
    // number of lines. Two cells of 440 with a spacing of 10 take 890 of the 900 units of width.
    return R"({ "name": "Journal", "components": [
        { "$type": "RectTransform", "size_delta": [1000, 600] }, { "$type": "CanvasGroup" },
        { "$type": "QuestPanel" )" +
           refs + fields + R"( } ],
      "children": [
        { "name": "Filters", "components": [ { "$type": "RectTransform", "anchored_position": [0, 260],
            "size_delta": [640, 40] } ],
          "children": [ )" +
           FilterButtonJson("All", -240) + ", " + FilterButtonJson("Active", -80) + ", " +
           FilterButtonJson("Completed", 80) + ", " + FilterButtonJson("Failed", 240) + R"( ] },
        { "name": "Content", "components": [ { "$type": "RectTransform", "size_delta": [900, 100] },
            { "$type": "GridLayoutGroup", "cell_size": [440, 60], "spacing": [10, 6], "column_count": 2 } ],
          "children": [ { "name": "Line", "components": [ { "$type": "RectTransform" },
              { "$type": "QuestPanelLine", "quest_title": { "ref": ")" +
           line + R"(/Title" },
                "quest_text": { "ref": ")" +
           line + R"(/Desc" }, "quest_icon": { "ref": ")" + line + R"(/Icon" },
                "quest_completed": { "ref": ")" +
           line + R"(/Mark" } } ],
            "children": [
              { "name": "Title", "components": [ { "$type": "RectTransform" }, { "$type": "Text" } ] },
              { "name": "Desc", "components": [ { "$type": "RectTransform" }, { "$type": "Text" } ] },
              { "name": "Icon", "components": [ { "$type": "RectTransform" }, { "$type": "Image" } ] },
              { "name": "Mark", "components": [ { "$type": "RectTransform" }, { "$type": "Image" } ] } ] } ] } ] })";
}

// Adds made-up quests and a count of rebuilds to the dialogue fixture. Most tests register quests
// in a chosen state, drive the journal by calls or scripted input, and compare the titles on its
// lines.
class QuestPanelTest : public DialogueTest {
protected:
    /// The manager, the controls (unless left out) and the UI with the journal.
    void LoadJournal(const std::string& fields = "", bool controls = true, bool parts = true) {
        // Leaving out the controls gives a journal that no key reaches, though calls on it still
        // work.
        Load(kManager + (controls ? ", " + kControls : "") + ", " + UiJson(JournalJson(fields, parts)));
        journal = QuestPanel::Get();
        ASSERT_NE(journal, nullptr);
        // Counts rebuilds, including those made while the journal is hidden. The observer hangs on
        // the journal that was just loaded.
        journal->onRefresh.AddObserver(*journal, [this](QuestPanel*) { ++refreshes; });
    }

    /// A registered quest with this status (0 not started, 1 active, 2 completed, 3 failed, -1 started
    /// and then cancelled).
    QuestData* Quest(const std::string& title, int status, int sort_order = 0) {
        // A deque keeps its elements in place when it grows. The registered pointers and the
        // returned one would dangle if this were a vector that reallocates.
        QuestData& q = quests.emplace_back();
        // The number comes from the size after the insertion, so the ids run q1, q2 and so on.
        // They stay unique when a test clears the registered list, because the deque itself is not
        // cleared.
        q.quest_id = "q" + std::to_string(quests.size());
        q.title = title;
        q.desc = title + " (desc)";
        q.sort_order = sort_order;
        QuestData::Load(&q);
        // Also runs for 2, 3 and -1, as a quest has to be started before it can be completed,
        // failed or cancelled.
        if (status != 0) q.Start();
        if (status == 2) q.Complete();
        if (status == 3) q.Fail();
        if (status == -1) q.Cancel();
        return &q;
    }

    void Script(const std::string& text) {
        auto script = engine::InputScript::Parse(text);
        ASSERT_TRUE(script) << script.message();
        run->SetScript(std::move(script).value());
    }

    std::vector<std::string> Titles() const {
        std::vector<std::string> out;
        // Reads the labels on the lines rather than the quests behind them, so both the order and
        // the text are those the player would see. A line that is gone or has no title label gives
        // a question mark and keeps its place in the list.
        for (const auto& l : journal->lines) {
            const QuestPanelLine* line = l.get();
            const engine::Text* t = line ? line->quest_title.get() : nullptr;
            out.push_back(t ? t->text() : "?");
        }
        return out;
    }
    /// Titles of the whole list, all quests of it shown.
    std::vector<std::string> AllTitles() {
        // Sets the field directly, so the result doesn't depend on which filter was in force.
        // RefreshPanel then rebuilds the lines from the changed flags, quests or locale.
        journal->filter = QuestFilter::None;
        journal->RefreshPanel();
        return Titles();
    }
    // Needs a journal with its content set. The test of missing parts looks the rectangle up by
    // path instead.
    float ContentHeight() const { return journal->content->size_delta().y; }
    bool HighlightOn(const std::string& button) const {
        return Object(std::string(kAt) + "/Filters/" + button + "/Highlight")->active_self();
    }

    // Owns the quests for the whole test, across several scene loads and after the registered list
    // is cleared.
    std::deque<QuestData> quests;
    // Belongs to the scene. It is replaced by the next LoadJournal and must not be used once its
    // object is destroyed.
    QuestPanel* journal = nullptr;
    int refreshes = 0;
};

TEST_F(QuestPanelTest, TheTwoFlagsChooseTheListAndCancelledOrUnstartedQuestsNeverShow) {
    struct Case {
        bool show_failed, show_completed;
        std::vector<std::string> titles;
    };
    // The flags take out failed and completed quests independently of each other. Active ones are
    // in every list, and the unstarted and cancelled quests registered below are in none.
    const Case cases[] = {
        {true, true, {"Active", "Completed", "Failed"}},
        {true, false, {"Active", "Failed"}},
        {false, true, {"Active", "Completed"}},
        {false, false, {"Active"}},
    };
    LoadJournal();
    Quest("Active", 1);
    Quest("Completed", 2);
    Quest("Failed", 3);
    Quest("Unstarted", 0);
    Quest("Cancelled", -1);
    for (const Case& c : cases) {
        journal->show_failed = c.show_failed;
        journal->show_completed = c.show_completed;
        EXPECT_EQ(AllTitles(), c.titles) << c.show_failed << c.show_completed;
    }

    // A list without completed quests shows none under the completed filter.
    journal->show_completed = false;
    // AllTitles left the filter at None, so this call really switches to Completed and does not
    // toggle it off.
    journal->Filter(QuestFilter::Completed);
    EXPECT_THAT(Titles(), IsEmpty());
    // 20 is the height with no rows at all. Each row adds to it, as the test of the content height
    // shows.
    EXPECT_EQ(ContentHeight(), 20);
}

TEST_F(QuestPanelTest, SortsBySortOrderThenByTitleInTheCurrentLocalesCollation) {
    // The locale is shared by the whole process, so it is put back at the end to keep later tests
    // from sorting under the last one tried here.
    const std::string saved = engine::Locale::Current();
    LoadJournal();
    Quest("Zebra", 1);
    Quest("Ängel", 1);
    Quest("Apa", 1);
    // The sort orders 5 and -3 hold these two at the ends in every locale, which shows that the
    // title decides only between quests of equal order.
    Quest("Last", 1, 5);
    Quest("First", 1, -3);
    struct Case {
        const char* locale;
        std::vector<std::string> titles;
    };
    // Swedish puts Ä after Z; English and German file it with A, so "Ängel" goes before "Apa".
    const Case cases[] = {
        {"en_US", {"First", "Ängel", "Apa", "Zebra", "Last"}},
        {"sv_SE", {"First", "Apa", "Zebra", "Ängel", "Last"}},
        {"de_DE", {"First", "Ängel", "Apa", "Zebra", "Last"}},
        {"sv-SE", {"First", "Apa", "Zebra", "Ängel", "Last"}},
    };
    // Swedish is tried with an underscore and with a hyphen, and both spellings must give the same
    // order. German in between makes sure that the second is really applied and not left over from
    // the first.
    for (const Case& c : cases) {
        ASSERT_TRUE(engine::Locale::SetCurrent(c.locale));
        EXPECT_EQ(AllTitles(), c.titles) << c.locale;
    }
    ASSERT_TRUE(engine::Locale::SetCurrent(saved));
}

TEST_F(QuestPanelTest, ShowOpensOnTheActiveQuestsAndFilteringTheFilterInForceShowsAll) {
    LoadJournal();
    Quest("Lamp", 1);
    Quest("Oil", 2);
    Quest("Wick", 3);
    // An index left over from earlier arrow presses. ShowPanel has to put it back to 0 together
    // with the filter, or the next arrow would move from the wrong place.
    journal->filter_index = 2;
    journal->ShowPanel();
    EXPECT_TRUE(journal->IsVisible());
    EXPECT_EQ(journal->GetFilter(), QuestFilter::Active);
    EXPECT_EQ(journal->filter_index, 0);
    EXPECT_THAT(Titles(), ElementsAre("Lamp"));

    // Set by hand to a value that belongs to neither of the filters chosen below, so any change
    // made by Filter would show.
    journal->filter_index = 1;
    journal->Filter(QuestFilter::Failed);
    EXPECT_EQ(journal->GetFilter(), QuestFilter::Failed);
    EXPECT_THAT(Titles(), ElementsAre("Wick"));
    // Asking for the filter already in force switches it off, so the second call lists all three
    // quests.
    journal->Filter(QuestFilter::Failed);
    EXPECT_EQ(journal->GetFilter(), QuestFilter::None);
    EXPECT_THAT(Titles(), ElementsAre("Lamp", "Oil", "Wick"));
    EXPECT_EQ(journal->filter_index, 1);  // kept: the next arrow moves from here
}

TEST_F(QuestPanelTest, OldLinesVanishAtOnceAndAreGoneAfterTheFrame) {
    LoadJournal();
    Quest("Lamp", 1);
    Quest("Oil", 1);
    journal->ShowPanel();
    run->Step();
    // A copy of the references, as the rebuild replaces the journal's own list. A Ref turns null
    // once its target is destroyed, which is how the loop after the next step sees that the lines
    // are gone.
    std::vector<engine::Ref<QuestPanelLine>> old = journal->lines;
    ASSERT_EQ(old.size(), 2u);
    journal->RefreshPanel();
    for (const auto& l : old) {
        ASSERT_NE(l.get(), nullptr);
        // Old lines are switched off in the same call, so the grid doesn't show old and new ones
        // together for a frame. The objects themselves live until the frame ends.
        EXPECT_FALSE(l->object().active_self());
    }
    EXPECT_EQ(journal->lines.size(), 2u);
    run->Step();
    for (const auto& l : old)
        EXPECT_EQ(l.get(), nullptr);
    // The template stays off, and is never one of the lines.
    EXPECT_FALSE(journal->line_template->object().active_self());
    // Three children: the template and the two current lines. The two old ones no longer count.
    EXPECT_EQ(Object(std::string(kAt) + "/Content")->children().size(), 3u);
}

TEST_F(QuestPanelTest, ArrowKeysStepTheFiltersShownOrHiddenWithinTheirBounds) {
    LoadJournal();
    Quest("Lamp", 1);
    Quest("Oil", 2);
    Quest("Wick", 3);
    // The first update switches the unshown journal's object off, so the key press below reaches a
    // journal that is inactive.
    run->Step();
    ASSERT_FALSE(journal->object().active_self());  // off until shown

    // Hidden: presses still move the filter and rebuild the lines.
    Script(
        "at 0.05 press DownArrow\n"
        "at 0.1 release DownArrow\n");
    // The key is held for 0.05 s, about three frames, yet the filter moves by one step and the
    // lines are rebuilt once.
    run->RunFor(0.2);
    EXPECT_EQ(journal->GetFilter(), QuestFilter::Completed);
    EXPECT_EQ(journal->filter_index, 1);
    EXPECT_THAT(Titles(), ElementsAre("Oil"));
    EXPECT_EQ(refreshes, 1);

    // Drops the step made while hidden: index 1 and Completed go back to 0 and Active.
    journal->ShowPanel();  // resets
    EXPECT_EQ(journal->GetFilter(), QuestFilter::Active);
    EXPECT_EQ(journal->filter_index, 0);
    EXPECT_THAT(Titles(), ElementsAre("Lamp"));

    struct Step {
        float y;
        int index;
        QuestFilter filter;
        int refreshes;  // rebuilds this press makes
    };
    // The index runs from -1 to 2 and stands for None, Active, Completed and Failed. Down
    // (negative y) at 2 does nothing, which matters because asking for Failed again would switch
    // to None. Up at -1 does rebuild, and None asked for again stays None. The last step shows
    // that 0.5 is enough to count as up.
    const Step steps[] = {
        {-1, 1, QuestFilter::Completed, 1}, {-1, 2, QuestFilter::Failed, 1},  {-1, 2, QuestFilter::Failed, 0},
        {1, 1, QuestFilter::Completed, 1},  {1, 0, QuestFilter::Active, 1},   {1, -1, QuestFilter::None, 1},
        {1, -1, QuestFilter::None, 1},      {0.5f, -1, QuestFilter::None, 1},
    };
    for (const Step& s : steps) {
        // The counter runs on through the whole test, so each press is judged by the difference it
        // makes.
        const int before = refreshes;
        journal->OnPressArrow({0.9f, s.y});  // the horizontal part counts for nothing
        EXPECT_EQ(journal->filter_index, s.index) << s.y;
        EXPECT_EQ(journal->GetFilter(), s.filter) << s.y;
        EXPECT_EQ(refreshes - before, s.refreshes) << s.y;
    }
    // The last steps ended on None, so quests of all three states are listed.
    EXPECT_THAT(Titles(), ElementsAre("Lamp", "Oil", "Wick"));
}

TEST_F(QuestPanelTest, ContentHeightFitsTheRowsAndFewerThanOnePerRowCountsAsOne) {
    // The expected height is 20 plus 66 for each started row. Nine quests at two per row need five
    // rows, the last one half full, which gives 20 + 330 = 350. With 0 or -4 per row each quest
    // gets a row of its own, so nine of them take 614.
    struct Case {
        int nb_per_row, quests;
        float height;
    };
    // Cells of 60 with a spacing of 6: a row takes 66.
    const Case cases[] = {
        {2, 9, 20 + 5 * 66}, {2, 0, 20}, {3, 9, 20 + 3 * 66}, {0, 9, 20 + 9 * 66}, {-4, 2, 20 + 2 * 66}};
    LoadJournal();
    for (const Case& c : cases) {
        // The list is static and would carry the quests of the previous case into this one. The
        // quest objects stay alive in the fixture.
        QuestData::quest_list.clear();
        for (int i = 0; i < c.quests; ++i)
            Quest("Quest " + std::to_string(i), 1);
        // Just the journal's own number changes. The grid keeps the two columns from the scene, so
        // the height is shown to come from this field.
        journal->nb_per_row = c.nb_per_row;
        journal->ShowPanel();
        EXPECT_EQ(journal->lines.size(), static_cast<std::size_t>(c.quests)) << c.nb_per_row;
        EXPECT_EQ(ContentHeight(), c.height) << c.nb_per_row << " " << c.quests;
        // The journal changes the height alone. The width stays at the 900 given in the scene.
        EXPECT_EQ(journal->content->size_delta().x, 900);
    }
}

TEST_F(QuestPanelTest, AMissingPartIsSkippedAndTheOthersStillWork) {
    engine::LogCapture log;
    struct Case {
        const char* fields;
        std::size_t lines;
        float height;  // 100 as authored when no content is set
    };
    const std::string at = kAt;
    // Lines need both the grid and the template, and the height changes only when content is set.
    // Where content is set but no lines can be built, the height is 20 in spite of two active
    // quests, so it follows the lines and not the quests. In the last case lines appear while the
    // height stays as authored.
    const Case cases[] = {
        {"", 0, 100},
        {R"(, "content": { "ref": "/UI/Journal/Content" })", 0, 20},
        {R"(, "content": { "ref": "/UI/Journal/Content" }, "grid": { "ref": "/UI/Journal/Content" })", 0, 20},
        {R"(, "content": { "ref": "/UI/Journal/Content" }, "line_template": { "ref": "/UI/Journal/Content/Line" })",
         0, 20},
        {R"(, "grid": { "ref": "/UI/Journal/Content" }, "line_template": { "ref": "/UI/Journal/Content/Line" })",
         2, 100},
    };
    for (const Case& c : cases) {
        // Passes false for the parts, so the journal has just the references named in the case.
        LoadJournal(c.fields, true, false);
        Quest("Lamp", 1);
        Quest("Oil", 1);
        journal->ShowPanel();
        // A second rebuild in the same frame, so that the child count after the step also shows
        // that the lines of the first one were removed.
        journal->RefreshPanel();
        run->Step();
        EXPECT_EQ(journal->lines.size(), c.lines) << c.fields;
        EXPECT_EQ(Object(at + "/Content")->children().size(), 1 + c.lines) << c.fields;  // and the template
        EXPECT_EQ(Find<engine::RectTransform>(at + "/Content")->size_delta().y, c.height) << c.fields;
        // The next pass loads a new scene but shares the static list, and would otherwise show
        // four quests instead of two.
        QuestData::quest_list.clear();
    }
    EXPECT_THAT(log.lines(), IsEmpty());
}

TEST_F(QuestPanelTest, LinesShowTextIconAndTheOutcomeMark) {
    // Sprites are compared by address here, so empty ones are enough to tell them apart.
    engine::Sprite ok, bad, icon;
    LoadJournal();
    // Set on the template before the first rebuild, because each line is made from it and takes
    // its outcome sprites along.
    journal->line_template->success_sprite = &ok;
    journal->line_template->fail_sprite = &bad;
    Quest("Active", 1)->icon = &icon;
    Quest("Completed", 2);
    Quest("Failed", 3);
    journal->ShowPanel();
    // ShowPanel has just chosen Active, so a separate call is needed to bring in the completed and
    // failed quests.
    journal->Filter(QuestFilter::None);
    ASSERT_EQ(Titles(), (std::vector<std::string>{"Active", "Completed", "Failed"}));
    struct Want {
        bool icon, mark;
        const engine::Sprite* sprite;
    };
    // An active quest has no outcome mark, and a finished one shows the success or the fail
    // sprite. Only the first quest was given an icon, so the other two lines have theirs switched
    // off.
    const Want want[] = {{true, false, nullptr}, {false, true, &ok}, {false, true, &bad}};
    for (std::size_t i = 0; i < 3; ++i) {
        const QuestPanelLine& line = *journal->lines[i].get();
        EXPECT_TRUE(line.object().active_self());
        EXPECT_EQ(line.quest_text->text(), Titles()[i] + " (desc)");
        EXPECT_EQ(line.quest_icon->object().active_self(), want[i].icon) << i;
        EXPECT_EQ(line.quest_icon->sprite, want[i].icon ? &icon : nullptr) << i;
        EXPECT_EQ(line.quest_completed->object().active_self(), want[i].mark) << i;
        // The sprite of a mark that is switched off isn't drawn, so it is left unchecked.
        if (want[i].mark) {
            EXPECT_EQ(line.quest_completed->sprite, want[i].sprite) << i;
        }
    }
}

TEST_F(QuestPanelTest, AFilterButtonClickSwitchesTheFilterAndItsHighlight) {
    LoadJournal();
    Quest("Lamp", 1);
    Quest("Oil", 2);
    journal->ShowPanel();
    // A click by path is aimed at the button's place on screen, so the layout has to exist before
    // the script starts.
    run->StepFrames(2);  // laid out
    EXPECT_TRUE(HighlightOn("Active"));
    EXPECT_FALSE(HighlightOn("Completed"));

    Script(
        "at 0 click /UI/Journal/Filters/Completed\n"
        "at 0.1 click /UI/Journal/Filters/Completed\n"
        "at 0.2 click /UI/Journal/Filters/All\n");
    // Long enough for the click at 0 and too short for the one at 0.1, so the state between the
    // two can be checked.
    run->RunFor(0.05);
    EXPECT_EQ(journal->GetFilter(), QuestFilter::Completed);
    EXPECT_THAT(Titles(), ElementsAre("Oil"));
    // The highlight is given one more frame to catch up with the filter before it is checked.
    run->Step();
    EXPECT_TRUE(HighlightOn("Completed"));
    EXPECT_FALSE(HighlightOn("Active"));
    // A button leaves the arrow index alone, so after choosing Completed by click the next arrow
    // press still starts from 0.
    EXPECT_EQ(journal->filter_index, 0);

    run->RunFor(0.1);  // the same button again: all quests
    EXPECT_EQ(journal->GetFilter(), QuestFilter::None);
    EXPECT_THAT(Titles(), ElementsAre("Lamp", "Oil"));
    EXPECT_FALSE(HighlightOn("Completed"));
    EXPECT_TRUE(HighlightOn("All"));

    run->RunFor(0.1);  // the All button while all are shown: the filter in force, so None again
    EXPECT_EQ(journal->GetFilter(), QuestFilter::None);
    EXPECT_TRUE(HighlightOn("All"));
    // The result reads true when the script ran without a fault, and its message is printed only
    // if the check fails.
    EXPECT_TRUE(run->script_fault()) << run->script_fault().message();
}

TEST_F(QuestPanelTest, TheJournalKeyTogglesItAndCancelClosesIt) {
    engine::LogCapture log;
    LoadJournal();
    Quest("Lamp", 1);
    Script(
        "at 0.1 tap J\n"
        "at 1.0 tap J\n"
        "at 2.0 tap J\n"
        "at 2.2 tap Backspace\n"
        "at 3.0 tap Backspace\n");
    run->RunFor(0.2);
    EXPECT_TRUE(journal->IsVisible());
    EXPECT_THAT(Titles(), ElementsAre("Lamp"));
    // Now at 0.8 s. The key at 0.1 s started a fade of half a second, so the opacity has reached
    // 1.
    run->RunFor(0.6);
    EXPECT_EQ(journal->GetAlpha(), 1);
    run->RunFor(0.3);
    EXPECT_FALSE(journal->IsVisible());
    // Now at 1.8 s. The second press at 1.0 s began the fade-out, which was over by about 1.5 s
    // and left the object switched off.
    run->RunFor(0.7);
    EXPECT_FALSE(journal->object().active_self());  // faded out and off
    // Now at 2.1 s, just after the third press. The Backspace at 2.2 s then closes the journal
    // while it is still fading in.
    run->RunFor(0.3);
    EXPECT_TRUE(journal->IsVisible());
    run->RunFor(0.2);
    EXPECT_FALSE(journal->IsVisible());
    // Takes the clock to 3.3 s, past the second Backspace. That one must neither open the journal
    // nor log anything.
    run->RunFor(1.0);  // cancel on a closed journal keeps it closed
    EXPECT_FALSE(journal->IsVisible());
    EXPECT_FALSE(journal->object().active_self());
    EXPECT_THAT(log.lines(), IsEmpty());
}

TEST_F(QuestPanelTest, WithoutControlsOrOnceGoneTheJournalTakesNoKeys) {
    // This scene has no controls, so the key has nobody to pass it on, while the direct call
    // further down still opens the journal.
    LoadJournal("", false);
    Quest("Lamp", 1);
    run->Tap(engine::Key::J);
    run->StepFrames(2);
    EXPECT_FALSE(journal->IsVisible());
    journal->ShowPanel();
    EXPECT_THAT(Titles(), ElementsAre("Lamp"));

    // The journal's listeners go with it: the keys reach nothing that is gone.
    LoadJournal();
    NarrativeControls* controls = NarrativeControls::Get();
    ASSERT_NE(controls, nullptr);
    run->Step();
    // Destruction is finished by the following step, and only then are the static pointer and the
    // listeners checked.
    run->scene()->Destroy(journal->object());
    run->Step();
    EXPECT_EQ(QuestPanel::Get(), nullptr);
    EXPECT_FALSE(controls->onPressJournal.HasListeners());
    // Nothing is asserted after these keys. The test passes if the controls, which are still
    // there, handle them without reaching the destroyed journal.
    run->Tap(engine::Key::J);
    run->Tap(engine::Key::Backspace);
    run->Press(engine::Key::UpArrow);
    run->StepFrames(2);
}

TEST_F(QuestPanelTest, TheTraceShowsTheRowsWhenTheJournalOpensOrItsFilterChangesWhileShown) {
    LoadJournal();
    Quest("Find the \"lamp\"", 1, 1);
    Quest("Oil", 2, 2);
    Quest("Wick", 3, 3);
    // Attached while the journal is hidden. The first DownArrow rebuilds the lines but must leave
    // no line in the trace, which is why the expected list begins with the show at 0.2 s.
    AttachPanelTrace(trace, *run->scene());
    Script(
        "at 0.1 tap DownArrow\n"  // hidden: it rebuilds, but nothing shows
        "at 0.2 tap J\n"
        "at 0.3 tap DownArrow\n"
        "at 0.4 tap DownArrow\n"
        "at 0.5 tap DownArrow\n"  // stays on Failed: no rebuild
        "at 0.6 tap UpArrow\n"
        "at 0.7 tap UpArrow\n"
        "at 0.8 tap UpArrow\n"
        "at 0.9 tap Backspace\n");
    Take();
    run->RunFor(1.0);
    std::vector<std::string> got = Take();
    // Cuts off the time up to the first space, so the comparison covers the order and content of
    // the lines and not their frames.
    for (std::string& l : got)
        l = l.substr(l.find(' ') + 1);
    const std::string path = std::string(" ") + kAt + " filter=";
    EXPECT_THAT(
        got,
        ElementsAre("panelShow /UI/Journal", "journal" + path + "Active: \"Find the \\\"lamp\\\"\" [active]",
                    "journal" + path + "Completed: \"Oil\" [completed]",
                    "journal" + path + "Failed: \"Wick\" [failed]",
                    "journal" + path + "Completed: \"Oil\" [completed]",
                    "journal" + path + "Active: \"Find the \\\"lamp\\\"\" [active]",
                    "journal" + path +
                        "None: \"Find the \\\"lamp\\\"\" [active]; \"Oil\" [completed]; \"Wick\" [failed]",
                    "panelHide /UI/Journal"));

    // With no quests left the trace still writes a line for the opening, with (none) where the
    // rows would be.
    QuestData::quest_list.clear();
    journal->ShowPanel();
    EXPECT_THAT(Take(), ElementsAre(::testing::EndsWith("panelShow /UI/Journal"),
                                    ::testing::EndsWith("journal /UI/Journal filter=Active: (none)")));
}

// The shipped journal: the UI template in the journal demo scene, which starts six errands, played by its
// script (the journal key, then the up arrow for all quests).
class ShippedJournalTest : public ShippedUiTest {
protected:
    void SetUp() override {
        ShippedUiTest::SetUp();
        // The demo scene is loaded later, inside Play, so tracing has to be arranged for scenes
        // that don't exist yet.
        TraceEveryScene();
    }
    void Play(const std::string& extra = "") {
        const std::filesystem::path file =
            std::filesystem::path(YW_CONTENT_DIR) / "scripts" / "journal_demo.input";
        // The extra lines are added to the shipped script text, so a test can go on where the demo
        // ends without changing the file.
        auto script = engine::InputScript::Parse(yw_test::ReadFile(file) + extra, "journal_demo.input");
        ASSERT_TRUE(script) << script.message();
        run->SetScript(std::move(script).value());
        ASSERT_TRUE(run->LoadScene("JournalDemo"));
    }
};

// The Journal button only opens (on an open journal it starts again on the active errands); the
// journal's own Close button closes it.
TEST_F(ShippedJournalTest, TheKeyOpensItOnTheActiveErrandsAndItsCloseButtonClosesIt) {
    // Both clicks lie after the first 2.0 s, which the shipped script has to itself. In the trace
    // they appear one frame of 1/64 s later, at 2.266 and 2.516.
    Play("at 2.25 click /UI/JournalButton\nat 2.5 click /UI/Journal/Close\n");
    run->RunFor(2.0);
    std::vector<std::string> journal_lines;
    for (const std::string& l : Take())
        // The quest box pops up for the errands the scene starts; only the journal's lines count here.
        if ((l.find(" journal ") != std::string::npos || l.find(" panel") != std::string::npos) &&
            l.find("/UI/QuestBox") == std::string::npos)
            journal_lines.push_back(l);
    EXPECT_THAT(
        journal_lines,
        ElementsAre("t=0.016 panelHide /UI/Dialogue", "t=0.516 panelShow /UI/Journal",
                    "t=0.516 journal /UI/Journal filter=Active: \"Light the lamp\" [active]; \"Find the "
                    "spare wick\" [active]; \"Bring oil from the village\" [active]; \"Answer Ada's "
                    "letter\" [active]",
                    "t=1.516 journal /UI/Journal filter=None: \"Light the lamp\" [active]; \"Find the "
                    "spare wick\" [active]; \"Mend the nets\" [completed]; \"Bring oil from the "
                    "village\" [active]; \"Ring the fog bell\" [failed]; \"Answer Ada's letter\" [active]"));
    // Covers both clicks. The first finds the journal open on all quests, and the trace shows it
    // starting again on the four active ones.
    run->RunFor(1.0);
    EXPECT_THAT(Take(), ElementsAre("t=2.266 panelShow /UI/Journal",
                                    "t=2.266 journal /UI/Journal filter=Active: \"Light the lamp\" [active]; "
                                    "\"Find the spare wick\" [active]; \"Bring oil from the village\" "
                                    "[active]; \"Answer Ada's letter\" [active]",
                                    "t=2.516 panelHide /UI/Journal"));
    EXPECT_TRUE(run->script_fault()) << run->script_fault().message();
}

// The open journal with all six errands, and the Journal button, lie on the screen; the lines lie
// inside the journal and apart, every label's text fits its box at a readable size, and the button
// is clear of the journal and of the dialogue panel, at 1280 x 720 and at 640 x 360.
TEST_F(ShippedJournalTest, TheOpenJournalAndItsButtonFitLargeAndSmallScreens) {
    for (const auto& [w, h] : {std::pair{1280, 720}, std::pair{640, 360}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        engine::Input::SetScreenSize(w, h);
        Play();
        // The demo script presses the up arrow at about 1.5 s, so by now the filter is None and
        // all six errands have a line.
        run->RunFor(2.0);
        QuestPanel* journal = QuestPanel::Get();
        ASSERT_NE(journal, nullptr);
        ASSERT_EQ(journal->lines.size(), 6u);
        // Brings up the dialogue panel at once, so that the button is compared with it as it
        // stands on screen.
        Find<DialoguePanel>("/UI/Dialogue")->Show(true);
        run->Step();
        const engine::Rect screen{0, 0, static_cast<float>(w), static_cast<float>(h)};
        const engine::Rect& box = RectOf("/UI/Journal");
        const engine::Rect& button = RectOf("/UI/JournalButton");
        EXPECT_TRUE(Inside(box, screen));
        EXPECT_TRUE(Inside(button, screen));
        EXPECT_TRUE(Apart(button, box));
        EXPECT_TRUE(Apart(button, RectOf("/UI/Dialogue")));
        // Collected first and compared after the loop, since checking for overlap needs the cells
        // of all lines.
        std::vector<const engine::RectTransform*> cells;
        std::vector<const engine::Text*> labels = {Find<engine::Text>("/UI/Journal/Title"),
                                                   Find<engine::Text>("/UI/JournalButton/Label")};
        for (const char* f : {"All", "Active", "Completed", "Failed"})
            labels.push_back(Find<engine::Text>(std::string("/UI/Journal/Filters/") + f + "/Label"));
        for (const auto& l : journal->lines) {
            const QuestPanelLine* line = l.get();
            ASSERT_NE(line, nullptr);
            cells.push_back(line->GetComponent<engine::RectTransform>());
            labels.push_back(line->quest_title.get());
            labels.push_back(line->quest_text.get());
            const engine::Rect& cell = cells.back()->screen_rect();
            // An icon or mark that is switched off draws nothing, so only those in use must lie in
            // the cell and keep clear of the two texts.
            for (const engine::Image* part : {line->quest_icon.get(), line->quest_completed.get()})
                if (part->object().active_self()) {
                    const engine::Rect& r = part->GetComponent<engine::RectTransform>()->screen_rect();
                    EXPECT_TRUE(Inside(r, cell));
                    EXPECT_TRUE(
                        Apart(r, line->quest_title->GetComponent<engine::RectTransform>()->screen_rect()));
                    EXPECT_TRUE(
                        Apart(r, line->quest_text->GetComponent<engine::RectTransform>()->screen_rect()));
                }
        }
        for (std::size_t i = 0; i < cells.size(); ++i) {
            EXPECT_TRUE(Inside(cells[i]->screen_rect(), box)) << i;
            // Starting at i + 1 takes each pair once and keeps a cell from being compared with
            // itself. Six lines give 15 pairs.
            for (std::size_t j = i + 1; j < cells.size(); ++j)
                EXPECT_TRUE(Apart(cells[i]->screen_rect(), cells[j]->screen_rect())) << i << " " << j;
        }
        for (const engine::Text* label : labels) {
            SCOPED_TRACE(label->text());
            ExpectReadable(*label, w);
        }
    }
}

}  // namespace
}  // namespace Yarnwick::testing
