// The quest notification box, driven by the manager's quest operations through the frame loop in
// frames of 1/64 s, with the audio channel manager playing on the silent device.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio/AudioDevice.h"
#include "engine/content/Resources.h"
#include "engine/headless/InputScript.h"
#include "engine/input/Input.h"
#include "engine/render/Sprite.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "narrative/audio/TheAudio.h"
#include "narrative/ui/DialoguePanel.h"
#include "narrative/ui/PanelTrace.h"
#include "narrative/ui/QuestBox.h"
#include "narrative/ui/QuestPanel.h"
#include "tests/narrative/support/FlowFixture.h"
#include "tests/narrative/ui/ShippedUiKit.h"

namespace Yarnwick::testing {
namespace {

using ::testing::ElementsAre;

const std::string kAudio = R"(, { "name": "Audio", "components": [ { "$type": "TheAudio" } ] })";
// Without it the pointer reaches no button.
const std::string kEventSystem =
    R"(, { "name": "EventSystem", "components": [ { "$type": "EventSystem" } ] })";

// The box's fields: its labels, icon and animator, each left out when the test asks so.
struct BoxParts {
    // Set to false, this drops just the box_title reference. The Heading object is built either
    // way, so Heading() can still read its text, which then stays empty.
    bool heading = true;
    bool title = true;
    // Adds kJournal as a second child of /UI, which gives the scene a QuestPanel for the box's
    // click to find.
    bool journal = false;
};

// A journal beside the box, listing its quests one line each.
const std::string kJournal = R"(, { "name": "Journal", "components": [
      { "$type": "RectTransform", "anchored_position": [0, -200], "size_delta": [600, 300] },
      { "$type": "CanvasGroup" },
      { "$type": "QuestPanel", "grid": { "ref": "/UI/Journal/Grid" }, "line_template": { "ref": "/UI/Journal/Grid/Line" } } ],
    "children": [ { "name": "Grid", "components": [ { "$type": "RectTransform", "size_delta": [600, 300] },
        { "$type": "GridLayoutGroup", "cell_size": [280, 40] } ],
      "children": [ { "name": "Line", "components": [ { "$type": "RectTransform" },
          { "$type": "QuestPanelLine", "quest_title": { "ref": "/UI/Journal/Grid/Line/Title" } } ],
        "children": [ { "name": "Title", "components": [ { "$type": "RectTransform" }, { "$type": "Text" } ] } ] } ] } ] })";

// Builds the /UI root with the box as a further entry in the object list, hence the leading comma.
// The paths in the references must match the object names below. The Animator sits on the Icon and
// the box gets no reference to it, so the box has to find it by itself.
std::string BoxJson(const BoxParts& parts = {}) {
    // The icon reference comes first and carries no comma, as the text it is spliced into ends
    // with one. The optional references after it bring their own.
    std::string refs = R"("quest_icon": { "ref": "/UI/Box/Icon" })";
    if (parts.heading) refs += R"(, "box_title": { "ref": "/UI/Box/Heading" })";
    if (parts.title) refs += R"(, "quest_title": { "ref": "/UI/Box/Title" })";
    return R"(, { "name": "UI", "components": [ { "$type": "RectTransform" },
        { "$type": "Canvas", "reference_resolution": [1280, 720] }, { "$type": "TheUI" } ],
      "children": [ { "name": "Box", "components": [ { "$type": "RectTransform", "anchored_position": [0, 200],
          "size_delta": [400, 100] }, { "$type": "CanvasGroup" }, { "$type": "Image" },
          { "$type": "Button", "onClick": [ { "target": { "ref": "/UI/Box" }, "component": "QuestBox", "method": "OnClick" } ] },
          { "$type": "QuestBox", )" +
           refs + R"( } ],
        "children": [
          { "name": "Heading", "components": [ { "$type": "RectTransform" }, { "$type": "Text" } ] },
          { "name": "Title", "components": [ { "$type": "RectTransform" }, { "$type": "Text" } ] },
          { "name": "Icon", "components": [ { "$type": "RectTransform" }, { "$type": "Image" },
            { "$type": "Animator", "controller": { "asset": "PortraitTests/portrait" } } ] } ] })" +
           (parts.journal ? kJournal : "") + " ] }";
}

