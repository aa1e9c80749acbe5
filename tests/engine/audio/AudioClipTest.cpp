// A program of the engine alone (no story package) reads the engine's own asset and value types.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/content/ContentFiles.h"
#include "engine/content/Resources.h"
#include "engine/math/Bounds.h"
#include "engine/scene/Reflect.h"
#include "engine/scene/Runtime.h"
#include "tests/support/TempFolder.h"

namespace engine {
namespace {

struct Jukebox : Component {
    AudioClip* clip = nullptr;
    Bounds area;
};

class EngineOnlyContent : public ::testing::Test {
protected:
    EngineOnlyContent() {
        std::filesystem::create_directories(root_ / "Scenes");
        std::filesystem::create_directories(root_ / "Resources" / "Sounds");
        std::ofstream(root_ / "build.json") << R"({"scenes": ["Hall"]})";
        std::ofstream(root_ / "Resources" / "Sounds" / "coin.json")
            << R"({"$type": "AudioClip", "file": "Sounds/coin.wav"})";
        std::ofstream(root_ / "Scenes" / "Hall.json") << R"({"objects": [{"name": "Box", "components": [
            {"$type": "Jukebox", "clip": {"asset": "Sounds/coin"},
             "area": {"center": [1, 2, 3], "extents": [4, 5, 6]}}]}]})";
    }
    yw_test::TempFolder temp_{"yw-audio"};
    const std::filesystem::path root_ = temp_.path();
};

TEST_F(EngineOnlyContent, AFrameLoopAloneLoadsAnAudioClip) {
    Runtime runtime;
    Resources::SetRoot(root_ / "Resources");
    auto clip = Resources::LoadAsset("Sounds/coin");
    ASSERT_TRUE(clip) << clip.message();
    auto* audio = dynamic_cast<AudioClip*>(*clip);
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->file, "Sounds/coin.wav");
}

TEST_F(EngineOnlyContent, ScenesReferToAudioClipsAndAuthorBounds) {
    RegisterComponent<Jukebox>("Jukebox").Field("clip", &Jukebox::clip).Field("area", &Jukebox::area);
    auto lib = ContentLibrary::Open(root_);
    ASSERT_TRUE(lib) << lib.message();
    auto scene = (*lib)->Load("Hall");
    ASSERT_TRUE(scene) << scene.message();
    const auto* box = (*scene)->Find("Box")->GetComponent<Jukebox>();
    ASSERT_NE(box->clip, nullptr);
    EXPECT_EQ(box->clip->file, "Sounds/coin.wav");
    EXPECT_EQ(box->area.center.y, 2);
    EXPECT_EQ(box->area.extents.z, 6);
}

}  // namespace
}  // namespace engine
