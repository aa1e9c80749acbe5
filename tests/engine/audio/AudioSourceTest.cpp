// Players through the frame loop, frames of 1/64 s, feeding the silent device that records.
#include <gtest/gtest.h>

#include <memory>

#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioTypes.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Time.h"

namespace engine {
namespace {

using Kind = SilentAudioDevice::Kind;

// Gives each test a running scene, a recording device and a clip of known length. The device and
// the listener volume are set through static calls and so outlive a test: the constructor sets
// both, and the destructor takes the device back.
class AudioPlayers : public ::testing::Test {
protected:
    AudioPlayers() {
        RegisterAudioTypes();
        Audio::SetDevice(&device_);
        AudioListener::SetVolume(1);
        runtime_.SetScene(std::make_unique<Scene>("Sound"));
        Pcm pcm;
        // At 1024 samples a second a frame of 1/64 s is exactly 16 samples, and all times used are
        // sums of powers of two, so they carry no rounding error.
        pcm.channels = 1;
        pcm.frequency = 1024;
        pcm.samples.assign(256, 0.25f);  // 0.25 s, sixteen frames of 1/64 s
        quarter_.SetPcm(pcm);
    }
    // This body runs before the members are destroyed, so Audio no longer points at device_ when
    // it goes away.
    ~AudioPlayers() override { Audio::SetDevice(nullptr); }

    // The scene owns the player; the reference is good as long as its object lives. The player is
    // silent until a test calls Play().
    AudioSource& Player(const char* name = "Player") {
        auto& p = runtime_.scene()->CreateObject(name).AddComponent<AudioSource>();
        p.clip = &quarter_;
        return p;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            runtime_.Frame(1.0f / 64);
    }
    // Counts the recorded calls of one kind since the last Clear().
    int Count(Kind kind) const {
        int n = 0;
        for (const auto& c : device_.calls())
            n += c.kind == kind;
        return n;
    }

