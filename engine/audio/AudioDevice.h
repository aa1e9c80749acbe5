#pragma once
// What plays the sound. The frame loop's audio phase is the only caller: once a frame, after the draw
// lists, it starts and stops voices and passes volume changes for the players of the scene (see
// AudioSource.h). The engine is headless: unless a front end sets a device of its own, a silent device
// takes the calls and records them.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

class AudioClip;

using VoiceId = std::uint32_t;

class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    /// Starts `clip` from its beginning. `priority` is the engine's 0..256 scale, 0 the most
    /// important: when a device runs out of voices, it decides by it which to keep. The clip is
    /// decoded (AudioClip::pcm() is not null).
    virtual VoiceId Start(const AudioClip& clip, float volume, bool loop, int priority) = 0;
    /// Stops a voice. A voice the device stopped on its own (stolen, or ended) is ignored.
    virtual void Stop(VoiceId voice) = 0;
    virtual void SetVolume(VoiceId voice, float volume) = 0;
    /// The listener's volume, 0..1, over every voice.
    virtual void SetListenerVolume(float volume) = 0;
};

/// Plays nothing and remembers the calls, in order: the last kMaxCalls at least, so that the default
/// device of a long headless run does not grow without end.
class SilentAudioDevice : public AudioDevice {
public:
    enum class Kind { Start, Stop, Volume, Listener };
    struct Call {
        Kind kind;
        VoiceId voice = 0;
        const AudioClip* clip = nullptr;  // for Start
        float volume = 0;
        bool loop = false;
        int priority = 0;
    };

    VoiceId Start(const AudioClip& clip, float volume, bool loop, int priority) override;
    void Stop(VoiceId voice) override;
    void SetVolume(VoiceId voice, float volume) override;
    void SetListenerVolume(float volume) override;

    static constexpr std::size_t kMaxCalls = 4096;

    const std::vector<Call>& calls() const { return calls_; }
    void Clear() { calls_.clear(); }
    /// Voices started and not stopped.
    std::size_t playing() const { return playing_.size(); }

private:
    void Record(const Call& call);

    std::vector<Call> calls_;
    std::vector<VoiceId> playing_;
    VoiceId next_ = 1;
};

class Audio {
public:
    /// The device the audio phase feeds: the one set, or the silent one. A new device starts with
    /// no voices: what was playing on the old one is forgotten (and plays on there, if it still
    /// exists), and the listener's volume is sent to it again.
    static AudioDevice& Device();
    static void SetDevice(AudioDevice* device);
    /// The process's silent device (the default), for tests and traces that read what played.
    static SilentAudioDevice& Silent();
    /// Counts the devices set, so that the audio phase knows a new one even at an old one's address.
    static unsigned DeviceGeneration();
};

}  // namespace engine