// Owns the quests, the clip and the audio device that the scene works with, and records what the
// box announces: sounds holds each channel request, shown holds each heading and title.
class QuestBoxTest : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        run->frame_duration = 1.0f / 64;
        engine::Audio::SetDevice(&device);
        engine::Pcm pcm;
        pcm.channels = 1;
        pcm.frequency = 1000;
        // 500 samples at 1000 Hz last 0.5 s, which is 32 frames of 1/64 s.
        pcm.samples.assign(500, 0.5f);  // half a second: still playing when the next change comes
        chime.SetPcm(pcm);
        errand.quest_id = "errand";
        errand.title = "An errand";
        errand.icon = &sprite;
        plain.quest_id = "plain";
        plain.title = "No picture";
    }
    void TearDown() override {
        // The device is a member of this fixture, so the global audio pointer must let go of it
        // before the fixture is destroyed.
        engine::Audio::SetDevice(nullptr);
        FlowTest::TearDown();
    }
    void LoadBox(const BoxParts& parts = {}, bool with_manager = true) {
        // An empty object takes the manager's place so that the pieces after it, which all begin
        // with a comma, still form a valid list.
        Load((with_manager ? kManager : std::string(R"({ "name": "Empty" })")) + kAudio + kEventSystem +
             BoxJson(parts));
        box = Find<QuestBox>("/UI/Box");
        ASSERT_NE(box, nullptr);
        // The clip exists in the test and not in the content, so it can be set only after the
        // scene has built the box.
        box->show_audio = &chime;
        QuestData::Load(&errand);
        QuestData::Load(&plain);
        if (TheAudio* a = TheAudio::Get())
            a->onSoundStart.AddObserver(
                *a, [this](const std::string& channel, engine::AudioClip* clip, float vol) {
                    // to_string writes six decimals, so a request at volume 0.8 on the quest
                    // channel is recorded as "quest chime 0.800000". A question mark in place of
                    // chime would mean another clip.
                    sounds.push_back(channel + (clip == &chime ? " chime " : " ? ") + std::to_string(vol));
                });
        box->onBoxShown.AddObserver(*box, [this](QuestBox*, QuestData* q, const std::string& heading) {
            shown.push_back(heading + " / " + q->GetTitle());
        });
        // The first update switches the still hidden box off. It also moves the clock to 1/64 s,
        // which is why the trace test below starts at t=0.016.
        run->Step();
    }
    std::string Heading() const { return Find<engine::Text>("/UI/Box/Heading")->text(); }
    std::string Title() const { return Find<engine::Text>("/UI/Box/Title")->text(); }
    bool On() const { return box->object().active_self(); }
    // Gives the point a click has to hit, from the rectangle as last laid out. A box at x 440 with
    // a width of 400 gives 640.
    engine::Vector2 Centre(const std::string& path) const {
        const engine::Rect& r = Find<engine::RectTransform>(path)->screen_rect();
        return {r.x + r.width / 2, r.y + r.height / 2};
    }
    bool IconOn() const { return Object("/UI/Box/Icon")->active_self(); }
    // Counts starts over the whole test, not the sounds still playing. The comparison yields 0 or
    // 1, so calls for other clips add nothing.
    int Starts() const {
        int n = 0;
        for (const auto& c : device.calls())
            n += c.kind == engine::SilentAudioDevice::Kind::Start && c.clip == &chime;
        return n;
    }

    engine::SilentAudioDevice device;
    engine::AudioClip chime;
    engine::Sprite sprite;
    QuestData errand, plain;
    // Belongs to the loaded scene. A further LoadBox replaces that scene, and this pointer with
    // it.
    QuestBox* box = nullptr;
    std::vector<std::string> sounds;
    std::vector<std::string> shown;
};

TEST_F(QuestBoxTest, StartedAndCompletedInOneFrameShowsTheCompletionAndSoundsTwice) {
    LoadBox();
    EXPECT_FALSE(On());  // created hidden, off at its first update
    // No frame runs between the two calls, so the box gets both changes before its next update and
    // the later one has to win.
    manager->StartQuest(&errand);
    manager->CompleteQuest(&errand);
    EXPECT_EQ(Heading(), "Quest Completed!");
    EXPECT_EQ(Title(), "An errand");
    EXPECT_TRUE(box->IsVisible());
    EXPECT_TRUE(On());
    // Both asked for the "quest" channel at 0.8; the second was not dropped for the first.
    EXPECT_THAT(sounds, ElementsAre("quest chime 0.800000", "quest chime 0.800000"));
    EXPECT_THAT(shown, ElementsAre("New Quest / An errand", "Quest Completed! / An errand"));
    run->Step();
    // Two requests were made, yet one clip is left playing: both went to the same channel, and the
    // second start took the place of the first.
    EXPECT_EQ(device.playing(), 1u);

    manager->FailQuest(&errand);  // completed: no longer active, so nothing fails
    manager->StartQuest(&plain);
    manager->FailQuest(&plain);
    EXPECT_EQ(Heading(), "Quest Failed!");
    EXPECT_EQ(Title(), "No picture");
}

