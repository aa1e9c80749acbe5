// The window's sound: SDL2_mixer on SDL's dummy output (it consumes samples as a sound card would,
// and plays them nowhere), and yw-play with no sound device at all.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "frontend/MixerDevice.h"
#include "tests/engine/audio/SoundWriters.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempFolder.h"

namespace {

using yw_test::ProgramResult;
using yw_test::RunProgram;

// Builds a clip in memory, with every sample at the constant level 0.25. The sample count covers
// all channels: half a second of stereo at 44100 Hz is 22050 frames, so 44100 samples.
std::unique_ptr<engine::AudioClip> Tone(double seconds, int channels = 1, int rate = 22050) {
    engine::Pcm pcm;
    pcm.channels = channels;
    pcm.frequency = rate;
    // The cast cuts to whole frames before the channels are multiplied in, so a clip never ends in
    // the middle of a frame: 0.05 s at 22050 Hz is 1102.5, kept as 1102.
    pcm.samples.assign(static_cast<std::size_t>(seconds * rate) * channels, 0.25f);
    auto clip = std::make_unique<engine::AudioClip>();
    clip->SetPcm(pcm);
    return clip;
}

// Gives each test a fresh mixer of two channels, few enough that a third voice has to compete for
// one.
class Mixer : public ::testing::Test {
protected:
    void SetUp() override {
        // This has to come before Open, because SDL reads the driver's name when its audio starts.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        auto opened = frontend::MixerDevice::Open(2);
        // A fatal failure in SetUp keeps the test body from running, so the tests use mixer_
        // without a null check.
        ASSERT_TRUE(opened) << opened.message();
        mixer_ = std::move(*opened);
    }
    // The variable belongs to the whole process and is inherited by child programs, so it is taken
    // back after each test.
    void TearDown() override { unsetenv("SDL_AUDIODRIVER"); }
    std::unique_ptr<frontend::MixerDevice> mixer_;
};

TEST_F(Mixer, PlaysVoicesAtTheirVolumeTimesTheListenersAndStealsByPriority) {
    // The two clips differ in rate and channel count, and neither has the 48000 Hz the mixer
    // reports.
    const auto loop_clip = Tone(0.5, 2, 44100);
    const auto other_clip = Tone(0.5);
    const engine::AudioClip& loop = *loop_clip;
    const engine::AudioClip& other = *other_clip;
    EXPECT_EQ(mixer_->frequency(), 48000);
    const engine::VoiceId a = mixer_->Start(loop, 0.5f, true, 128);
    const engine::VoiceId b = mixer_->Start(other, 1, true, 128);
    EXPECT_TRUE(mixer_->IsPlaying(a));
    EXPECT_TRUE(mixer_->IsPlaying(b));
    // SDL_mixer's full channel volume is 128, so a voice at 0.5 under a listener still at 1 gives
    // 64.
    EXPECT_EQ(mixer_->ChannelVolume(a), 64);
    // The listener's volume reaches voices that are already playing: 128 × 0.5 × 0.5 = 32 for the
    // first and 128 × 1 × 0.5 = 64 for the second.
    mixer_->SetListenerVolume(0.5f);
    EXPECT_EQ(mixer_->ChannelVolume(a), 32);
    EXPECT_EQ(mixer_->ChannelVolume(b), 64);
    // The new volume replaces the voice's own 1 and is still multiplied by the listener's: 128 ×
    // 0.25 × 0.5 = 16.
    mixer_->SetVolume(b, 0.25f);
    EXPECT_EQ(mixer_->ChannelVolume(b), 16);

    // Both channels busy: a less important voice is not heard; a more important one takes the
    // channel of the oldest of the least important.
    const engine::VoiceId minor = mixer_->Start(other, 1, true, 200);
    // A larger number means less important: 200 loses to both voices at 128. Start still returns
    // an id, one that simply is not playing.
    EXPECT_FALSE(mixer_->IsPlaying(minor));
    // Priority 0 beats both voices at 128. They tie, so the one started first gives up its
    // channel.
    const engine::VoiceId major = mixer_->Start(other, 1, true, 0);
    EXPECT_TRUE(mixer_->IsPlaying(major));
    EXPECT_FALSE(mixer_->IsPlaying(a));
    EXPECT_TRUE(mixer_->IsPlaying(b));
    // The voice that lost its channel counts as stolen, the one that never got a channel as
    // dropped.
    EXPECT_EQ(mixer_->stolen(), 1u);
    EXPECT_EQ(mixer_->dropped(), 1u);
    mixer_->Stop(b);
    EXPECT_FALSE(mixer_->IsPlaying(b));
    mixer_->Stop(a);  // stolen already: nothing happens to the voice on its old channel
    EXPECT_TRUE(mixer_->IsPlaying(major));
}

TEST_F(Mixer, AVoiceThatDoesNotLoopEndsOnceTheOutputHasConsumedIt) {
    const auto blip = Tone(0.05);
    const engine::VoiceId v = mixer_->Start(*blip, 1, false, 128);
    EXPECT_TRUE(mixer_->IsPlaying(v));
    // The dummy output takes time to consume the samples, so the test polls. The five-second limit
    // turns a voice that never ends into a failure instead of a hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (mixer_->IsPlaying(v) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(mixer_->IsPlaying(v));
}

bool HaveXvfb() {
    return std::system("command -v xvfb-run >/dev/null 2>&1") == 0;
}

// Builds the command line in the order env needs: its settings first, then the program to run,
// then that program's arguments. The settings in `env` also reach the player, because xvfb-run
// passes its environment on.
std::vector<std::string> Words(std::vector<std::string> env, std::vector<std::string> play) {
    std::vector<std::string> all{"env"};
    if (*YW_CHILD_LSAN_OPTIONS) all.push_back(std::string("LSAN_OPTIONS=") + YW_CHILD_LSAN_OPTIONS);
    if (*YW_CHILD_PRELOAD) all.push_back(std::string("LD_PRELOAD=") + YW_CHILD_PRELOAD);
    all.insert(all.end(), env.begin(), env.end());
    all.insert(all.end(), {"xvfb-run", "-a", "-s", "-screen 0 1280x720x24", YW_PLAY_TOOL});
    all.insert(all.end(), play.begin(), play.end());
    return all;
}

// Counts the places where `what` begins. The search moves on by one character, so overlapping
// matches count too: "aa" is found twice in "aaa".
std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Writes a tiny content folder with one looping clip, then plays it twice with the same arguments;
// only the sound settings in the environment differ.
TEST(WindowSound, WithoutASoundDeviceItSaysSoOnceAndWithTheDummyOutputAClipGoesThroughTheMixer) {
    if (!HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed (scripts/setup installs it)";
    yw_test::TempFolder content("yw-sound-content");
    const auto& root = content.path();
    // An ofstream creates no folders, so Scenes has to exist before its file is written.
    std::filesystem::create_directories(root / "Scenes");
    std::ofstream(root / "build.json") << R"({"scenes": ["Tune"]})";
    audio_test::WriteFile(root / "Resources" / "Sounds" / "tone.wav", audio_test::Wav(16, 1, 22050, 22050));
    std::ofstream(root / "Resources" / "Sounds" / "tone.json")
        << R"({"$type": "AudioClip", "file": "Sounds/tone.wav"})";
    // The source starts by itself and loops, so exactly one voice is started however short the
    // run; the mixer's summary checked at the end relies on that.
    std::ofstream(root / "Scenes" / "Tune.json") << R"({"objects": [
        {"name": "Eye", "tag": "MainCamera", "components": [{"$type": "Camera"}, {"$type": "AudioListener"}]},
        {"name": "Box", "components": [{"$type": "AudioSource", "clip": {"asset": "Sounds/tone"},
                                        "play_on_awake": true, "loop": true}]}]})";
    const std::vector<std::string> play{"--content", root.string(), "--scene", "Tune",
                                        "--frames",  "5",           "--stats"};

    // Xvfb has no sound device here (SDL is kept from guessing one with a driver that has none).
    const ProgramResult silent =
        RunProgram(Words({"SDL_AUDIODRIVER=alsa", "AUDIODEV=yw-no-such-device"}, play));
    // A missing sound device is no error: the run finishes its frames and exits with 0.
    ASSERT_EQ(silent.exit_code, 0) << silent.err;
    // The bare phrase and the phrase with the program's prefix are each found once, so the
    // program's own line is the only one to mention it.
    EXPECT_EQ(Count(silent.err, "no sound device"), 1u) << silent.err;
    EXPECT_EQ(Count(silent.err, "yw-play: no sound device ("), 1u) << silent.err;
    EXPECT_EQ(Count(silent.err, "playing silent"), 1u) << silent.err;
    // The ALSA library writes its own complaints to the error output under this prefix; none of
    // them may get through.
    EXPECT_EQ(silent.err.find("ALSA lib"), std::string::npos) << silent.err;
    EXPECT_EQ(silent.out.find("sound"), std::string::npos) << silent.out;
    EXPECT_NE(silent.out.find("stopped after 5 frames"), std::string::npos) << silent.out;

    const ProgramResult dummy = RunProgram(Words({"SDL_AUDIODRIVER=dummy"}, play));
    ASSERT_EQ(dummy.exit_code, 0) << dummy.err;
    EXPECT_EQ(dummy.err.find("no sound device"), std::string::npos) << dummy.err;
    EXPECT_NE(dummy.err.find("yw-play: sound at 48000 Hz, 2 channels: 1 voices started, 0 stolen, 0 dropped"),
              std::string::npos)
        << dummy.err;
}

