#pragma once
// A row of buttons of which one is highlighted (green, the others white), optionally remembering the
// choice in the settings store. Each button calls ButtonSelect with its own index (bound in content).
#include <string>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/scene/Component.h"

namespace engine {
class Button;
}

class ImageSelector : public engine::Component {
public:
    // Authored. Each button's selection shows in the colour of the Image on its object.
    std::vector<engine::Ref<engine::Button>> buttons;
    /// When set, ButtonSelect stores the chosen index under useKey.
    bool isUsePhoto = false;
    std::string useKey;

    /// Logs the value followed by "Button Char", highlights button `value` and stores the value when
    /// isUsePhoto. A value that names no button is ignored.
    void ButtonSelect(int value);

    /// On creation the selector shows the stored choice (isUsePhoto with a key; button 0 when nothing
    /// or a value naming no button is stored), so that creating it again never loses the choice.
    void Awake() override;
};
