// The audio channel manager through the frame loop (frames of 1/64 s), its operations called directly
// as a settings screen would, and the manager's relays reaching it; the silent device shows what the
// players sent.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioDevice.h"
#include "engine/core/Log.h"
#include "engine/scene/Runtime.h"
#include "narrative/audio/TheAudio.h"
#include "tests/narrative/support/FlowFixture.h"

namespace Yarnwick::testing {
namespace {

using engine::AudioSource;
using Kind = engine::SilentAudioDevice::Kind;

// Spliced as text into a scene's object list after the manager object; its name gives the path
// /Audio under which the tests look for the channel objects.
const std::string kAudio = R"({ "name": "Audio", "components": [ { "$type": "TheAudio" } ] })";

// Gives each test a silent device and two clips. A call on TheAudio changes the player at once, so
// its clip, volume and time can be read straight after, while the tests step a frame before they
// read what the device was sent.
class AudioChannels : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        // 1/64 is exact in binary floating point, so playing times add up without rounding and can
        // be compared with values such as 3.0f / 64.
        run->frame_duration = 1.0f / 64;
        engine::Audio::SetDevice(&device);
        // The listener volume is global and outlives a test, so it is put back to 1 here and again
        // in TearDown; RefreshVolume and the first frame both change it.
        engine::AudioListener::SetVolume(1);
        for (auto* clip : {&a, &b})
            clip->SetPcm(Pcm(0.5));  // 32 frames
    }
    void TearDown() override {
        // The global device pointer refers to a member of this fixture, so it has to be cleared
        // before the fixture is destroyed.
        engine::Audio::SetDevice(nullptr);
        engine::AudioListener::SetVolume(1);
        FlowTest::TearDown();
    }
    // Makes mono sound at 1000 samples a second, so 0.5 s gives 500 samples. The tests depend on
    // the length only, not on the sample value.
    static engine::Pcm Pcm(double seconds) {
        engine::Pcm pcm;
        pcm.channels = 1;
        pcm.frequency = 1000;
        pcm.samples.assign(static_cast<std::size_t>(seconds * 1000), 0.5f);
        return pcm;
    }
    // The fields go inside the manager component's braces right after its type, so a non-empty
    // argument must begin with a comma. The closing step runs the first frame, so a test's own
    // calls come after the scene has started.
    void LoadAudio(const std::string& manager_fields = "") {
        Load(R"({ "name": "Narrative", "components": [ { "$type": "NarrativeManager")" + manager_fields +
             " } ] }," + kAudio);
        audio = TheAudio::Get();
        ASSERT_NE(audio, nullptr);
        run->Step();
    }
    // Counts over the device's whole call log, not just the last frame; the comparison adds 0 or 1
    // for each call.
    int Starts(const engine::AudioClip* clip) const {
        int n = 0;
        for (const auto& c : device.calls())
            n += c.kind == Kind::Start && c.clip == clip;
        return n;
    }

    engine::SilentAudioDevice device;
    // Both hold the same samples and are told apart by address alone.
    engine::AudioClip a, b;
    // Not owned: it belongs to the loaded scene, so it must be fetched again after another Load,
    // as LoadAudio does.
    TheAudio* audio = nullptr;
    engine::LogCapture log;
};

