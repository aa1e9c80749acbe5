/*
 * Supplies the current audio device, falling back on a silent one that logs each call instead of
 * playing it.
 */
#include "engine/audio/AudioDevice.h"

#include <algorithm>

namespace engine {

// At 8192 entries the oldest 4096 go, so the log holds 4097 after this call.
void SilentAudioDevice::Record(const Call& call) {
    // Forgetting the older half at once keeps a call's cost constant on average.
    if (calls_.size() >= 2 * kMaxCalls)
        calls_.erase(calls_.begin(), calls_.begin() + static_cast<long>(kMaxCalls));
    calls_.push_back(call);
}

VoiceId SilentAudioDevice::Start(const AudioClip& clip, float volume, bool loop, int priority) {
    const VoiceId id = next_++;
    Record({Kind::Start, id, &clip, volume, loop, priority});
    playing_.push_back(id);
    return id;
}
void SilentAudioDevice::Stop(VoiceId voice) {
    Record({Kind::Stop, voice, nullptr, 0, false, 0});
    std::erase(playing_, voice);
}
void SilentAudioDevice::SetVolume(VoiceId voice, float volume) {
    Record({Kind::Volume, voice, nullptr, volume, false, 0});
}
void SilentAudioDevice::SetListenerVolume(float volume) {
    Record({Kind::Listener, 0, nullptr, volume, false, 0});
}

namespace {
// Borrowed, not owned: whoever sets a device must keep it alive until another, or null, is set.
AudioDevice* current = nullptr;
unsigned generation = 1;
}  // namespace

unsigned Audio::DeviceGeneration() {
    return generation;
}
SilentAudioDevice& Audio::Silent() {
    static SilentAudioDevice silent;
    return silent;
}
AudioDevice& Audio::Device() {
    return current ? *current : Silent();
}
void Audio::SetDevice(AudioDevice* device) {
    current = device;
    // Counts even when the same pointer is set again, which makes the audio phase drop its voices.
    ++generation;
}

}  // namespace engine
