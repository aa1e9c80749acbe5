#pragma once
// Moves to a scene by its build index: from a menu button, or by itself after a delay.
#include "engine/scene/Component.h"

class SceneChangerManager : public engine::Component {
public:
    // Authored.
    /// Build index that SceneChanger loads.
    int sceneNumber = 0;
    /// Whether SceneChanger runs by itself, autoNextTime seconds of game time after the first frame.
    bool isAutoNext = false;
    float autoNextTime = 0;

    /// Asks for scene `sceneNumber`. An index outside the build list keeps the running scene; the
    /// engine's warning says so.
    void SceneChanger();
    /// Asks for scene `sceneValue`, as SceneChanger does; for buttons, which give the index.
    void SceneChangerWithValue(int sceneValue);

    void Start() override;
};
