/*
 * Keeps the device's voices in step with the audio sources, once per audio phase. Play and Stop
 * change just the source's own fields, and Play also queues the source; the device hears of it
 * when Run compares its voices with those fields. A play number ties each voice to the Play call
 * that began it.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/audio/AudioDevice.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Time.h"

namespace engine {

struct AudioPhase {
    struct Voice {
        Ref<AudioSource> source;
        std::uint64_t play = 0;
        VoiceId id = 0;
        const AudioClip* clip = nullptr;  // assets live as long as the process
        bool loop = false;
        float sent_volume = 0;
    };
    std::vector<Voice> voices;
    std::vector<Ref<AudioSource>> starting;
    unsigned fed = 0;  // the device generation the voices belong to
    float sent_listener = -1;

    static AudioPhase& Get() {
        static AudioPhase p;
        return p;
    }
    // NaN fails both comparisons and v == v, so it becomes 0.
    static float Clamped(float v) { return v < 0 ? 0 : v > 1 ? 1 : (v == v ? v : 0); }

    void Run() {
        AudioDevice& device = Audio::Device();
        if (Audio::DeviceGeneration() != fed) {
            voices.clear();
            fed = Audio::DeviceGeneration();
            // No listener volume is negative, so -1 forces a send below.
            sent_listener = -1;
        }
        const double dt = Time::UnscaledFrameDuration();
        std::erase_if(voices, [&](Voice& v) {
            AudioSource* s = v.source.get();
            // A restart shows as a differing number: a voice of play 1 goes once the source's
            // play_ is 2.
            if (!s || !s->playing_ || s->play_ != v.play) {
                device.Stop(v.id);
                return true;
            }
            s->position_ += dt;
            const double length = v.clip->length();
            if (!v.loop && s->position_ >= length) {
                s->playing_ = false;
                s->position_ = 0;
                device.Stop(v.id);
                return true;
            }
            // At 2.5 s in a 2 s loop the position becomes 0.5 s.
            if (v.loop && length > 0) s->position_ = std::fmod(s->position_, length);
            const float volume = Clamped(s->volume);
            if (volume != v.sent_volume) {
                device.SetVolume(v.id, volume);
                v.sent_volume = volume;
            }
            return false;
        });
        std::vector<Ref<AudioSource>> now;
        now.swap(starting);
        for (const Ref<AudioSource>& r : now) {
            AudioSource* s = r.get();
            if (!s || !s->playing_ || !s->clip) continue;
            // Two Play calls before one phase queue the source twice; the second entry finds the
            // voice the first one just started.
            const bool started = std::any_of(voices.begin(), voices.end(), [&](const Voice& v) {
                return v.source.get() == s && v.play == s->play_;
            });
            if (started) continue;
            Voice v;
            v.source = s;
            v.play = s->play_;
            v.clip = s->clip;
            v.loop = s->loop;
            v.sent_volume = Clamped(s->volume);
            v.id = device.Start(*s->clip, v.sent_volume, v.loop, std::clamp(s->priority, 0, 256));
            // Added after the advance above, so a new voice is not charged for the frame it starts
            // in.
            voices.push_back(v);
        }
        if (AudioListener::Volume() != sent_listener) {
            sent_listener = AudioListener::Volume();
            device.SetListenerVolume(sent_listener);
        }
    }
};

namespace {
void Phase(Scene&) {
    AudioPhase::Get().Run();
}
}  // namespace

void EnsureAudioPhase() {
    Runtime::SetLatePhase(Runtime::LatePhase::kAudio, &Phase);
}

void RunAudioPhase() {
    AudioPhase::Get().Run();
}

void AudioSource::Play() {
    EnsureAudioPhase();
    ++play_;  // whatever was playing goes at the next phase
    position_ = 0;
    // When this is false nothing is queued, but the raised play number still ends the old voice.
    playing_ = clip && clip->pcm() && object().active_in_hierarchy() && enabled();
    if (playing_) AudioPhase::Get().starting.emplace_back(this);
}

void AudioSource::Stop() {
    playing_ = false;
    position_ = 0;
}

void AudioSource::OnEnable() {
    if (play_on_awake) Play();
}

void AudioSource::OnDisable() {
    Stop();
}

}  // namespace engine
