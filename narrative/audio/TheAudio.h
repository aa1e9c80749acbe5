#pragma once
// The audio channel manager: named channels, each a player of its own on a child object
// "AudioChannel-<name>", for sound effects and for music, with master, effect and music volume
// factors. The loudness heard is master_volume (the listener's) × sfx_volume or music_volume × the
// volume of the call.
//
// The channel maps hold weak references: a channel whose object was destroyed (by a script, or with a
// scene) reads as no channel, and the next sound on that name makes it again.
#include <functional>
#include <map>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Callback.h"
#include "engine/scene/Component.h"

namespace Yarnwick {

class TheAudio : public engine::Component {
public:
    // Authored.
    float master_volume = 1;
    float sfx_volume = 1;
    float music_volume = 1;

    static inline engine::Ref<TheAudio> _instance;
    /// The single instance, or none (also once it was destroyed, with its scene).
    static TheAudio* Get() { return _instance.get(); }

    std::map<std::string, engine::Ref<engine::AudioSource>, std::less<>> channels_sfx;
    std::map<std::string, engine::Ref<engine::AudioSource>, std::less<>> channels_music;
    /// The last volume given for a channel name, effect and music channels of one name alike.
    std::map<std::string, float, std::less<>> channels_volume;

    /// For traces and tools (add observers): a sound or music started on a channel, with the
    /// player's volume; a music channel that was playing was stopped.
    engine::Signal<TheAudio, const std::string&, engine::AudioClip*, float> onSoundStart;
    engine::Signal<TheAudio, const std::string&, engine::AudioClip*, float> onMusicStart;
    engine::Signal<TheAudio, const std::string&> onMusicStop;

    /// Plays `sound` on the effect channel, made on first use. With `priority` false a channel
    /// still playing keeps its sound (the volume is remembered all the same); with it true the new
    /// sound cuts the old one off.
    void PlaySFX(const std::string& channel, engine::AudioClip* sound, float vol, bool priority);
    /// Plays `music` on the music channel, made on first use; the piece already playing there goes
    /// on untouched, volume and all.
    void PlayMusic(const std::string& channel, engine::AudioClip* music, float vol, bool loop);
    void StopMusic(const std::string& channel);
    bool IsMusicPlaying(const std::string& channel) const;
    /// The listener's volume again, and every live channel's volume from the factors and the last
    /// volume of its name (0.8 for effects, 0.4 for music when none was given).
    void RefreshVolume();

    engine::AudioSource* GetChannel(const std::string& channel) const;
    engine::AudioSource* GetMusicChannel(const std::string& channel) const;
    bool DoesChannelExist(const std::string& channel) const;
    bool DoesMusicChannelExist(const std::string& channel) const;
    /// A new object "AudioChannel-<channel>" under this one with a player that does not play on
    /// creation nor loop, at `priority` (the engine's 0..256); not registered as a channel. None
    /// for an empty name, or when this object is in no scene.
    engine::AudioSource* CreateChannel(const std::string& channel, int priority);

    void Awake() override;
    void Start() override;
};

}  // namespace Yarnwick
