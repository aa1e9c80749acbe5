/*
 * Makes the audio classes known to content files under the field names scenes and assets use, then
 * installs the audio phase, so loaded content can sound without further setup.
 */
#include "engine/audio/AudioTypes.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/scene/Reflect.h"

namespace engine {

void RegisterAudioTypes() {
    RegisterAsset<AudioClip>("AudioClip").Field("file", &AudioClip::file);
    RegisterComponent<AudioSource>("AudioSource")
        .Field("clip", &AudioSource::clip)
        .Field("volume", &AudioSource::volume)
        .Field("loop", &AudioSource::loop)
        .Field("priority", &AudioSource::priority)
        .Field("play_on_awake", &AudioSource::play_on_awake);
    RegisterComponent<AudioListener>("AudioListener");
    EnsureAudioPhase();
}

}  // namespace engine
