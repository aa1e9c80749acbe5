/*
 * Keeps an element's placement values, each setter raising the shared revision number so that a
 * layout can tell something may have moved, and computes the pixel rectangle they give.
 */
#include "engine/ui/RectTransform.h"

namespace engine {

void RectTransform::SetAnchorMin(Vector2 v) {
    anchor_min_ = v;
    ++revision_;
}
void RectTransform::SetAnchorMax(Vector2 v) {
    anchor_max_ = v;
    ++revision_;
}
void RectTransform::SetPivot(Vector2 v) {
    pivot_ = v;
    ++revision_;
}
void RectTransform::SetAnchoredPosition(Vector2 v) {
    anchored_position_ = v;
    ++revision_;
}
void RectTransform::SetSizeDelta(Vector2 v) {
    size_delta_ = v;
    ++revision_;
}

// With the default values and a parent of 800 by 600 at the origin, a scale of 2 gives a 200 by
// 200 rectangle at (300, 200).
Rect RectTransform::Compute(const Rect& parent, float scale) const {
    const float ax = parent.x + parent.width * anchor_min_.x;
    const float ay = parent.y + parent.height * anchor_min_.y;
    const float aw = parent.width * (anchor_max_.x - anchor_min_.x);
    const float ah = parent.height * (anchor_max_.y - anchor_min_.y);
    const float w = aw + size_delta_.x * scale;
    const float h = ah + size_delta_.y * scale;
    // The pivot sits at its own share of the anchors' rectangle, moved by the anchored position.
    const float px = ax + aw * pivot_.x + anchored_position_.x * scale;
    const float py = ay + ah * pivot_.y + anchored_position_.y * scale;
    return {px - w * pivot_.x, py - h * pivot_.y, w, h};
}

}  // namespace engine
