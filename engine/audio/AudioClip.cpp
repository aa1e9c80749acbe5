#include "engine/audio/AudioClip.h"

namespace engine {

const Status& AudioClip::Load() const {
    if (status_) return *status_;
    if (file.empty()) {
        status_ = Status(
            MakeError((path().empty() ? std::string("audio clip") : path()) + ": names no sound file"));
        return *status_;
    }
    auto decoded = DecodeSoundFile(ResourceFolder() / file);
    if (decoded) {
        pcm_ = std::move(decoded).value();
        status_ = Status::Ok();
    } else {
        status_ = Status(decoded.error());
    }
    return *status_;
}

const Pcm* AudioClip::pcm() const {
    return Load() ? &*pcm_ : nullptr;
}

float AudioClip::length() const {
    const Pcm* p = pcm();
    return p ? static_cast<float>(p->length()) : 0.0f;
}
int AudioClip::channels() const {
    const Pcm* p = pcm();
    return p ? p->channels : 0;
}
int AudioClip::frequency() const {
    const Pcm* p = pcm();
    return p ? p->frequency : 0;
}
std::size_t AudioClip::samples() const {
    const Pcm* p = pcm();
    return p ? p->frames() : 0;
}

void AudioClip::SetPcm(Pcm pcm) {
    pcm_ = std::move(pcm);
    status_ = Status::Ok();
}

}  // namespace engine
