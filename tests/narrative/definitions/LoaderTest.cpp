// The loader copies the shared presentation and audio objects into a scene that lacks them, registers
// the definitions of a content folder written for the test, and the automatic quests found there then
// run from real region contacts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/content/Resources.h"
#include "engine/ui/EventSystem.h"
#include "narrative/audio/TheAudio.h"
#include "narrative/definitions/QuestAutoData.h"
#include "narrative/ui/ChatBubbleFX.h"
#include "narrative/ui/TheLoader.h"
#include "narrative/ui/TheUI.h"
#include "narrative/world/Region.h"
#include "tests/narrative/support/FlowFixture.h"

namespace Yarnwick::testing {
namespace {

using ::testing::ElementsAre;

// Components of type T in `scene`, on inactive objects too.
template <class T>
std::size_t CountIn(const engine::Scene& scene) {
    std::vector<T*> all;
    scene.FindAll(all, true);
    return all.size();
}

class LoaderTest : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        content_ = root_.path() / "Resources";
        engine::Resources::SetRoot(content_);
    }
    void Write(const std::string& path, const std::string& text) {
        const std::filesystem::path file = content_ / path;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }
    // Templates for the four copies.
    void WriteTemplates() {
        Write("LoaderKit/UI.json", R"({ "template": { "name": "UI", "components": [
            { "$type": "RectTransform" }, { "$type": "Canvas" }, { "$type": "TheUI" } ] } })");
        Write("LoaderKit/Audio.json",
              R"({ "template": { "name": "AudioManager", "components": [ { "$type": "TheAudio" } ] } })");
        Write("LoaderKit/Events.json",
              R"({ "template": { "name": "EventSystem", "components": [ { "$type": "EventSystem" } ] } })");
        Write("LoaderKit/Bubble.json",
              R"({ "template": { "name": "ChatBubble", "components": [ { "$type": "ChatBubbleFX" } ] } })");
    }
    template <class T>
    std::size_t Count() const {
        return CountIn<T>(*run->scene());
    }
    // Top-level objects of the scene with this name.
    std::size_t Roots(const std::string& name) const {
        std::size_t n = 0;
        for (const auto& r : run->scene()->roots())
            n += r->name() == name;
        return n;
    }
    static QuestData* Quest(const std::string& id) {
        for (QuestData* q : QuestData::quest_list)
            if (q->quest_id == id) return q;
        return nullptr;
    }

    std::filesystem::path content_;
};

// Names no folders, so the loader uses its defaults, which the first test shows to be Actors and
// Quests.
const std::string kLoader = R"({ "name": "Loader", "components": [ { "$type": "TheLoader" } ] })";

const std::string kFullLoader = R"({ "name": "Loader", "components": [ { "$type": "TheLoader",
    "ui_canvas": { "template": "LoaderKit/UI" }, "audio_manager": { "template": "LoaderKit/Audio" },
    "event_system": { "template": "LoaderKit/Events" }, "chat_bubble": { "template": "LoaderKit/Bubble" } } ] })";

TEST_F(LoaderTest, ASceneWithoutThePresentationGetsOneCopyOfEachTemplate) {
    WriteTemplates();
    Load(kFullLoader);
    EXPECT_EQ(Count<TheUI>(), 1u);
    EXPECT_EQ(Count<TheAudio>(), 1u);
    EXPECT_EQ(Count<engine::EventSystem>(), 1u);
    EXPECT_EQ(Roots("ChatBubble"), 1u);
    EXPECT_EQ(Count<ChatBubbleFX>(), 1u);
    // The copies are live scene objects: the UI root and the audio manager answer Get(), and the
    // scene's UI has its event system.
    EXPECT_NE(TheUI::Get(), nullptr);
    EXPECT_NE(TheAudio::Get(), nullptr);
    EXPECT_TRUE(engine::EventSystem::PresentIn(*run->scene()));

    // A second loader in the scene finds the first one's copies.
    Load(kFullLoader + "," + kFullLoader);
    EXPECT_EQ(Count<TheUI>(), 1u);
    EXPECT_EQ(Count<TheAudio>(), 1u);
    EXPECT_EQ(Count<engine::EventSystem>(), 1u);
    EXPECT_EQ(Count<ChatBubbleFX>(), 1u);

    // A loader without templates copies nothing.
    Load(kLoader);
    EXPECT_EQ(run->scene()->roots().size(), 1u);
}

