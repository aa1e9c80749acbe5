#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <string_view>

namespace engine {

namespace {

// A path inside the resource folder: relative, parts split by '/', none empty, "." or "..".
bool IsInsidePath(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos ||
        path.find('\0') != std::string_view::npos)
        return false;
    for (std::size_t start = 0; start <= path.size();) {
        const std::size_t slash = std::min(path.find('/', start), path.size());
        const std::string_view part = path.substr(start, slash - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = slash + 1;
    }
    return true;
}

// Whether a symbolic link on the way leads the file out of the folder.
bool LeadsOutside(const std::filesystem::path& folder, const std::filesystem::path& file) {
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::weakly_canonical(folder, ec);
    if (ec) return true;
    const std::filesystem::path real = std::filesystem::weakly_canonical(file, ec);
    if (ec) return true;
    auto r = real.begin();
    for (auto b = base.begin(); b != base.end(); ++b, ++r) {
        if (b->empty()) continue;  // the trailing "" of a folder written with a slash
        if (r == real.end() || *r != *b) return true;
    }
    return false;
}

}  // namespace

const Status& AudioClip::Load() const {
    if (status_) return *status_;
    // A fault of the field is in the asset's own file, at the field.
    const std::string field = path().empty() ? std::string("audio clip")
                                             : (ResourceFolder() / (path() + ".json")).string() + ": /file";
    const std::filesystem::path sound = ResourceFolder() / file;
    if (file.empty()) {
        status_ = Status(MakeError(field + ": names no sound file"));
    } else if (!IsInsidePath(file)) {
        status_ = Status(MakeError(field + ": \"" + file + "\" is not a path inside the resource folder"));
    } else if (LeadsOutside(ResourceFolder(), sound)) {
        status_ = Status(MakeError(sound.string() + ": leads outside " + ResourceFolder().string()));
    } else if (std::error_code ec; !std::filesystem::exists(sound, ec)) {
        // A file that is not there has no place of its own: the fault is the field that names it.
        status_ = Status(MakeError(field + ": no such sound file \"" + file + "\""));
    } else if (auto decoded = DecodeSoundFile(sound); decoded) {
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
