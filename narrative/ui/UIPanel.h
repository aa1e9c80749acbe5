#pragma once
// The base of every window of the story's interface: it fades its whole scene object in and out by
// driving one opacity, switches the object off once it has faded out, and tells listeners whenever
// it is asked to show or hide.
#include "engine/core/Callback.h"
#include "engine/core/Handle.h"
#include "engine/scene/BoundEvent.h"
#include "engine/scene/Component.h"
#include "engine/ui/Canvas.h"

namespace Yarnwick {

class UIPanel : public engine::Component {
public:
    /// Opacity change per second while fading; below kInstantSpeed every show and hide is instant.
    float display_speed = 2.0f;
    /// Raised at the end of every Show and Hide, also when nothing changed. Content binds them.
    engine::BoundEvent<UIPanel> onShow;
    engine::BoundEvent<UIPanel> onHide;
    /// The group on the panel's own object, found on creation. Without one the panel keeps the
    /// opacity itself, so it still fades (invisibly) and switches its object off.
    engine::Ref<engine::CanvasGroup> canvas_group;
    /// Where the panel is heading: true from Show on, false from Hide on.
    bool visible = false;

    static constexpr float kInstantSpeed = 0.01f;
    /// Below this a hidden panel counts as faded out.
    static constexpr float kHiddenAlpha = 0.01f;

    /// Raised after onShow (true) and onHide (false), for traces and tools: observers only.
    engine::Signal<UIPanel, UIPanel*, bool> onShowHide;

    virtual void Toggle(bool instant);
    virtual void Show(bool instant);
    virtual void Hide(bool instant);
    /// Switches the panel's object off; the frame step calls it once a hide has faded out.
    virtual void AfterHide();
    /// Fades towards `visi`; does nothing (and raises nothing) when the panel already heads there.
    void SetVisible(bool visi);
    bool IsVisible() const { return visible; }
    /// The group's opacity, or the panel's own when it has no group.
    float GetAlpha() const;

    void Awake() override;
    void Update() override;

private:
    void SetAlpha(float alpha);
    float alpha_ = 0;
};

}  // namespace Yarnwick