    Runtime runtime_;
    SilentAudioDevice device_;
    AudioClip quarter_;
};

TEST_F(AudioPlayers, AClipEndsAtItsLengthInUnscaledTimeEvenAtTimeScaleZero) {
    for (float scale : {1.0f, 0.0f}) {
        SCOPED_TRACE(scale);
        Time::SetScale(scale);
        // Drops the calls of the previous pass, so that calls()[0] is the Start of this pass.
        device_.Clear();
        AudioSource& p = Player();
        p.Play();
        // The first frame starts the voice and adds no time. After 15 more, time() is 15/64, and
        // the next one reaches 16/64 = 0.25 s.
        Frames(1);  // heard from this frame's audio phase on
        ASSERT_EQ(Count(Kind::Start), 1);
        EXPECT_EQ(device_.calls()[0].kind, Kind::Start);
        EXPECT_EQ(device_.calls()[0].clip, &quarter_);
        EXPECT_EQ(device_.calls()[0].priority, 128);
        Frames(15);
        EXPECT_TRUE(p.isPlaying());
        EXPECT_FLOAT_EQ(p.time(), 15.0f / 64);
        Frames(1);  // 16 frames = 0.25 s since it started
        EXPECT_FALSE(p.isPlaying());
        EXPECT_EQ(p.time(), 0.0f);
        EXPECT_EQ(Count(Kind::Stop), 1);
        EXPECT_EQ(device_.playing(), 0u);
        AudioListener::SetVolume(1);
    }
    // The time scale is static and would carry over into the next test.
    Time::SetScale(1);
}

TEST_F(AudioPlayers, ALoopNeverEndsAndKeepsItsPlaceInTheClip) {
    AudioSource& p = Player();
    p.loop = true;
    p.Play();
    // One frame to start, ten full passes of 16 frames, then 3 more, which leaves the place at
    // 3/64. The single Start below shows that the looping is left to the device.
    Frames(1 + 16 * 10 + 3);
    EXPECT_TRUE(p.isPlaying());
    EXPECT_FLOAT_EQ(p.time(), 3.0f / 64);
    EXPECT_EQ(Count(Kind::Start), 1);
    EXPECT_EQ(Count(Kind::Stop), 0);
    EXPECT_TRUE(device_.calls()[0].loop);
}

TEST_F(AudioPlayers, PlayRestartsFromTheStartAndStopStops) {
    AudioSource& p = Player();
    p.Play();
    Frames(10);
    p.Play();
    // The place goes back to 0 at once, before a frame has run.
    EXPECT_EQ(p.time(), 0.0f);
    Frames(1);
    ASSERT_EQ(Count(Kind::Start), 2);
    EXPECT_EQ(Count(Kind::Stop), 1);  // the first voice, before the second starts
    // 15 frames have been counted since the restart. Counted from the first Play() it would be 25,
    // past the 16 at which the clip ends.
    Frames(15);
    EXPECT_TRUE(p.isPlaying());  // counted from the restart
    p.Stop();
    EXPECT_FALSE(p.isPlaying());
    Frames(1);
    EXPECT_EQ(Count(Kind::Stop), 2);
    EXPECT_EQ(device_.playing(), 0u);
}

TEST_F(AudioPlayers, ADestroyedOrSwitchedOffPlayerStopsItsVoice) {
    AudioSource& gone = Player("Gone");
    AudioSource& off = Player("Off");
    // Looping voices do not end by themselves, so the two Stops counted below come from the
    // destroyed and the switched-off player.
    gone.loop = off.loop = true;
    gone.Play();
    off.Play();
    Frames(2);
    ASSERT_EQ(device_.playing(), 2u);
    Destroy(&gone.object());
    off.object().SetActive(false);
    EXPECT_FALSE(off.isPlaying());
    Frames(2);
    EXPECT_EQ(device_.playing(), 0u);
    EXPECT_EQ(Count(Kind::Stop), 2);
}

TEST_F(AudioPlayers, VolumesReachTheDeviceWhenTheyChangeAndPlayOnAwakePlays) {
    AudioSource& p = Player();
    p.volume = 0.5f;
    p.loop = true;
    p.Play();
    Frames(2);
    EXPECT_EQ(device_.calls()[0].volume, 0.5f);
    // The second frame changed nothing, so no Volume call was sent; the starting volume travels
    // with Start.
    EXPECT_EQ(Count(Kind::Volume), 0);
    // Going from 0.5 to 1 is one change, so two frames send one Volume call. The listener's change
    // comes as a separate call after it.
    p.volume = 3;  // held to 1
    AudioListener::SetVolume(0.25f);
    Frames(2);
    ASSERT_EQ(Count(Kind::Volume), 1);
    EXPECT_EQ(device_.calls().back().kind, Kind::Listener);
    EXPECT_EQ(device_.calls().back().volume, 0.25f);

    SceneObject& o = runtime_.scene()->CreateObject("Awake");
    // The object is off while the component is set up, so the clip and the flag are in place when
    // SetActive(true) wakes it.
    o.SetActive(false);
    auto& awake = o.AddComponent<AudioSource>();
    awake.clip = &quarter_;
    awake.play_on_awake = true;
    o.SetActive(true);
    EXPECT_TRUE(awake.isPlaying());
    AudioSource& silent = Player("Silent");
    // The clip's file cannot be loaded, so Play() leaves the player not playing. The two Starts
    // counted below belong to the first player and the awake one.
    AudioClip refused;
    refused.file = "missing.wav";
    silent.clip = &refused;
    silent.Play();
    EXPECT_FALSE(silent.isPlaying());
    Frames(1);
    EXPECT_EQ(Count(Kind::Start), 2);
    AudioListener::SetVolume(1);
}

TEST(SilentDevice, KeepsTheLastCallsAndNotEveryCallOfALongRun) {
    SilentAudioDevice device;
    AudioClip clip;
    // Each pass records two calls, 200000 in all. The last Stop must carry voice 100000, so voices
    // are numbered from 1 and the newest calls are the ones kept.
    for (int i = 0; i < 100000; ++i)
        device.Stop(device.Start(clip, 1, false, 128));
    EXPECT_GE(device.calls().size(), SilentAudioDevice::kMaxCalls);
    EXPECT_LE(device.calls().size(), 2 * SilentAudioDevice::kMaxCalls);
    EXPECT_EQ(device.calls().back().kind, Kind::Stop);
    EXPECT_EQ(device.calls().back().voice, 100000u);
    EXPECT_EQ(device.playing(), 0u);
}

}  // namespace
}  // namespace engine
