#pragma once
// A level's opening: the walking character's camera rig for the first seconds, then the car's for
// good, with the first mission's text.
#include "engine/core/Callback.h"
#include "engine/core/Handle.h"
#include "engine/scene/Component.h"

namespace engine {
class SceneObject;
class Text;
}  // namespace engine

class LevelController : public engine::Component {
public:
    static constexpr float kStartDelay = 4.0f;
    static constexpr const char* kMissionText = "Mission1:Go to farm area";

    // Authored. Each may be left out (or be gone); LevelStart then skips it.
    engine::Ref<engine::Text> infoText;
    engine::Ref<engine::SceneObject> CarCam;
    engine::Ref<engine::SceneObject> CharacterCam;

    /// Raised when the mission text has been put on the label (not when there is no label).
    engine::Signal<LevelController, LevelController*> onMissionShown;

    /// Shows the mission text, switches the car's rig on and the character's off.
    void LevelStart();

    void Start() override;
};
