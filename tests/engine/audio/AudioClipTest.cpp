// A program of the engine alone (no story package) reads the engine's own asset and value types.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioTypes.h"
#include "engine/content/ContentFiles.h"
#include "engine/content/Resources.h"
#include "engine/math/Bounds.h"
#include "engine/scene/Reflect.h"
#include "engine/scene/Runtime.h"
#include "tests/engine/audio/SoundWriters.h"
#include "tests/support/ReadFile.h"
#include "tests/support/TempFolder.h"

namespace engine {
namespace {

// The scene test registers this type by hand. Its two fields cover the two ways a scene can fill a
// field: clip by naming an asset, area by values written in place. clip starts as null, so a
// reference that was not resolved shows up as null in the test.
struct Jukebox : Component {
    AudioClip* clip = nullptr;
    Bounds area;
};

// Writes a small content folder for each test: a build list with one scene, that scene, and one
// clip description. gtest makes a new fixture per test, so files added by one test are not there
// for the next.
class EngineOnlyContent : public ::testing::Test {
protected:
    EngineOnlyContent() {
        std::filesystem::create_directories(root_ / "Scenes");
        std::filesystem::create_directories(root_ / "Resources" / "Sounds");
        std::ofstream(root_ / "build.json") << R"({"scenes": ["Hall"]})";
        // Sounds/coin.wav itself is not written here. Tests can therefore load this clip as an
        // asset, but asking it for its sound is refused.
        std::ofstream(root_ / "Resources" / "Sounds" / "coin.json")
            << R"({"$type": "AudioClip", "file": "Sounds/coin.wav"})";
        // The scene names the clip by its path below Resources without the .json ending, the same
        // name LoadAsset takes.
        std::ofstream(root_ / "Scenes" / "Hall.json") << R"({"objects": [{"name": "Box", "components": [
            {"$type": "Jukebox", "clip": {"asset": "Sounds/coin"},
             "area": {"center": [1, 2, 3], "extents": [4, 5, 6]}}]}]})";
    }
    // temp_ has to stay above root_: members are initialised in the order they are declared, and
    // root_ is read from temp_. Swapped, root_ would be taken from an object not yet constructed.
    yw_test::TempFolder temp_{"yw-audio"};
    const std::filesystem::path root_ = temp_.path();
};

TEST_F(EngineOnlyContent, AFrameLoopWithTheAudioTypesLoadsAnAudioClip) {
    Runtime runtime;
    RegisterAudioTypes();
    Resources::SetRoot(root_ / "Resources");
    auto clip = Resources::LoadAsset("Sounds/coin");
    ASSERT_TRUE(clip) << clip.message();
    // LoadAsset gives a general asset pointer, so the cast is also the check that "$type":
    // "AudioClip" produced that class.
    auto* audio = dynamic_cast<AudioClip*>(*clip);
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->file, "Sounds/coin.wav");
}

TEST_F(EngineOnlyContent, ScenesReferToAudioClipsAndAuthorBounds) {
    // The names given here are the keys used in Hall.json, and they must be registered before the
    // scene is loaded.
    RegisterComponent<Jukebox>("Jukebox").Field("clip", &Jukebox::clip).Field("area", &Jukebox::area);
    auto lib = ContentLibrary::Open(root_);
    ASSERT_TRUE(lib) << lib.message();
    auto scene = (*lib)->Load("Hall");
    ASSERT_TRUE(scene) << scene.message();
    const auto* box = (*scene)->Find("Box")->GetComponent<Jukebox>();
    ASSERT_NE(box->clip, nullptr);
    EXPECT_EQ(box->clip->file, "Sounds/coin.wav");
    // One number from the middle of center and one from the end of extents are checked, so swapped
    // vectors or shifted components would fail: y of [1, 2, 3] is 2 and z of [4, 5, 6] is 6.
    EXPECT_EQ(box->area.center.y, 2);
    EXPECT_EQ(box->area.extents.z, 6);
}

// The sound file is read when the clip is first asked for its sound, so a clip whose file is missing
// or lying loads (a scene naming it still loads) and is refused then, with the file and the byte.
TEST_F(EngineOnlyContent, AClipDecodesItsFileWhenFirstAskedAndKeepsTheRefusal) {
    Runtime runtime;
    RegisterAudioTypes();
    Resources::SetRoot(root_ / "Resources");
    audio_test::WriteFile(root_ / "Resources" / "Sounds" / "blip.wav", audio_test::Wav(16, 2, 32000, 8000));
    auto lying = audio_test::Wav(16, 2, 32000, 8000);
    // Bytes 32 and 33 of a file made by Wav() hold the block align. The rest of the header stays
    // true, so the refusal must come from this field.
    lying[32] = lying[33] = 0;
    audio_test::WriteFile(root_ / "Resources" / "Sounds" / "bad.wav", lying);
    std::ofstream(root_ / "Resources" / "Sounds" / "blip.json")
        << R"({"$type": "AudioClip", "file": "Sounds/blip.wav"})";
    std::ofstream(root_ / "Resources" / "Sounds" / "bad.json")
        << R"({"$type": "AudioClip", "file": "Sounds/bad.wav"})";

    auto blip = Resources::LoadAsset("Sounds/blip");
    ASSERT_TRUE(blip) << blip.message();
    const auto* clip = dynamic_cast<AudioClip*>(*blip);
    ASSERT_TRUE(clip->Load()) << clip->Load().message();
    EXPECT_EQ(clip->channels(), 2);
    EXPECT_EQ(clip->frequency(), 32000);
    // samples() counts per channel: the file holds 16000 values, but two channels make 8000
    // frames, and 8000 / 32000 gives the length of 0.25 s below.
    EXPECT_EQ(clip->samples(), 8000u);
    EXPECT_FLOAT_EQ(clip->length(), 0.25f);

    // One file is damaged and the other is absent. In both cases the asset loads, Load() fails,
    // and the clip then answers with no samples and length 0.
    for (const char* path : {"Sounds/bad", "Sounds/coin"}) {
        auto asset = Resources::LoadAsset(path);
        ASSERT_TRUE(asset) << asset.message();
        const auto* refused = dynamic_cast<AudioClip*>(*asset);
        EXPECT_FALSE(refused->Load());
        EXPECT_EQ(refused->pcm(), nullptr);
        EXPECT_EQ(refused->length(), 0.0f);
    }
    // Load() has already failed for these paths in the loop above. Asking again must still give
    // the full message, not a bare failure.
    auto bad_asset = Resources::LoadAsset("Sounds/bad");
    const auto* bad = dynamic_cast<AudioClip*>(*bad_asset);
    EXPECT_EQ(bad->Load().message(),
              (root_ / "Resources" / "Sounds" / "bad.wav").string() + ": byte 32: block align 0");
    auto coin_asset = Resources::LoadAsset("Sounds/coin");
    const auto* coin = dynamic_cast<AudioClip*>(*coin_asset);
    // A missing file is blamed on the JSON field that names it, while a damaged one is blamed on
    // the sound file and its byte. The two expected messages therefore start with different paths.
    EXPECT_EQ(coin->Load().message(), (root_ / "Resources" / "Sounds" / "coin.json").string() +
                                          ": /file: no such sound file \"Sounds/coin.wav\"");
}

