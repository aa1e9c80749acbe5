/*
 * Tells the reflection system which names content files use for the UI's types, and wires the UI
 * into the frame loop. One function does it all: the render types, then the event system's two
 * frame phases, then the components with their enums and the font asset. An entry made with a
 * getter and a setter goes through that setter when written, so side effects such as asking for a
 * layout still happen; an entry made with a member pointer writes the member directly.
 */
#include "engine/ui/UiTypes.h"

#include "engine/render/RenderTypes.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Reflect.h"
#include "engine/scene/Runtime.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace engine {

// The strings are what content files spell, apart from the C++ names: changing one breaks the
// files that use it, while a member can be renamed without touching content.
void RegisterUiTypes() {
    // The render types come first, as UI fields below refer to them: a canvas's camera, an image's
    // sprite.
    RegisterRenderTypes();
    // Dispatch runs in the update phase and Layout in the late one, so what a click moves is
    // placed in the same frame.
    Runtime::SetUpdatePhase(&EventSystem::Dispatch);
    Runtime::SetLatePhase(Runtime::LatePhase::kUiLayout, &EventSystem::Layout);
    RegisterComponent<EventSystem>("EventSystem");
    // All five go through setters that raise the layout revision; written directly, a changed
    // value would leave the element where the last layout put it.
    RegisterComponent<RectTransform>("RectTransform")
        .Property("anchor_min", &RectTransform::anchor_min, &RectTransform::SetAnchorMin)
        .Property("anchor_max", &RectTransform::anchor_max, &RectTransform::SetAnchorMax)
        .Property("pivot", &RectTransform::pivot, &RectTransform::SetPivot)
        .Property("anchored_position", &RectTransform::anchored_position, &RectTransform::SetAnchoredPosition)
        .Property("size_delta", &RectTransform::size_delta, &RectTransform::SetSizeDelta);
    RegisterEnum<RenderMode>("RenderMode", {{"ScreenSpaceOverlay", RenderMode::ScreenSpaceOverlay},
                                            {"ScreenSpaceCamera", RenderMode::ScreenSpaceCamera}});
    // Content says "camera" for the member render_camera. The camera, the plane distance and the
    // sort order are written with no setter call, unlike the other values.
    RegisterComponent<Canvas>("Canvas")
        .Property("render_mode", &Canvas::render_mode, &Canvas::SetRenderMode)
        .Field("camera", &Canvas::render_camera)
        .Field("plane_distance", &Canvas::plane_distance)
        .Property("scale_with_screen_size", &Canvas::scale_with_screen_size, &Canvas::SetScaleWithScreenSize)
        .Property("reference_resolution", &Canvas::reference_resolution, &Canvas::SetReferenceResolution)
        .Property("match", &Canvas::match, &Canvas::SetMatch)
        .Property("scale_factor", &Canvas::scale_factor, &Canvas::SetScaleFactor)
        .Field("sort_order", &Canvas::sort_order);
    RegisterComponent<CanvasGroup>("CanvasGroup")
        .Field("alpha", &CanvasGroup::alpha)
        .Field("interactable", &CanvasGroup::interactable)
        .Field("blocks_raycasts", &CanvasGroup::blocks_raycasts);
    RegisterComponent<Image>("Image")
        .Field("sprite", &Image::sprite)
        .Field("color", &Image::color)
        .Field("raycast_target", &Image::raycast_target);
    RegisterComponent<Button>("Button")
        .Field("interactable", &Button::interactable)
        .Field("normal_color", &Button::normal_color)
        .Field("highlighted_color", &Button::highlighted_color)
        .Field("pressed_color", &Button::pressed_color)
        .Field("disabled_color", &Button::disabled_color)
        .Field("onClick", &Button::onClick);
    RegisterEnum<GridLayoutGroup::Corner>("GridCorner",
                                          {{"UpperLeft", GridLayoutGroup::Corner::UpperLeft},
                                           {"UpperRight", GridLayoutGroup::Corner::UpperRight},
                                           {"LowerLeft", GridLayoutGroup::Corner::LowerLeft},
                                           {"LowerRight", GridLayoutGroup::Corner::LowerRight}});
    RegisterEnum<GridLayoutGroup::Axis>("GridAxis", {{"Horizontal", GridLayoutGroup::Axis::Horizontal},
                                                     {"Vertical", GridLayoutGroup::Axis::Vertical}});
    RegisterComponent<GridLayoutGroup>("GridLayoutGroup")
        .Property("cell_size", &GridLayoutGroup::cell_size, &GridLayoutGroup::SetCellSize)
        .Property("spacing", &GridLayoutGroup::spacing, &GridLayoutGroup::SetSpacing)
        .Property("start_corner", &GridLayoutGroup::start_corner, &GridLayoutGroup::SetStartCorner)
        .Property("start_axis", &GridLayoutGroup::start_axis, &GridLayoutGroup::SetStartAxis)
        .Property("column_count", &GridLayoutGroup::column_count, &GridLayoutGroup::SetColumnCount);
    // Both names can be authored, but FontAsset::OnAssetRead refuses an asset that sets both or
    // neither.
    RegisterAsset<FontAsset>("FontAsset").Field("system", &FontAsset::system).Field("file", &FontAsset::file);
    // The order of this table is free, but the enum's own is not: Text::LayOut takes the column
    // from the value modulo 3 and the row from the value divided by 3, so LowerCenter, 7, is
    // column 1 of row 2.
    RegisterEnum<TextAnchor>("TextAnchor", {{"UpperLeft", TextAnchor::UpperLeft},
                                            {"UpperCenter", TextAnchor::UpperCenter},
                                            {"UpperRight", TextAnchor::UpperRight},
                                            {"MiddleLeft", TextAnchor::MiddleLeft},
                                            {"MiddleCenter", TextAnchor::MiddleCenter},
                                            {"MiddleRight", TextAnchor::MiddleRight},
                                            {"LowerLeft", TextAnchor::LowerLeft},
                                            {"LowerCenter", TextAnchor::LowerCenter},
                                            {"LowerRight", TextAnchor::LowerRight}});
    RegisterEnum<HorizontalWrap>("HorizontalWrap",
                                 {{"Wrap", HorizontalWrap::Wrap}, {"Overflow", HorizontalWrap::Overflow}});
    RegisterEnum<VerticalOverflow>("VerticalOverflow", {{"Overflow", VerticalOverflow::Overflow},
                                                        {"Truncate", VerticalOverflow::Truncate}});
    // The values that shape the text go through setters that mark the label for a new layout;
    // color and raycast_target leave the shape alone and are plain fields. The number of visible
    // units has no entry here.
    RegisterComponent<Text>("Text")
        .Property("text", &Text::text, &Text::SetText)
        .Property("font", &Text::font, &Text::SetFont)
        .Property("font_size", &Text::font_size, &Text::SetFontSize)
        .Field("color", &Text::color)
        .Property("alignment", &Text::alignment, &Text::SetAlignment)
        .Property("horizontal_overflow", &Text::horizontal_overflow, &Text::SetHorizontalOverflow)
        .Property("vertical_overflow", &Text::vertical_overflow, &Text::SetVerticalOverflow)
        .Property("line_spacing", &Text::line_spacing, &Text::SetLineSpacing)
        .Field("raycast_target", &Text::raycast_target);
    // The text is written without raising onValueChanged, so loading a file calls no listener. The
    // two methods are registered by name beside the fields.
    RegisterComponent<InputField>("InputField")
        .Field("text_component", &InputField::text_component)
        .Field("placeholder", &InputField::placeholder)
        .Field("character_limit", &InputField::character_limit)
        .Property("text", &InputField::text, &InputField::SetTextWithoutNotify)
        .Field("interactable", &InputField::interactable)
        .Field("caret_color", &InputField::caret_color)
        .Field("caret_width", &InputField::caret_width)
        .Field("caret_blink_rate", &InputField::caret_blink_rate)
        .Field("onValueChanged", &InputField::onValueChanged)
        .Field("onEndEdit", &InputField::onEndEdit)
        .Method("ActivateInputField", &InputField::ActivateInputField)
        .Method("DeactivateInputField", &InputField::DeactivateInputField);
}

}  // namespace engine