// Plays the shipped story scene by script, first without a device and then on the dummy output,
// where the number of voices shows that the story's sounds reached the mixer.
TEST(WindowSound, TheShippedStorysTalkIsHeardAndWithoutADeviceItSaysSoOnce) {
    if (!HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed (scripts/setup installs it)";
    // Up to Wren's answer in the panel: the keeper's line and hers each play the dialogue blip, and the
    // quest box its pop-up for the two quests started and the two completed.
    const std::string content = YW_CONTENT_DIR;
    // With the frame time fixed, 700 frames are about 11.7 seconds of game time however fast the
    // machine runs them.
    const std::vector<std::string> play{
        "--content", content, "--scene",      "Story",     "--script",   content + "/scripts/story.input",
        "--frames",  "700",   "--frame-time", "0.0166667", "--uncapped", "--stats"};
    const ProgramResult silent =
        RunProgram(Words({"SDL_AUDIODRIVER=alsa", "AUDIODEV=yw-no-such-device"}, play));
    ASSERT_EQ(silent.exit_code, 0) << silent.err;
    EXPECT_EQ(Count(silent.err, "no sound device"), 1u) << silent.err;
    EXPECT_EQ(Count(silent.err, "playing silent"), 1u) << silent.err;
    EXPECT_NE(silent.out.find("stopped after 700 frames"), std::string::npos) << silent.out;

    const ProgramResult dummy = RunProgram(Words({"SDL_AUDIODRIVER=dummy"}, play));
    ASSERT_EQ(dummy.exit_code, 0) << dummy.err;
    EXPECT_EQ(dummy.err.find("no sound device"), std::string::npos) << dummy.err;
    // Six is two dialogue blips plus four quest pop-ups. A change to the story script or its
    // quests that adds or removes a sound changes this number.
    EXPECT_NE(dummy.err.find("6 voices started, 0 stolen, 0 dropped"), std::string::npos) << dummy.err;
}

// Unsetting the display variables and the video driver leaves SDL no screen to open, and nothing
// here goes through xvfb-run, so this test needs no skip.
TEST(WindowSound, AHeadlessRunSaysNothingOfSound) {
    const ProgramResult r = RunProgram(
        {"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "SDL_VIDEODRIVER", YW_PLAY_TOOL, "--content",
         std::string(YW_TEST_FIXTURES) + "/content", "--scene", "View", "--frames", "2"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err.find("sound"), std::string::npos) << r.err;
}

}  // namespace