// A clip plays only files of the resource folder: a path that climbs out, or a link that leads out,
// is refused before anything is read.
TEST_F(EngineOnlyContent, AClipsFileStaysInsideTheResourceFolder) {
    Runtime runtime;
    RegisterAudioTypes();
    Resources::SetRoot(root_ / "Resources");
    // This is a well-formed WAV file placed beside Resources, so a refusal of the climbing path or
    // of the link can only be about where the file lies.
    audio_test::WriteFile(root_ / "outside.wav", audio_test::Wav(16, 1, 8000, 80));
    std::filesystem::create_symlink(root_ / "outside.wav", root_ / "Resources" / "Sounds" / "link.wav");
    // The first two paths are refused as written, so their messages name the JSON file and its
    // field. The link has an acceptable path and is refused for where it leads, so its message
    // names the link.
    const struct {
        const char* name;
        const char* file;
        std::string message;
    } cases[] = {
        {"up", "../outside.wav",
         (root_ / "Resources" / "Sounds" / "up.json").string() +
             ": /file: \"../outside.wav\" is not a path inside the resource folder"},
        {"absolute", "/etc/passwd",
         (root_ / "Resources" / "Sounds" / "absolute.json").string() +
             ": /file: \"/etc/passwd\" is not a path inside the resource folder"},
        {"link", "Sounds/link.wav",
         (root_ / "Resources" / "Sounds" / "link.wav").string() + ": leads outside " +
             (root_ / "Resources").string()},
    };
    // The description is written just before it is loaded, under a different name for each case,
    // so no case can meet a clip loaded for another.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(root_ / "Resources" / "Sounds" / (std::string(c.name) + ".json"))
            << R"({"$type": "AudioClip", "file": ")" << c.file << R"("})";
        auto asset = Resources::LoadAsset(std::string("Sounds/") + c.name);
        ASSERT_TRUE(asset) << asset.message();
        EXPECT_EQ(dynamic_cast<AudioClip*>(*asset)->Load().message(), c.message);
    }
}

// The game's own sounds are what scripts/make-sounds writes, and they decode as clips.
TEST(ShippedSounds, AreTheScriptsOutputAndDecode) {
    // The script writes into a folder of its own, which leaves the shipped files untouched for the
    // comparison.
    yw_test::TempFolder temp("yw-sounds");
    const std::filesystem::path shipped = std::filesystem::path(YW_CONTENT_DIR) / "Resources" / "Sounds";
    // Only standard output is dropped. Errors of the script still reach the test log, and the
    // command needs python3 on the path.
    const std::string command = "python3 " + std::string(YW_SOURCE_DIR) + "/scripts/make-sounds " +
                                temp.path().string() + " >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    Runtime runtime;
    RegisterAudioTypes();
    Resources::UnloadAllForTests();  // other tests of this program load clips of the same paths
    Resources::SetRoot(std::filesystem::path(YW_CONTENT_DIR) / "Resources");
    const struct {
        const char* name;
        float seconds;
    } sounds[] = {{"blip", 0.08f}, {"chime", 0.72f}, {"questbox", 0.3f}, {"loop", 10.0f}};
    for (const auto& s : sounds) {
        SCOPED_TRACE(s.name);
        const std::string file = std::string(s.name) + ".wav";
        // The comparison is byte for byte, so editing a shipped sound by hand, or changing the
        // script without running it again, fails here.
        EXPECT_EQ(yw_test::ReadFile(temp.path() / file), yw_test::ReadFile(shipped / file));
        auto asset = Resources::LoadAsset(std::string("Sounds/") + s.name);
        ASSERT_TRUE(asset) << asset.message();
        const auto* clip = dynamic_cast<AudioClip*>(*asset);
        ASSERT_TRUE(clip->Load()) << clip->Load().message();
        EXPECT_EQ(clip->channels(), 1);
        EXPECT_EQ(clip->frequency(), 22050);
        // The tolerance is one sample frame. The listed lengths are whole numbers of frames at
        // 22050 Hz, for example 0.08 s is 1764 frames.
        EXPECT_NEAR(clip->length(), s.seconds, 1.0f / 22050);
    }
}

}  // namespace
}  // namespace engine
