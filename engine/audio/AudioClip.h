#pragma once
// A sound, as a data asset: a JSON file naming the sound file it plays ({"$type": "AudioClip", "file":
// "Sounds/blip.wav"}, the file relative to the resource folder). The sound file is read and decoded the
// first time something asks for the clip's samples or their length, not when the asset loads: content
// may name clips that no run plays (a headless run, the save tool), and a scene should not fail to load,
// nor pay for decoding, over a sound it may never play. The result, samples or refusal, is kept.
#include <cstddef>
#include <optional>
#include <string>

#include "engine/audio/SoundFile.h"
#include "engine/scene/Asset.h"

namespace engine {

class AudioClip : public Asset {
public:
    /// The sound file, relative to the resource folder.
    std::string file;

    /// Decodes the file on first call; the refusal names the file and the byte of the fault.
    const Status& Load() const;
    /// The decoded sound, or nullptr when the file was refused.
    const Pcm* pcm() const;

    /// In seconds; 0 for a refused file.
    float length() const;
    int channels() const;
    int frequency() const;
    /// Frames (one sample per channel each).
    std::size_t samples() const;

    /// Gives the clip decoded samples of its own, in place of a file (sounds made by code).
    void SetPcm(Pcm pcm);

private:
    mutable std::optional<Pcm> pcm_;
    mutable std::optional<Status> status_;
};

}  // namespace engine
