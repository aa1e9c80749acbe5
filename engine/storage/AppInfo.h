#pragma once
// Facts about the running application that game code may show or store.
#include <string_view>

#include "engine/core/BuildInfo.h"

namespace engine {

/// The application's version string, as set in the build (for example "0.1.0").
inline std::string_view Version() {
    return build::kVersion;
}

}  // namespace engine
