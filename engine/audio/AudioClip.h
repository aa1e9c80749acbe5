#pragma once
// A sound, as a data asset: the sound file it plays. Playing it is the audio device's business.
#include <string>

#include "engine/scene/Asset.h"

namespace engine {

class AudioClip : public Asset {
public:
    /// The sound file, relative to the resource folder.
    std::string file;
};

}  // namespace engine
