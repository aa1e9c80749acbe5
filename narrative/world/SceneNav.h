#pragma once
// Loading scenes by name, for authored bindings and outside code. Loads go through the engine's scene
// loading, so a load asked for during a frame replaces the scene at the end of that frame, never
// under the callbacks that asked for it.
#include <string>

namespace Yarnwick {

class SceneNav {
public:
    /// Replaces the current scene with the scene of that name. A name that the build does not hold
    /// changes nothing.
    static void GoTo(const std::string& scene);
    /// Loads the active scene again (by the name the build knows it under).
    static void RestartLevel();
    /// The active scene's name, or empty when none runs.
    static std::string GetCurrentScene();
    /// Whether a scene of that name can be loaded (it is part of the build).
    static bool DoSceneExist(const std::string& scene);
};

}  // namespace Yarnwick