TEST_F(QuestBoxTest, StaysFourSecondsCountedOnlyWhileVisibleThenFadesOff) {
    LoadBox();
    run->StepFrames(100);  // hidden frames count nothing
    EXPECT_EQ(box->timer, 0);
    manager->StartQuest(&errand);
    // The fade gains 2 per second, so 32 frames of 1/64 s bring the opacity from 0 to 1.
    run->StepFrames(32);
    EXPECT_EQ(box->GetAlpha(), 1);  // the fade-in takes the first half second
    // 32 + 224 = 256 frames make 4.0 s, fade-in included. The box hides when its timer is past
    // four seconds, not when it reaches them.
    run->StepFrames(224);
    EXPECT_TRUE(box->IsVisible());  // 256 frames: exactly four seconds, not more
    run->StepFrames(2);
    EXPECT_FALSE(box->IsVisible());
    const float timer = box->timer;
    // More than the 32 frames a full fade-out needs. The timer must not move meanwhile, because
    // the box already counts as not visible while it fades.
    run->StepFrames(40);
    EXPECT_FALSE(On());  // faded out and switched off
    EXPECT_EQ(box->timer, timer);
}

TEST_F(QuestBoxTest, AChangeWhileFadingOutFadesInFromThereAndRestartsTheFourSeconds) {
    LoadBox();
    manager->StartQuest(&errand);
    // Two frames past the 256 of the full stay, so the box is on its way out but still drawn.
    run->StepFrames(258);
    ASSERT_FALSE(box->IsVisible());
    // Eight frames take off 8/32 = 0.25, which leaves the opacity between the two bounds checked
    // below.
    run->StepFrames(8);
    const float fading = box->GetAlpha();
    ASSERT_GT(fading, 0.5f);
    ASSERT_LT(fading, 1.0f);
    run->StepFrames(4);  // the chime of the start has played out by now; the next one cuts nothing
    // Moves the animator out of its default state. Without this, finding it in Idle after the next
    // change would not prove that the animation was restarted.
    box->animator->SetTrigger("Talk");
    run->Step();
    ASSERT_EQ(box->animator->state_name(), "Talk");

    manager->CompleteQuest(&errand);
    EXPECT_TRUE(box->IsVisible());
    EXPECT_EQ(box->timer, 0);
    EXPECT_EQ(box->animator->state_name(), "Idle");  // the entry animation starts again
    EXPECT_EQ(box->animator->state_time(), 0);
    // Read after the change and before any step. A show that jumped to 0 or 1 would fail the
    // comparison after the next frame.
    const float from = box->GetAlpha();
    EXPECT_LT(from, fading);
    run->Step();
    EXPECT_FLOAT_EQ(box->GetAlpha(), from + 2.0f / 64);  // rising from where the fade-out was
    EXPECT_EQ(Heading(), "Quest Completed!");
    EXPECT_EQ(Starts(), 2);
    // With the step above this makes 256 frames since the completion, so the box gets a full four
    // seconds again and not the rest of the first stay.
    run->StepFrames(255);
    EXPECT_TRUE(box->IsVisible());
    run->StepFrames(2);
    EXPECT_FALSE(box->IsVisible());
}

TEST_F(QuestBoxTest, ACancelShowsNothing) {
    LoadBox();
    manager->StartQuest(&errand);
    // The stay of just over 256 frames and the 32 of the fade-out fit into 300, so the box is off
    // before the cancel.
    run->StepFrames(300);
    ASSERT_FALSE(On());
    // Drops the sound of the start, so that anything recorded from here on would come from the
    // cancel.
    sounds.clear();
    manager->CancelQuest(&errand);
    run->StepFrames(2);
    EXPECT_FALSE(On());
    EXPECT_FALSE(box->IsVisible());
    EXPECT_TRUE(sounds.empty());
    // The label still holds the text of the last change that was shown, which proves that the
    // cancel did not write to it.
    EXPECT_EQ(Heading(), "New Quest");
}

