// The loader registers the definitions of a content folder written for the test, and the automatic
// quests found there then run from real region contacts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/content/Resources.h"
#include "narrative/definitions/QuestAutoData.h"
#include "narrative/definitions/TheLoader.h"
#include "narrative/world/Region.h"
#include "tests/narrative/support/FlowFixture.h"

namespace Yarnwick::testing {
namespace {

using ::testing::ElementsAre;

// Each test writes its own JSON definitions, then loads a scene whose loader registers them in the
// static lists of ActorData and QuestData, which the checks read directly.
class LoaderTest : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        content_ = root_.path() / "Resources";
        // Set after the base set-up, so this folder is the content root in force when a test calls
        // Load.
        engine::Resources::SetRoot(content_);
    }
    void Write(const std::string& path, const std::string& text) {
        const std::filesystem::path file = content_ / path;
        // An ofstream creates no folders, so "Actors/more/loader_cat.json" needs both of its
        // parents made first.
        std::filesystem::create_directories(file.parent_path());
        // The temporary stream closes at the end of the statement, so the text is on disk before a
        // later Load reads it.
        std::ofstream(file) << text;
    }
    // Returns the first match in the registered list, or null when no quest has that id.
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
