// Definitions and messages that name sprites and sounds: an actor's portrait, a quest's icon and a
// message's sound, read from content files written for the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/content/Resources.h"
#include "engine/render/Sprite.h"
#include "narrative/dialogue/DialogueMessage.h"
#include "tests/narrative/support/FlowFixture.h"
#include "tests/support/PngWriter.h"

namespace Yarnwick::testing {
namespace {

// Gives each test its own content folder with a small set of sprites and a sound. The tests add
// definitions that refer to them by path and then load those.
class AssetFieldsTest : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        content_ = root_.path() / "Resources";
        engine::Resources::SetRoot(content_);
        // Assets are kept by path: those of the same paths from other tests' folders must go.
        engine::Resources::UnloadAllForTests();
        // The image holds two 16 by 16 sprites side by side: the keeper's starts at x = 0 and the
        // lamp's at x = 16. The different x lets a test tell which sprite a field received.
        Write("Art/faces.png", yw_test::PngFile(32, 16, 6, 8));
        Write("Art/keeper.json", R"({ "$type": "Sprite", "texture": { "asset": "Art/faces.png" },
                                      "rect": { "x": 0, "y": 0, "width": 16, "height": 16 } })");
        Write("Art/lamp.json", R"({ "$type": "Sprite", "texture": { "asset": "Art/faces.png" },
                                    "rect": { "x": 16, "y": 0, "width": 16, "height": 16 } })");
        // No hello.wav is written. The clip asset is expected to load without it and to keep just
        // the file name.
        Write("Sounds/hello.json", R"({ "$type": "AudioClip", "file": "hello.wav" })");
    }
    void Write(const std::string& path, const std::string& text) {
        const std::filesystem::path file = content_ / path;
        // An ofstream does not create folders, so the parent path has to exist first.
        std::filesystem::create_directories(file.parent_path());
        // Binary mode keeps the PNG bytes unchanged on platforms that translate line ends. The
        // temporary stream closes at the end of the statement, so the file is complete before
        // anything loads it.
        std::ofstream(file, std::ios::binary) << text;
    }

    std::filesystem::path content_;
};

TEST_F(AssetFieldsTest, PortraitIconAndSoundAreReadFromContent) {
    Write("Actors/keeper.json",
          R"({ "$type": "ActorData", "actor_id": "keeper", "portrait": { "asset": "Art/keeper" } })");
    Write("Quests/lamp.json",
          R"({ "$type": "QuestData", "quest_id": "lamp", "icon": { "asset": "Art/lamp" } })");
    auto* keeper = engine::Resources::Load<ActorData>("Actors/keeper");
    // Load gives only a pointer, so on failure the asset is requested again through LoadAsset to
    // print the reason.
    ASSERT_NE(keeper, nullptr) << engine::Resources::LoadAsset("Actors/keeper").message();
    auto* lamp = engine::Resources::Load<QuestData>("Quests/lamp");
    ASSERT_NE(lamp, nullptr) << engine::Resources::LoadAsset("Quests/lamp").message();
    // Compares pointers: the field and a direct load of the same path must give the same sprite
    // object.
    EXPECT_EQ(keeper->portrait, engine::Resources::Load<engine::Sprite>("Art/keeper"));
    // The comparison above would also pass with two nulls, so this check is needed before rect is
    // read.
    ASSERT_NE(keeper->portrait, nullptr);
    EXPECT_EQ(keeper->portrait->rect.x, 0);
    EXPECT_EQ(lamp->icon, engine::Resources::Load<engine::Sprite>("Art/lamp"));
    ASSERT_NE(lamp->icon, nullptr);
    EXPECT_EQ(lamp->icon->rect.x, 16);

    Load(R"({ "name": "Line", "components": [ { "$type": "DialogueMessage", "text": "Hello",
                "audio_clip": { "asset": "Sounds/hello" } } ] })");
    auto* msg = Find<DialogueMessage>("/Line");
    ASSERT_NE(msg, nullptr);
    ASSERT_NE(msg->audio_clip, nullptr);
    EXPECT_EQ(msg->audio_clip->file, "hello.wav");
}

// Unset fields read as none; an asset of the wrong type is refused with the field named.
TEST_F(AssetFieldsTest, UnsetFieldsAreNoneAndWrongTypesAreRefused) {
    Write("Actors/plain.json", R"({ "$type": "ActorData", "actor_id": "plain" })");
    auto* plain = engine::Resources::Load<ActorData>("Actors/plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->portrait, nullptr);

    // Sounds/hello exists and loads, so the refusal comes from its type and not from a missing
    // file.
    Write("Actors/wrong.json", R"({ "$type": "ActorData", "portrait": { "asset": "Sounds/hello" } })");
    auto wrong = engine::Resources::LoadAsset("Actors/wrong");
    ASSERT_FALSE(wrong);
    EXPECT_NE(wrong.message().find("/portrait"), std::string::npos) << wrong.message();

    // Here the path itself leads nowhere, since Art/missing is not written. The message must still
    // name the field.
    Write("Quests/wrong.json", R"({ "$type": "QuestData", "icon": { "asset": "Art/missing" } })");
    auto missing = engine::Resources::LoadAsset("Quests/wrong");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.message().find("/icon"), std::string::npos) << missing.message();

    // Calls the scene loader directly because the test needs the failed result and its message.
    auto scene = engine::LoadSceneText(
        R"({"scene": "T", "objects": [ { "name": "Line", "components": [ { "$type": "DialogueMessage",
              "audio_clip": { "asset": "Art/keeper" } } ] } ]})",
        "test");
    ASSERT_FALSE(scene);
    EXPECT_NE(scene.message().find("audio_clip"), std::string::npos) << scene.message();
}

}  // namespace
}  // namespace Yarnwick::testing