TEST_F(LoaderTest, AnObjectOfTheSceneStandsForItsTemplateWhenItIsSwitchedOn) {
    WriteTemplates();
    struct Case {
        const char* components;  // of an object placed after the loader, not yet awake when it runs
        const char* parent_active;
        std::size_t (*count)(const engine::Scene&);
        std::size_t expected;  // 1: the object stands for the template; 2: the template is copied
    };
    const Case cases[] = {
        {R"({ "$type": "RectTransform" }, { "$type": "Canvas" }, { "$type": "TheUI" })", "true",
         &CountIn<TheUI>, 1},
        {R"({ "$type": "TheAudio" })", "true", &CountIn<TheAudio>, 1},
        {R"({ "$type": "EventSystem" })", "true", &CountIn<engine::EventSystem>, 1},
        // Switched off, on itself or through its parent: the scene would run without it.
        {R"({ "$type": "TheAudio", "enabled": false })", "true", &CountIn<TheAudio>, 2},
        {R"({ "$type": "EventSystem" })", "false", &CountIn<engine::EventSystem>, 2},
        {R"({ "$type": "SpriteRenderer" }, { "$type": "ChatBubbleFX" })", "true", &CountIn<ChatBubbleFX>, 1},
        {R"({ "$type": "ChatBubbleFX", "enabled": false })", "true", &CountIn<ChatBubbleFX>, 2},
        {R"({ "$type": "ChatBubbleFX" })", "false", &CountIn<ChatBubbleFX>, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.components) + " under a parent active " + c.parent_active);
        Load(kFullLoader + R"(, { "name": "Holder", "active": )" + c.parent_active +
             R"(, "children": [ { "name": "Own", "components": [ )" + c.components + " ] } ] }");
        EXPECT_EQ(c.count(*run->scene()), c.expected);
        // The other three are copied all the same, once each.
        EXPECT_EQ(Count<TheUI>() + Count<TheAudio>() + Count<engine::EventSystem>() + Count<ChatBubbleFX>(),
                  3u + c.expected);
    }
}

TEST_F(LoaderTest, RegistersEachDefinitionOfItsFoldersOnce) {
    Write("Actors/loader_hero.json",
          R"({ "$type": "ActorData", "actor_id": "loader_hero", "is_player": true })");
    // A file in a subfolder counts too and is expected after the one directly in Actors.
    Write("Actors/more/loader_cat.json", R"({ "$type": "ActorData", "actor_id": "loader_cat" })");
    Write("Quests/loader_a.json", R"({ "$type": "QuestData", "quest_id": "loader_a" })");
    Write("Quests/loader_b.json",
          R"({ "$type": "QuestAutoData", "quest_id": "loader_b", "region_start": "x" })");
    // Lies outside the default folders, so the first Load leaves it out and finds two quests.
    Write("Lore/loader_c.json", R"({ "$type": "QuestData", "quest_id": "loader_c" })");

    Load(kLoader + "," + kManager);
    ASSERT_EQ(ActorData::actor_list.size(), 2u);
    EXPECT_EQ(ActorData::actor_list[0]->actor_id, "loader_hero");
    EXPECT_EQ(ActorData::actor_list[1]->actor_id, "loader_cat");
    ASSERT_EQ(QuestData::quest_list.size(), 2u);
    EXPECT_NE(Quest("loader_a"), nullptr);
    EXPECT_NE(dynamic_cast<QuestAutoData*>(Quest("loader_b")), nullptr);

    // A loader in the next scene, and one reading another folder, add only what is new.
    Load(kLoader + R"(, { "name": "Lore", "components": [ { "$type": "TheLoader", "actors_folder": "None",
                                                           "quests_folder": "Lore" } ] })");
    // The lists outlive the scene. The second scene's kLoader meets the same files again, yet the
    // count stays at 2.
    EXPECT_EQ(ActorData::actor_list.size(), 2u);
    ASSERT_EQ(QuestData::quest_list.size(), 3u);
    EXPECT_EQ(QuestData::quest_list[2]->quest_id, "loader_c");
}

TEST_F(LoaderTest, AnAutomaticQuestFromContentStartsAndCompletesByWalkingThroughRegions) {
    Write("Actors/walker.json", R"({ "$type": "ActorData", "actor_id": "walker", "is_player": true })");
    Write(
        "Quests/loader_walk.json",
        R"({ "$type": "QuestAutoData", "quest_id": "loader_walk", "region_start": "gate", "region_end": "camp" })");
    Load(kLoader + "," + kManager + R"(,
        { "name": "Wren", "position": [-10, 0, 0], "components": [
            { "$type": "Actor", "data": { "asset": "Actors/walker" } },
            { "$type": "Rigidbody", "is_kinematic": true, "use_gravity": false },
            { "$type": "CapsuleCollider", "radius": 0.4, "height": 1.8 } ] },
        { "name": "Gate", "components": [ { "$type": "BoxCollider", "is_trigger": true, "size": [4, 2, 4] },
                                          { "$type": "Region", "region_id": "gate" } ] },
        { "name": "Camp", "position": [10, 0, 0], "components": [
            { "$type": "BoxCollider", "is_trigger": true, "size": [4, 2, 4] }, { "$type": "Region", "region_id": "camp" } ] })");
    QuestData* quest = Quest("loader_walk");
    ASSERT_NE(quest, nullptr);
    engine::SceneObject* wren = Object("/Wren");
    std::vector<int> status_at;  // the quest's status at x = -10, -2 (gate's edge), 0, 5, 10
    // The gate spans x = -2 to 2 and the camp 8 to 12. At 5 the walker is between them, so the
    // status stays 1, and the camp's centre at 10 completes the quest.
    for (float x : {-10.0f, -2.0f, 0.0f, 5.0f, 10.0f}) {
        wren->transform().SetPosition({x, 0, 0});
        run->StepFrames(2);
        status_at.push_back(quest->GetQuestStatus());
    }
    EXPECT_THAT(status_at, ElementsAre(0, 0, 1, 1, 2));
    EXPECT_TRUE(Region::Get("camp")->IsActivated());
}

}  // namespace
}  // namespace Yarnwick::testing
