/*
 * Plays effects and music on named channels, creating each channel's player on the first play and
 * reusing it afterwards. Both play methods follow one path: look up the channel, remember the
 * requested volume, create and register a player if none is alive, then decide whether the new
 * clip may start. Effects and music keep separate player maps but share one volume map, so the
 * latest volume given for a name serves both when RefreshVolume recomputes them.
 */
#include "narrative/audio/TheAudio.h"

#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace Yarnwick {

namespace {
constexpr const char* kChannelPrefix = "AudioChannel-";
constexpr int kChannelPriority = 128;
constexpr float kDefaultSfxVolume = 0.8f;
constexpr float kDefaultMusicVolume = 0.4f;

using Channels = std::map<std::string, engine::Ref<engine::AudioSource>, std::less<>>;

// A name that was never registered and one whose player was destroyed both come back as null, so
// callers need a single check before creating a player.
engine::AudioSource* Find(const Channels& channels, const std::string& channel) {
    auto it = channels.find(channel);
    return it == channels.end() ? nullptr : it->second.get();
}
}  // namespace

void TheAudio::Awake() {
    _instance = this;  // a later manager replaces an earlier one
}

void TheAudio::Start() {
    engine::AudioListener::SetVolume(master_volume);
}

engine::AudioSource* TheAudio::CreateChannel(const std::string& channel, int priority) {
    engine::Scene* s = scene();
    if (channel.empty() || !s) return nullptr;
    engine::SceneObject& o = s->CreateObject(kChannelPrefix + channel, &object());
    auto& player = o.AddComponent<engine::AudioSource>();
    player.play_on_awake = false;
    player.loop = false;
    player.priority = priority;
    return &player;
}

void TheAudio::PlaySFX(const std::string& channel, engine::AudioClip* sound, float vol, bool priority) {
    if (channel.empty() || !sound) return;
    engine::AudioSource* player = GetChannel(channel);
    // Stored before the early return below, so a refused sound still changes what RefreshVolume
    // later applies to the one playing.
    channels_volume.insert_or_assign(channel, vol);
    if (!player) {
        player = CreateChannel(channel, kChannelPriority);
        if (!player) return;
        // Overwrites instead of inserting, because a destroyed player leaves its dead entry under
        // this name.
        channels_sfx.insert_or_assign(channel, engine::Ref<engine::AudioSource>(player));
    }
    if (!priority && player->isPlaying()) return;
    player->clip = sound;
    // With sfx_volume 0.5 and vol 0.8 the player gets 0.4; master_volume is not included, since
    // the listener applies it.
    player->volume = sfx_volume * vol;
    player->Play();
    onSoundStart.Invoke(channel, sound, player->volume);
}

void TheAudio::PlayMusic(const std::string& channel, engine::AudioClip* music, float vol, bool loop) {
    if (channel.empty() || !music) return;
    engine::AudioSource* player = GetMusicChannel(channel);
    channels_volume.insert_or_assign(channel, vol);
    if (!player) {
        player = CreateChannel(channel, kChannelPriority);
        if (!player) return;
        channels_music.insert_or_assign(channel, engine::Ref<engine::AudioSource>(player));
    }
    // The loop flag is skipped too, so a repeated request cannot change looping while the piece
    // plays.
    if (player->isPlaying() && player->clip == music) return;
    player->clip = music;
    player->volume = music_volume * vol;
    player->loop = loop;
    player->Play();
    onMusicStart.Invoke(channel, music, player->volume);
}

void TheAudio::StopMusic(const std::string& channel) {
    engine::AudioSource* player = GetMusicChannel(channel);
    if (!player) return;
    // Read before Stop, which ends playback; observers then hear only about music that was really
    // cut off.
    const bool was_playing = player->isPlaying();
    player->Stop();
    if (was_playing) onMusicStop.Invoke(channel);
}

bool TheAudio::IsMusicPlaying(const std::string& channel) const {
    const engine::AudioSource* player = GetMusicChannel(channel);
    return player && player->isPlaying();
}

void TheAudio::RefreshVolume() {
    engine::AudioListener::SetVolume(master_volume);
    // The fallback serves players put in the maps by other code, since both play methods record a
    // volume before registering.
    auto last = [this](const std::string& name, float otherwise) {
        auto it = channels_volume.find(name);
        return it == channels_volume.end() ? otherwise : it->second;
    };
    for (const auto& [name, player] : channels_sfx)
        if (player) player->volume = sfx_volume * last(name, kDefaultSfxVolume);
    for (const auto& [name, player] : channels_music)
        if (player) player->volume = music_volume * last(name, kDefaultMusicVolume);
}

engine::AudioSource* TheAudio::GetChannel(const std::string& channel) const {
    return Find(channels_sfx, channel);
}
engine::AudioSource* TheAudio::GetMusicChannel(const std::string& channel) const {
    return Find(channels_music, channel);
}
bool TheAudio::DoesChannelExist(const std::string& channel) const {
    return GetChannel(channel) != nullptr;
}
bool TheAudio::DoesMusicChannelExist(const std::string& channel) const {
    return GetMusicChannel(channel) != nullptr;
}

}  // namespace Yarnwick
