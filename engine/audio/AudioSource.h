#pragma once
// A player of clips on a scene object, and the listener's volume.
//
// Sound plays in unscaled time, as a real device does: a clip at time scale 0 still ends. The frame
// loop's audio phase (after the draw lists, before the end-of-frame destroys) feeds the device once a
// frame: it stops the voices of players that stopped, restarted or were destroyed, advances every
// playing player by the frame's unscaled duration (a clip that is not looping has ended once it has
// played its length), passes volume changes, and starts the players played since the last phase. A
// clip played during a frame is heard from that frame's audio phase; one played between frames, from
// the next frame's.
#include <cstdint>

#include "engine/audio/AudioClip.h"
#include "engine/scene/Component.h"

namespace engine {

class AudioSource : public Component {
public:
    /// Authored. The clip, loop and priority are taken when a play starts; the volume whenever it
    /// changes.
    AudioClip* clip = nullptr;
    float volume = 1;  // 0..1 (held to it when sent)
    bool loop = false;
    /// The engine's audio priority, 0 (most important) to 256 (least); the middle, 128, by default.
    int priority = 128;
    /// Plays the clip when the player is switched on (on creation too). Off by default: a player
    /// sounds because an author asked it to, not because it was placed.
    bool play_on_awake = false;

    /// Plays the clip from its start, cutting off what this player was playing. A missing clip, or
    /// one whose file is refused, plays nothing (and stops what was playing).
    void Play();
    void Stop();
    /// True from Play until Stop, or until a clip that does not loop has played through.
    bool isPlaying() const { return playing_; }
    /// Seconds into the clip (unscaled time); 0 when not playing.
    float time() const { return static_cast<float>(position_); }

    void OnEnable() override;
    void OnDisable() override;

private:
    friend struct AudioPhase;
    bool playing_ = false;
    double position_ = 0;
    std::uint64_t play_ = 0;  // which play this is: a new Play is a new voice
};

/// The listener of the scene. Its volume (0..1) is the process's, over every voice, as the listener's
/// volume is global in the engine: one listener hears at a time.
class AudioListener : public Component {
public:
    static float Volume() { return volume_; }
    static void SetVolume(float volume) { volume_ = volume < 0 ? 0 : volume > 1 ? 1 : volume; }

private:
    static inline float volume_ = 1;
};

/// Runs the audio phase on the scene (the frame loop does it; tests that drive a scene without one may).
void RunAudioPhase();

}  // namespace engine
