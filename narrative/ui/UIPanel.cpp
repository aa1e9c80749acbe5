/*
 * Show and Hide set the direction and tell listeners, while Update moves the opacity that way each
 * frame and ends a fade-out through AfterHide.
 */
#include "narrative/ui/UIPanel.h"

#include <algorithm>

#include "engine/scene/SceneObject.h"
#include "engine/scene/Time.h"

namespace Yarnwick {

void UIPanel::Awake() {
    canvas_group = GetComponent<engine::CanvasGroup>();
    SetAlpha(0);
    visible = false;
}

void UIPanel::Update() {
    const float rate = visible ? display_speed : -display_speed;
    // At speed 2 and a 0.1 s frame, a fully opaque panel that hides loses 0.2 per frame; the clamp
    // stops it at 0.
    const float alpha = std::clamp(GetAlpha() + rate * engine::Time::FrameDuration(), 0.0f, 1.0f);
    SetAlpha(alpha);
    // A panel that has just begun to show can be as faint as a hidden one, so opacity alone can't
    // decide.
    if (alpha < kHiddenAlpha && !visible) AfterHide();
}

void UIPanel::Toggle(bool instant) {
    if (visible)
        Hide(instant);
    else
        Show(instant);
}

void UIPanel::Show(bool instant) {
    visible = true;
    object().SetActive(true);
    // At a speed of 0 the opacity would never move, so it jumps instead.
    if (instant || display_speed < kInstantSpeed) SetAlpha(1);
    onShow.Invoke();
    onShowHide.Invoke(this, true);
}

void UIPanel::Hide(bool instant) {
    visible = false;
    // The object stays on: the next frame step sees the opacity and switches it off.
    if (instant || display_speed < kInstantSpeed) SetAlpha(0);
    onHide.Invoke();
    onShowHide.Invoke(this, false);
}

void UIPanel::AfterHide() {
    object().SetActive(false);
}

void UIPanel::SetVisible(bool visi) {
    if (visi && !visible)
        Show(false);
    else if (!visi && visible)
        Hide(false);
}

float UIPanel::GetAlpha() const {
    if (const engine::CanvasGroup* g = canvas_group.get()) return g->alpha;
    return alpha_;
}

void UIPanel::SetAlpha(float alpha) {
    alpha_ = alpha;
    if (engine::CanvasGroup* g = canvas_group.get()) g->alpha = alpha;
}

}  // namespace Yarnwick