TEST_F(QuestBoxTest, TheIconFollowsTheQuest) {
    LoadBox();
    manager->StartQuest(&errand);
    EXPECT_TRUE(IconOn());
    EXPECT_EQ(Find<engine::Image>("/UI/Box/Icon")->sprite, &sprite);
    // A quest without an icon must also clear the sprite, or the picture of the previous quest
    // would stay in the image.
    manager->StartQuest(&plain);
    EXPECT_FALSE(IconOn());
    EXPECT_EQ(Find<engine::Image>("/UI/Box/Icon")->sprite, nullptr);
    manager->CompleteQuest(&errand);
    EXPECT_TRUE(IconOn());
}

TEST_F(QuestBoxTest, AMissingLabelIsSkippedAndTheRestStillShows) {
    for (const BoxParts parts : {BoxParts{false, true}, BoxParts{true, false}}) {
        SCOPED_TRACE(parts.heading ? "no title" : "no heading");
        sounds.clear();
        LoadBox(parts);
        manager->StartQuest(&plain);
        EXPECT_TRUE(box->IsVisible());
        // A label the box has no reference to keeps the empty text it was built with, while the
        // other label is filled as usual.
        EXPECT_EQ(Heading(), parts.heading ? "New Quest" : "");
        EXPECT_EQ(Title(), parts.title ? "No picture" : "");
        EXPECT_EQ(sounds.size(), 1u);
        // The same quest object is started again in the next pass, so it must not stay active.
        manager->CancelQuest(&plain);
    }
}

TEST_F(QuestBoxTest, AClickOnTheBoxOpensTheJournalOnTheActiveQuests) {
    LoadBox({.journal = true});
    QuestPanel* journal = Find<QuestPanel>("/UI/Journal");
    ASSERT_NE(journal, nullptr);
    manager->StartQuest(&errand);
    manager->StartQuest(&plain);
    // Leaves one active and one completed quest, so the list after the click tells the active
    // filter from both the completed one and none at all.
    manager->CompleteQuest(&plain);
    journal->Filter(QuestFilter::Completed);  // left on another filter: the click resets it
    run->StepFrames(40);
    ASSERT_FALSE(journal->IsVisible());

    run->Click(0, {5, 5});  // beside the box
    run->Step();
    EXPECT_FALSE(journal->IsVisible());
    run->Click(0, Centre("/UI/Box"));
    run->Step();
    EXPECT_TRUE(journal->IsVisible());
    EXPECT_EQ(journal->GetFilter(), QuestFilter::Active);
    EXPECT_THAT(journal->ShownQuests(), ElementsAre(&errand));
    EXPECT_TRUE(box->IsVisible());  // the box waits for its own time
    // About 42 frames have passed since the last change, 0.66 s, so the box is still far from its
    // four seconds.
    EXPECT_LT(box->timer, 1.0f);
}

// The button's callback runs here with no QuestPanel in the scene, so OnClick has to cope with an
// empty QuestPanel::Get().
TEST_F(QuestBoxTest, AClickWithoutAJournalDoesNothing) {
    LoadBox();
    manager->StartQuest(&errand);
    run->StepFrames(4);
    run->Click(0, Centre("/UI/Box"));
    run->Step();
    EXPECT_TRUE(box->IsVisible());
    EXPECT_EQ(QuestPanel::Get(), nullptr);
}

TEST_F(QuestBoxTest, TheTraceTellsTheHeadingAndTitleBeforeTheShow) {
    LoadBox();
    // Attached after the first step, so the trace starts with the box already switched off.
    AttachPanelTrace(trace, *run->scene());
    plain.title = R"(The "quoted" one)";
    Take();
    manager->StartQuest(&plain);
    manager->CancelQuest(&plain);
    // The start falls at 1/64 s and the timer passes four seconds 257 frames later. That is frame
    // 258, and 258/64 = 4.031, the time of the hide line.
    run->StepFrames(300);
    EXPECT_THAT(Take(), ElementsAre("t=0.016 onQuestStart plain",
                                    R"(t=0.016 questBox /UI/Box "New Quest" "The \"quoted\" one")",
                                    "t=0.016 panelShow /UI/Box", "t=0.016 onQuestCancel plain",
                                    "t=4.031 panelHide /UI/Box"));
}

