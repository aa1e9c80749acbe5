#pragma once
// Turns the frame's raw input into the few presses the narrative interface understands: talk, journal,
// cancel and a latched arrow direction. A game with a gamepad system of its own plugs it in through the
// hooks, so this component never needs to know that system.
#include "engine/core/Callback.h"
#include "engine/core/Handle.h"
#include "engine/input/Input.h"
#include "engine/math/Vector2.h"
#include "engine/scene/Component.h"

namespace Yarnwick {

class NarrativeControls : public engine::Component {
public:
    engine::Key talk_key = engine::Key::Space;
    engine::Key journal_key = engine::Key::J;
    engine::Key cancel_key = engine::Key::Backspace;
    bool mouse_controls = true;
    /// Also gates the arrow direction and the gamepad hooks.
    bool keyboard_controls = true;

    engine::Signal<NarrativeControls> onPressTalk;
    engine::Signal<NarrativeControls> onPressJournal;
    engine::Signal<NarrativeControls> onPressCancel;
    engine::Signal<NarrativeControls> onPressTalkMouse;
    engine::Signal<NarrativeControls> onPressCancelMouse;
    engine::Signal<NarrativeControls, engine::Vector2> onPressArrow;

    bool gamepad_linked = false;
    engine::MoveAction gamepad_menu;
    engine::PressAction gamepad_talk;
    engine::PressAction gamepad_journal;
    engine::PressAction gamepad_cancel;
    /// Raised once per frame update, after the gamepad presses were read.
    engine::Signal<NarrativeControls> gamepad_update;

    /// The last arrow direction raised, and whether it is still held.
    engine::Vector2 ui_move;
    bool ui_moved = false;

    /// Held letter and arrow keys plus the gamepad's menu direction, summed and not normalised.
    engine::Vector2 GetArrowControl() const;
    engine::Vector2 GetUIMove() const { return ui_move; }

    void OnPressTalk(bool mouse);
    void OnPressCancel(bool mouse);
    void OnPressJournal();
    void OnPressArrow(engine::Vector2 arrow);

    /// The last created instance; none once it is destroyed.
    static NarrativeControls* Get() { return _instance.get(); }

    void Awake() override;
    void Update() override;

private:
    static inline engine::Ref<NarrativeControls> _instance;
};

}  // namespace Yarnwick
