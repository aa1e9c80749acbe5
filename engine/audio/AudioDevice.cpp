#include "engine/audio/AudioDevice.h"

#include <algorithm>

namespace engine {

VoiceId SilentAudioDevice::Start(const AudioClip& clip, float volume, bool loop, int priority) {
    const VoiceId id = next_++;
    calls_.push_back({Kind::Start, id, &clip, volume, loop, priority});
    playing_.push_back(id);
    return id;
}
void SilentAudioDevice::Stop(VoiceId voice) {
    calls_.push_back({Kind::Stop, voice, nullptr, 0, false, 0});
    std::erase(playing_, voice);
}
void SilentAudioDevice::SetVolume(VoiceId voice, float volume) {
    calls_.push_back({Kind::Volume, voice, nullptr, volume, false, 0});
}
void SilentAudioDevice::SetListenerVolume(float volume) {
    calls_.push_back({Kind::Listener, 0, nullptr, volume, false, 0});
}

namespace {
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
    ++generation;
}

}  // namespace engine
