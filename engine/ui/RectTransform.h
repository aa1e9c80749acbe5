#pragma once
// A UI element's place: anchors in the parent's rectangle, a pivot, an anchored position and a size
// delta, all in the canvas's reference units. The layout phase turns them into a screen rectangle in
// pixels (origin bottom-left, as Input::MousePosition), which stays until the next layout.
#include <cstdint>

#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/scene/Component.h"

namespace engine {

class RectTransform : public Component {
public:
    Vector2 anchor_min() const { return anchor_min_; }
    void SetAnchorMin(Vector2 v);
    Vector2 anchor_max() const { return anchor_max_; }
    void SetAnchorMax(Vector2 v);
    Vector2 pivot() const { return pivot_; }
    void SetPivot(Vector2 v);
    Vector2 anchored_position() const { return anchored_position_; }
    void SetAnchoredPosition(Vector2 v);
    Vector2 size_delta() const { return size_delta_; }
    void SetSizeDelta(Vector2 v);

    /// The screen rectangle of the last layout; meaningful only when has_layout().
    const Rect& screen_rect() const { return screen_rect_; }
    /// False until a layout placed the element, and again once a layout left it out (switched off,
    /// or under an object that is not UI).
    bool has_layout() const { return has_layout_; }

    /// The rectangle that these values give inside `parent` (pixels) at `scale` pixels per unit.
    Rect Compute(const Rect& parent, float scale) const;

    /// Bumped by every change that can move an element: a layout with the same number and the same
    /// screen size would place everything where it is.
    static std::uint64_t revision() { return revision_; }
    /// For changes the setters cannot see (a sibling order changed by code).
    static void MarkLayoutDirty() { ++revision_; }

    void OnEnable() override { ++revision_; }
    void OnDisable() override { ++revision_; }

private:
    friend class UiLayout;
    Vector2 anchor_min_{0.5f, 0.5f};
    Vector2 anchor_max_{0.5f, 0.5f};
    Vector2 pivot_{0.5f, 0.5f};
    Vector2 anchored_position_{0, 0};
    Vector2 size_delta_{100, 100};
    Rect screen_rect_{};
    bool has_layout_ = false;
    static inline std::uint64_t revision_ = 1;
};

}  // namespace engine