TEST_F(QuestBoxTest, WithoutAManagerNothingIsSubscribedAndTheBoxStaysOff) {
    LoadBox({}, false);
    EXPECT_EQ(manager, nullptr);
    EXPECT_EQ(QuestBox::Get(), box);
    EXPECT_FALSE(On());
    // The scene gives the box no animator reference, so it must have found the one on its Icon
    // child.
    EXPECT_EQ(box->animator.get(), Find<engine::Animator>("/UI/Box/Icon"));
}

// The shipped box: the UI template in the journal demo scene, which starts six errands at once (one
// completed, one failed), clicked through an input script.
class ShippedQuestBoxTest : public ShippedUiTest {
protected:
    // A failed assertion here leaves Play alone and not the calling test, which then goes on
    // without the scene.
    void Play(const std::string& script) {
        auto parsed = engine::InputScript::Parse(script, "box.input");
        ASSERT_TRUE(parsed) << parsed.message();
        run->SetScript(std::move(parsed).value());
        ASSERT_TRUE(run->LoadScene("JournalDemo"));
    }
};

TEST_F(ShippedQuestBoxTest, AClickOnTheBoxOpensTheJournalOnTheActiveErrands) {
    Play("at 1.0 click /UI/QuestBox\n");
    // Stops 0.1 s short of the scripted click. The 0.2 s run further down carries the clock past
    // it.
    run->RunFor(0.9);
    QuestBox* box = QuestBox::Get();
    QuestPanel* journal = QuestPanel::Get();
    ASSERT_NE(box, nullptr);
    ASSERT_NE(journal, nullptr);
    EXPECT_TRUE(box->IsVisible());
    EXPECT_EQ(box->box_title->text(), "Quest Failed!");  // the last of the scene's changes
    EXPECT_EQ(box->quest_title->text(), "Ring the fog bell");
    EXPECT_FALSE(journal->IsVisible());
    run->RunFor(0.2);
    ASSERT_TRUE(journal->IsVisible());
    // Of the six errands one is completed and one failed, so four titles are left under this
    // filter.
    EXPECT_EQ(journal->GetFilter(), QuestFilter::Active);
    std::vector<std::string> titles;
    for (const QuestData* q : journal->ShownQuests())
        titles.push_back(q->GetTitle());
    EXPECT_THAT(titles, ElementsAre("Light the lamp", "Find the spare wick", "Bring oil from the village",
                                    "Answer Ada's letter"));
    EXPECT_TRUE(box->IsVisible());
}

TEST_F(ShippedQuestBoxTest, FitsLargeAndSmallScreensClearOfTheDialogueAndTheJournalButton) {
    for (const auto& [w, h] : {std::pair{1280, 720}, std::pair{640, 360}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        engine::Input::SetScreenSize(w, h);
        Play("");
        // Long enough for the fade-in to finish and well inside the four seconds the box stays.
        run->RunFor(0.5);
        QuestBox* box = QuestBox::Get();
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(box->IsVisible());
        // Shown at once, so that the panel is on screen and laid out by the next step when the
        // rectangles are compared.
        Find<DialoguePanel>("/UI/Dialogue")->Show(true);
        run->Step();
        const engine::Rect screen{0, 0, static_cast<float>(w), static_cast<float>(h)};
        const engine::Rect& r = RectOf("/UI/QuestBox");
        EXPECT_TRUE(Inside(r, screen));
        EXPECT_TRUE(Apart(r, RectOf("/UI/Dialogue")));
        EXPECT_TRUE(Apart(r, RectOf("/UI/JournalButton")));
        for (const engine::Text* label : {box->box_title.get(), box->quest_title.get()}) {
            SCOPED_TRACE(label->text());
            const engine::Rect& lr = label->GetComponent<engine::RectTransform>()->screen_rect();
            const engine::TextBounds b = label->layout().Bounds();
            EXPECT_TRUE(Inside(lr, r));
            EXPECT_LE(b.width, lr.width);
            EXPECT_LE(b.height, lr.height);
            // The smaller screen is half as wide, so the limit is halved with it, from 21 to 10.5
            // pixels.
            EXPECT_GE(label->laid_pixel_size(), w == 640 ? 10.5f : 21.0f);  // not too small to read
        }
    }
}

}  // namespace
}  // namespace Yarnwick::testing
