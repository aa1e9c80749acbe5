#pragma once
// The splash scene's exit: the scene after it in the build order, once its time is up.
#include "engine/scene/Component.h"

class SplashLoadManager : public engine::Component {
public:
    // Authored.
    /// Seconds of game time from the first frame until the next scene is asked for.
    float _nextTime = 0;

    /// Asks for the scene whose build index follows the running scene's. The engine warns and keeps
    /// the running scene when there is none; a running scene that is not in the build list has no
    /// next scene, so it stays too.
    void SplashNextScene();

    void Start() override;
};
