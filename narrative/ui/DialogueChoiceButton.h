#pragma once
// One button of the dialogue panel, standing for one choice of the line on screen. Content binds its
// button's click to OnClick.
#include "engine/core/Handle.h"
#include "engine/scene/Component.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace Yarnwick {

class DialogueChoice;

class DialogueChoiceButton : public engine::Component {
public:
    /// The choice's text.
    engine::Ref<engine::Text> text;
    /// Drawn while the keyboard selection is on this button; optional.
    engine::Ref<engine::Image> highlight;
    /// The button's own rectangle, found on creation.
    engine::Ref<engine::RectTransform> rect;
    /// The index of the choice in its line.
    int index = 0;

    void ShowButton(int index, const DialogueChoice& choice);
    void HideButton();
    void SetHighlight(bool visible);
    /// Picks the choice; it asks neither whether the panel is shown nor whether the text is typed.
    void OnClick();
    engine::RectTransform* GetRect() const { return rect.get(); }

    void Awake() override;
};

}  // namespace Yarnwick
