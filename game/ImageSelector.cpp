/*
 * Keeps one button of a list highlighted. Awake restores the stored position and hands it to
 * ButtonSelect, which paints the images and, with isUsePhoto set, stores the position.
 */
#include "game/ImageSelector.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/math/Color.h"
#include "engine/scene/SceneObject.h"
#include "engine/storage/Settings.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"

void ImageSelector::Awake() {
    int value = 0;
    if (isUsePhoto && !useKey.empty()) value = engine::Settings::GetInt(useKey, 0);
    // A stored 5 with four buttons falls back to 0; with no buttons at all, ButtonSelect then
    // returns at once.
    if (value < 0 || value >= static_cast<int>(buttons.size())) value = 0;
    ButtonSelect(value);
}

void ImageSelector::ButtonSelect(int value) {
    if (value < 0 || value >= static_cast<int>(buttons.size())) return;
    engine::Log::Info(std::to_string(value) + "Button Char");
    // All images turn white before one turns green, so the previous choice need not be remembered.
    for (const auto& ref : buttons)
        if (engine::Button* b = ref.get())
            if (auto* image = b->object().GetComponent<engine::Image>())
                image->color = engine::Color::White();
    if (engine::Button* chosen = buttons[static_cast<std::size_t>(value)].get())
        if (auto* image = chosen->object().GetComponent<engine::Image>())
            image->color = engine::Color{0, 1, 0, 1};
    if (isUsePhoto) engine::Settings::SetInt(useKey, value);
}