TEST_F(AudioChannels, ChannelsAreChildObjectsAndASecondSoundWithPriorityCutsTheFirst) {
    LoadAudio();
    audio->PlaySFX("dialogue", &a, 0.8f, true);
    run->StepFrames(4);
    AudioSource* player = audio->GetChannel("dialogue");
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(&player->object(), Object("/Audio/AudioChannel-dialogue"));
    EXPECT_EQ(player->priority, 128);
    EXPECT_FALSE(player->loop);
    EXPECT_FALSE(player->play_on_awake);
    EXPECT_FLOAT_EQ(player->volume, 0.8f);
    // Four frames give 3/64 because the frame that starts the sound does not advance its time.
    EXPECT_FLOAT_EQ(player->time(), 3.0f / 64);
    EXPECT_TRUE(audio->DoesChannelExist("dialogue"));
    EXPECT_FALSE(audio->DoesMusicChannelExist("dialogue"));

    audio->PlaySFX("dialogue", &b, 0.8f, true);
    EXPECT_EQ(player->clip, &b);
    EXPECT_EQ(player->time(), 0.0f);
    run->Step();
    EXPECT_EQ(Starts(&a), 1);
    EXPECT_EQ(Starts(&b), 1);
    EXPECT_EQ(device.playing(), 1u);  // a was stopped for b
    // The cut reuses the channel's player; no second child object takes its place.
    EXPECT_EQ(audio->GetChannel("dialogue"), player);

    // Nothing happens for an empty name or no clip.
    audio->PlaySFX("", &a, 1, true);
    audio->PlaySFX("quest", nullptr, 1, true);
    audio->PlayMusic("", &a, 1, true);
    audio->StopMusic("");
    EXPECT_FALSE(audio->DoesChannelExist("quest"));
    EXPECT_EQ(audio->CreateChannel("", 128), nullptr);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(AudioChannels, WithoutPriorityAPlayingChannelKeepsItsSoundButTheVolumeIsRecorded) {
    LoadAudio();
    audio->PlaySFX("quest", &a, 0.5f, true);
    run->StepFrames(2);
    audio->PlaySFX("quest", &b, 0.25f, false);
    AudioSource* player = audio->GetChannel("quest");
    EXPECT_EQ(player->clip, &a);
    EXPECT_FLOAT_EQ(player->volume, 0.5f);
    EXPECT_FLOAT_EQ(player->time(), 1.0f / 64);
    // The dropped request still leaves its volume behind, so the record says 0.25 while the player
    // goes on at 0.5.
    EXPECT_FLOAT_EQ(audio->channels_volume.at("quest"), 0.25f);
    // Once the channel is quiet, a sound without priority plays.
    run->StepFrames(32);
    // 34 frames have run since the start, which is past the 32 of the clip, and effects do not
    // loop.
    ASSERT_FALSE(player->isPlaying());
    audio->PlaySFX("quest", &b, 0.25f, false);
    EXPECT_EQ(player->clip, &b);
    EXPECT_TRUE(player->isPlaying());
}

TEST_F(AudioChannels, MusicPlaysOnAsItIsOnOtherChannelsTooAndRestartsAfterAStop) {
    LoadAudio();
    audio->PlayMusic("a", &a, 0.5f, true);
    run->StepFrames(3);
    AudioSource* first = audio->GetMusicChannel("a");
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->loop);
    audio->PlayMusic("a", &a, 1.0f, true);  // the same piece, louder: nothing changes
    EXPECT_FLOAT_EQ(first->volume, 0.5f);
    EXPECT_FLOAT_EQ(first->time(), 2.0f / 64);
    audio->PlayMusic("b", &b, 0.5f, true);
    run->StepFrames(40);  // past the clips' length: music loops
    EXPECT_TRUE(audio->IsMusicPlaying("a"));
    EXPECT_TRUE(audio->IsMusicPlaying("b"));
    EXPECT_EQ(device.playing(), 2u);
    // Going round the loop is not a new start for the device, so the count stays at 1 however long
    // the music plays.
    EXPECT_EQ(Starts(&a), 1);

    audio->StopMusic("a");
    EXPECT_FALSE(audio->IsMusicPlaying("a"));
    run->Step();
    audio->PlayMusic("a", &a, 0.5f, true);
    EXPECT_TRUE(audio->IsMusicPlaying("a"));
    // The pointer taken before the stop is still the channel's player: stopping keeps the channel,
    // and playing again begins from zero.
    EXPECT_EQ(first->time(), 0.0f);
    run->Step();
    EXPECT_EQ(Starts(&a), 2);
    EXPECT_FALSE(audio->IsMusicPlaying("none"));
    audio->StopMusic("none");
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(AudioChannels, RefreshVolumeAppliesTheFactorsToTheLastVolumesOrTheDefaults) {
    LoadAudio();
    EXPECT_EQ(engine::AudioListener::Volume(), 1.0f);
    audio->PlaySFX("dialogue", &a, 0.8f, true);
    audio->PlayMusic("tune", &b, 0.5f, true);
    // Channels registered without a volume of their name take 0.8 (effects) and 0.4 (music).
    audio->channels_sfx.emplace("bare", audio->CreateChannel("bare", 128));
    // Put into the map directly, since going through PlayMusic would record a volume and the
    // default would not be used.
    audio->channels_music.emplace("quiet", audio->CreateChannel("quiet", 128));
    audio->sfx_volume = 0.5f;
    audio->music_volume = 0.5f;
    audio->master_volume = 0.75f;
    EXPECT_FLOAT_EQ(audio->GetChannel("dialogue")->volume, 0.8f);  // factors wait for the refresh
    audio->RefreshVolume();
    // 0.8 * 0.5 = 0.4. The master volume is not multiplied in here, which would give 0.3; it goes
    // to the listener alone.
    EXPECT_FLOAT_EQ(audio->GetChannel("dialogue")->volume, 0.4f);
    EXPECT_FLOAT_EQ(audio->GetMusicChannel("tune")->volume, 0.25f);
    EXPECT_FLOAT_EQ(audio->GetChannel("bare")->volume, 0.4f);
    // The music default of 0.4 times the factor 0.5.
    EXPECT_FLOAT_EQ(audio->GetMusicChannel("quiet")->volume, 0.2f);
    EXPECT_FLOAT_EQ(engine::AudioListener::Volume(), 0.75f);
    run->Step();
    EXPECT_EQ(device.calls().back().kind, Kind::Listener);
    EXPECT_FLOAT_EQ(device.calls().back().volume, 0.75f);
}

TEST_F(AudioChannels, TheListenerTakesTheMasterVolumeOnTheFirstFrame) {
    // LoadAudio would already step a frame, so the scene is loaded directly and the field set
    // before the first frame runs.
    Load(kManager + "," + kAudio,
         [](engine::Scene& scene) { scene.Find("/Audio")->GetComponent<TheAudio>()->master_volume = 0.5f; });
    EXPECT_EQ(engine::AudioListener::Volume(), 1.0f);
    run->Step();
    EXPECT_EQ(engine::AudioListener::Volume(), 0.5f);
}

TEST_F(AudioChannels, ADestroyedChannelReadsAsNoneAndIsMadeAgain) {
    LoadAudio();
    audio->PlaySFX("dialogue", &a, 0.8f, true);
    audio->PlayMusic("tune", &b, 0.5f, true);
    run->Step();
    engine::Destroy(&audio->GetChannel("dialogue")->object());
    engine::Destroy(&audio->GetMusicChannel("tune")->object());
    // The destroyed objects are looked up only after a frame has passed.
    run->Step();
    EXPECT_EQ(audio->GetChannel("dialogue"), nullptr);
    EXPECT_FALSE(audio->DoesChannelExist("dialogue"));
    EXPECT_FALSE(audio->DoesMusicChannelExist("tune"));
    EXPECT_FALSE(audio->IsMusicPlaying("tune"));
    audio->RefreshVolume();  // skips the dead ones
    audio->StopMusic("tune");
    run->Step();
    EXPECT_EQ(device.playing(), 0u);

    audio->PlaySFX("dialogue", &a, 0.8f, true);
    audio->PlayMusic("tune", &b, 0.5f, true);
    ASSERT_NE(audio->GetChannel("dialogue"), nullptr);
    EXPECT_TRUE(audio->GetChannel("dialogue")->isPlaying());
    EXPECT_TRUE(audio->IsMusicPlaying("tune"));
    // The new channel takes the same name, and so the same path, as the destroyed one.
    EXPECT_EQ(&audio->GetChannel("dialogue")->object(), Object("/Audio/AudioChannel-dialogue"));
    run->Step();
    EXPECT_EQ(device.playing(), 2u);
}

TEST_F(AudioChannels, TheInstanceReadsAsNoneOnceItsSceneIsGone) {
    LoadAudio();
    EXPECT_EQ(TheAudio::Get(), audio);
    // This scene has a manager but no TheAudio, and the audio pointer must not be used from here
    // on.
    Load(kManager);
    EXPECT_EQ(TheAudio::Get(), nullptr);
    manager->PlaySFX("dialogue", &a, 0.8f);  // the callbacks only
    run->Step();
    EXPECT_EQ(device.playing(), 0u);
}

TEST_F(AudioChannels, TheManagersRelaysRaiseTheirCallbacksThenReachTheChannels) {
    // Both passes share one fixture and device; each loads its own scene and connects to that
    // scene's manager.
    for (const bool custom : {false, true}) {
        SCOPED_TRACE(custom);
        LoadAudio(custom ? R"(, "use_custom_audio": true)" : "");
        std::vector<std::string> heard;
        const engine::Connection sfx =
            manager->onPlaySFX.Connect([&](const std::string& c, engine::AudioClip*, float) {
                // Looking up the channel inside the callback shows the order: on the first sound
                // none exists yet, so the callback ran before the channel was made.
                heard.push_back("sfx " + c + (audio->GetChannel(c) ? " (a channel already)" : ""));
            });
        const engine::Connection music = manager->onPlayMusic.Connect(
            [&](const std::string& c, engine::AudioClip*, float) { heard.push_back("music " + c); });
        const engine::Connection stop =
            manager->onStopMusic.Connect([&](const std::string& c) { heard.push_back("stop " + c); });
        manager->PlaySFX("dialogue", &a, 0.8f);
        manager->PlaySFX("dialogue", &b, 0.5f);
        manager->PlayMusic("tune", &a, 0.5f);
        // Longer than the 32 frames of a clip, so the tune can still be playing afterwards only
        // because it loops.
        run->StepFrames(40);
        EXPECT_THAT(heard, ::testing::ElementsAre(
                               "sfx dialogue", custom ? "sfx dialogue" : "sfx dialogue (a channel already)",
                               "music tune"));
        if (custom) {
            EXPECT_FALSE(audio->DoesChannelExist("dialogue"));
            EXPECT_FALSE(audio->DoesMusicChannelExist("tune"));
            EXPECT_TRUE(audio->channels_volume.empty());
            // With custom audio the callbacks are raised but nothing reaches the channels, so no
            // child object is made.
            EXPECT_EQ(Object("/Audio")->children().size(), 0u);
        } else {
            ASSERT_NE(audio->GetChannel("dialogue"), nullptr);
            EXPECT_EQ(audio->GetChannel("dialogue")->clip, &b);  // priority: the second cut the first
            EXPECT_FLOAT_EQ(audio->GetChannel("dialogue")->volume, 0.5f);
            EXPECT_TRUE(audio->IsMusicPlaying("tune"));  // looping
        }
        manager->StopMusic("tune");
        EXPECT_EQ(heard.back(), "stop tune");
        EXPECT_FALSE(audio->IsMusicPlaying("tune"));
    }
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(AudioChannels, TheShippedTemplateCopiedIntoASceneBecomesTheInstance) {
    engine::Resources::SetRoot(std::filesystem::path(YW_CONTENT_DIR) / "Resources");
    // The scene has no TheAudio of its own, so the instance found below can come only from the
    // template.
    Load(kManager);
    auto manager_template = engine::Resources::LoadTemplate("Templates/AudioManager");
    ASSERT_TRUE(manager_template) << manager_template.message();
    engine::Instantiate(**manager_template);
    ASSERT_NE(TheAudio::Get(), nullptr);
    EXPECT_EQ(TheAudio::Get()->master_volume, 1.0f);
    TheAudio::Get()->PlaySFX("quest", &a, 0.8f, true);
    EXPECT_NE(run->scene()->Find("AudioManager/AudioChannel-quest"), nullptr);
}

TEST_F(AudioChannels, TheTraceWatchesWhatStartsAndStopsWithoutListening) {
    LoadAudio();
    std::vector<std::string> traced;
    NarrativeTrace audio_trace([&](const std::string& line) { traced.push_back(line); });
    audio_trace.AttachAudio(*audio);
    // The trace must not show up as a listener, or code that asks HasListeners would act
    // differently while being traced.
    EXPECT_FALSE(audio->onSoundStart.HasListeners());
    EXPECT_FALSE(audio->onMusicStop.HasListeners());
    audio->sfx_volume = 0.5f;
    audio->PlaySFX("dialogue", &a, 0.8f, true);
    audio->PlaySFX("dialogue", &b, 0.8f, false);  // dropped: no line
    audio->PlayMusic("tune", &b, 0.4f, true);
    audio->PlayMusic("tune", &b, 0.9f, true);  // already playing: no line
    audio->StopMusic("tune");
    audio->StopMusic("tune");  // stopped already: no line
    // The volume traced is the one after the factor: 0.8 * 0.5 = 0.40 for the sound. All three
    // lines carry the same time because no frame is stepped between the calls, and 1/64 = 0.015625
    // rounds to 0.016.
    EXPECT_THAT(traced, ::testing::ElementsAre("t=0.016 sound dialogue - 0.40", "t=0.016 music tune - 0.40",
                                               "t=0.016 music-stop tune"));
    EXPECT_TRUE(log.lines().empty());
}

}  // namespace
}  // namespace Yarnwick::testing
