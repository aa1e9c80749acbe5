/*
 * Plays the engine's clips through SDL_mixer. Open starts the audio output and records the format
 * it got; Start converts a clip on first use, keeps the result in chunks_, picks a channel and
 * notes the voice there. The calls that take a voice id find its channel through ChannelOf, so
 * they do nothing to a voice that has ended or lost its channel. channels_ is indexed by the
 * mixer's channel number.
 */
#include "frontend/MixerDevice.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "engine/audio/AudioClip.h"

namespace frontend {

namespace {
// Gives some text even when SDL has none, because Open takes an empty `why` for success.
std::string SdlError() {
    const char* e = SDL_GetError();
    return e && *e ? e : "unknown error";
}
// The sound libraries below SDL (ALSA's, say) print their own complaints on stderr while SDL tries a
// device; the window says what happened in one line of its own, so theirs go nowhere meanwhile.
class QuietStderr {
public:
    QuietStderr() {
        // Text already buffered goes to the real stderr before the switch.
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        // Without a saved copy stderr could not be restored, so it is then left as it is.
        if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
        if (null >= 0) close(null);
    }
    ~QuietStderr() {
        if (saved_ < 0) return;
        dup2(saved_, STDERR_FILENO);
        close(saved_);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_ = -1;
};
}  // namespace

engine::Expected<std::unique_ptr<MixerDevice>> MixerDevice::Open(int channels) {
    std::string why;
    {
        // Lives only for this block, so stderr is back before Open returns.
        QuietStderr quiet;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            why = SdlError();
        } else if (Mix_OpenAudio(48000, AUDIO_S16SYS, 2, 1024) != 0) {
            why = SdlError();
            // Undoes the successful init, since no MixerDevice will exist to do so.
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
    }
    if (!why.empty()) return engine::MakeError("no sound device (" + why + ")");
    std::unique_ptr<MixerDevice> d(new MixerDevice());
    int frequency = 0, out_channels = 0;
    Uint16 format = 0;
    // Asks what was really opened: ChunkOf must convert to exactly this, as the raw chunks it
    // makes are played unconverted.
    Mix_QuerySpec(&frequency, &format, &out_channels);
    d->frequency_ = frequency;
    d->format_ = format;
    d->output_channels_ = out_channels;
    Mix_AllocateChannels(channels);
    // An argument of -1 changes nothing and returns the number of channels there are.
    d->channels_.resize(static_cast<std::size_t>(Mix_AllocateChannels(-1)));
    return d;
}

MixerDevice::~MixerDevice() {
    // Playback stops before the chunks it reads are freed. Mix_FreeChunk leaves the sample bytes
    // alone, as the vectors in chunks_ own them.
    Mix_HaltChannel(-1);
    for (auto& [clip, converted] : chunks_)
        Mix_FreeChunk(converted.chunk);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* MixerDevice::ChunkOf(const engine::AudioClip& clip) {
    if (auto it = chunks_.find(&clip); it != chunks_.end()) return it->second.chunk;
    const engine::Pcm* pcm = clip.pcm();
    if (!pcm || pcm->samples.empty()) return nullptr;
    // The clip's float samples at its rate and channels, to the mixer's format, rate and channels.
    SDL_AudioStream* stream =
        SDL_NewAudioStream(AUDIO_F32SYS, static_cast<Uint8>(pcm->channels), pcm->frequency, format_,
                           static_cast<Uint8>(output_channels_), frequency_);
    if (!stream) return nullptr;
    Converted converted;
    // The flush tells the stream that no more input comes, so that it releases the samples its
    // resampler holds back.
    const bool put = SDL_AudioStreamPut(stream, pcm->samples.data(),
                                        static_cast<int>(pcm->samples.size() * sizeof(float))) == 0 &&
                     SDL_AudioStreamFlush(stream) == 0;
    if (put) {
        converted.bytes.resize(static_cast<std::size_t>(SDL_AudioStreamAvailable(stream)));
        const int got =
            SDL_AudioStreamGet(stream, converted.bytes.data(), static_cast<int>(converted.bytes.size()));
        converted.bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    }
    SDL_FreeAudioStream(stream);
    if (converted.bytes.empty()) return nullptr;
    // The chunk points at these bytes without copying them, so they must not be resized from here
    // on.
    converted.chunk = Mix_QuickLoad_RAW(converted.bytes.data(), static_cast<Uint32>(converted.bytes.size()));
    if (!converted.chunk) return nullptr;
    Mix_Chunk* chunk = converted.chunk;
    chunks_.emplace(
        &clip, std::move(converted));  // the bytes stay where the chunk points: vectors move their buffer
    return chunk;
}

int MixerDevice::ChannelOf(engine::VoiceId voice) const {
    // 0 marks a free channel, so looking it up would match one.
    if (voice == 0) return -1;
    // A channel keeps its voice's id after the sound ends; Mix_Playing tells whether it is still
    // heard.
    for (std::size_t i = 0; i < channels_.size(); ++i)
        if (channels_[i].voice == voice) return Mix_Playing(static_cast<int>(i)) ? static_cast<int>(i) : -1;
    return -1;
}

void MixerDevice::ApplyVolume(int channel) {
    const float v = channels_[static_cast<std::size_t>(channel)].volume * listener_;
    // Adding 0.5 rounds to the nearest step: 0.8 * 0.5 * 128 = 51.2 gives 51.
    Mix_Volume(channel, static_cast<int>(v * MIX_MAX_VOLUME + 0.5f));
}

engine::VoiceId MixerDevice::Start(const engine::AudioClip& clip, float volume, bool loop, int priority) {
    // Taken first, so that a voice that cannot be played still gets an id of its own.
    const engine::VoiceId id = next_++;
    Mix_Chunk* chunk = ChunkOf(clip);
    if (!chunk) return id;
    int channel = -1;
    for (std::size_t i = 0; i < channels_.size() && channel < 0; ++i)
        if (!Mix_Playing(static_cast<int>(i))) channel = static_cast<int>(i);
    if (channel < 0) {
        // Every channel busy: the least important voice, the oldest of equals, unless it matters more.
        int victim = -1;
        for (std::size_t i = 0; i < channels_.size(); ++i) {
            const Channel& c = channels_[i];
            if (victim < 0 || c.priority > channels_[static_cast<std::size_t>(victim)].priority ||
                (c.priority == channels_[static_cast<std::size_t>(victim)].priority &&
                 c.order < channels_[static_cast<std::size_t>(victim)].order))
                victim = static_cast<int>(i);
        }
        // Lower numbers matter more: a victim of priority 100 yields to a new voice of 100 or 50,
        // but not to one of 128. With no channels at all there is no victim.
        if (victim < 0 || channels_[static_cast<std::size_t>(victim)].priority < priority) {
            ++dropped_;
            return id;
        }
        Mix_HaltChannel(victim);
        ++stolen_;
        channel = victim;
    }
    Channel& c = channels_[static_cast<std::size_t>(channel)];
    // Filled in before playing, so the sound starts at its own volume and not at the last voice's.
    c = Channel{id, priority, order_++, volume};
    ApplyVolume(channel);
    // -1 repeats until stopped, 0 plays once.
    if (Mix_PlayChannel(channel, chunk, loop ? -1 : 0) < 0) {
        c.voice = 0;
        ++dropped_;
        return id;
    }
    ++started_;
    return id;
}

void MixerDevice::Stop(engine::VoiceId voice) {
    const int channel = ChannelOf(voice);
    if (channel < 0) return;
    Mix_HaltChannel(channel);
    channels_[static_cast<std::size_t>(channel)].voice = 0;
}

void MixerDevice::SetVolume(engine::VoiceId voice, float volume) {
    const int channel = ChannelOf(voice);
    if (channel < 0) return;
    // Kept without the listener's factor, so that SetListenerVolume can work out the product anew.
    channels_[static_cast<std::size_t>(channel)].volume = volume;
    ApplyVolume(channel);
}

void MixerDevice::SetListenerVolume(float volume) {
    listener_ = volume;
    for (std::size_t i = 0; i < channels_.size(); ++i)
        ApplyVolume(static_cast<int>(i));
}

bool MixerDevice::IsPlaying(engine::VoiceId voice) const {
    return ChannelOf(voice) >= 0;
}

int MixerDevice::ChannelVolume(engine::VoiceId voice) const {
    const int channel = ChannelOf(voice);
    // A volume of -1 only reads the current one.
    return channel < 0 ? -1 : Mix_Volume(channel, -1);
}

}  // namespace frontend
