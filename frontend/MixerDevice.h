#pragma once
// The window's sound: an audio device on SDL2_mixer. It plays the engine's decoded samples, converted
// once per clip to the mixer's format, on a fixed number of mixer channels, one voice a channel.
//
// When every channel is busy, a new voice takes the channel of the least important voice playing (the
// highest priority number; of equals, the one started first) if that voice is no more important than
// the new one; otherwise the new voice is not heard (its id is known to the device but plays nothing).
// The listener's volume multiplies every channel's.
#include <SDL_mixer.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/audio/AudioDevice.h"
#include "engine/core/Expected.h"

namespace frontend {

class MixerDevice final : public engine::AudioDevice {
public:
    static constexpr int kDefaultChannels = 16;
    /// Opens the audio output. SDL picks its driver (SDL_AUDIODRIVER names one); with no sound device
    /// it fails, and SDL does not fall back by itself: the caller plays silent.
    static engine::Expected<std::unique_ptr<MixerDevice>> Open(int channels = kDefaultChannels);
    ~MixerDevice() override;
    MixerDevice(const MixerDevice&) = delete;
    MixerDevice& operator=(const MixerDevice&) = delete;

    engine::VoiceId Start(const engine::AudioClip& clip, float volume, bool loop, int priority) override;
    void Stop(engine::VoiceId voice) override;
    void SetVolume(engine::VoiceId voice, float volume) override;
    void SetListenerVolume(float volume) override;

    /// What the mixer was opened with.
    int frequency() const { return frequency_; }
    int output_channels() const { return output_channels_; }
    /// Whether the mixer is playing this voice now.
    bool IsPlaying(engine::VoiceId voice) const;
    /// The mixer's volume (0..128) on the voice's channel, or -1 when it holds no channel.
    int ChannelVolume(engine::VoiceId voice) const;
    /// Voices started, stolen from, and dropped for want of a channel since opening.
    std::uint64_t started() const { return started_; }
    std::uint64_t stolen() const { return stolen_; }
    std::uint64_t dropped() const { return dropped_; }

private:
    MixerDevice() = default;
    struct Channel {
        engine::VoiceId voice = 0;  // 0: free
        int priority = 0;
        std::uint64_t order = 0;  // when it started
        float volume = 0;
    };
    Mix_Chunk* ChunkOf(const engine::AudioClip& clip);
    int ChannelOf(engine::VoiceId voice) const;
    void ApplyVolume(int channel);

    int frequency_ = 0;
    int output_channels_ = 0;
    SDL_AudioFormat format_ = 0;
    float listener_ = 1;
    std::vector<Channel> channels_;
    struct Converted {
        std::vector<Uint8> bytes;
        Mix_Chunk* chunk = nullptr;
    };
    std::map<const engine::AudioClip*, Converted> chunks_;
    engine::VoiceId next_ = 1;
    std::uint64_t order_ = 0;
    std::uint64_t started_ = 0, stolen_ = 0, dropped_ = 0;
};

}  // namespace frontend
