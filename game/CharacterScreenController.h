#pragma once
// The first-run character screen: a name field, a hint label and (elsewhere on the screen) the photo
// selector. Once a name is confirmed the screen removes itself for good.
#include "engine/core/Callback.h"
#include "engine/core/Handle.h"
#include "engine/scene/Component.h"

namespace engine {
class InputField;
class Text;
}  // namespace engine

class CharacterScreenController : public engine::Component {
public:
    // Authored.
    engine::Ref<engine::InputField> nameInput;
    engine::Ref<engine::Text> infoArea;

    /// Raised with true when the screen stays up on its first frame (no profile yet), with false when
    /// it goes: on that first frame because a profile exists, or on a confirmed name.
    engine::Signal<CharacterScreenController, CharacterScreenController*, bool> onShowHide;

    /// The confirm button's call. An empty name (or no name field) shows "Please entry your name !"
    /// and writes nothing; any other text, spaces only included, is stored under "ProfileName" with 1
    /// under "CharacterScreen", logged, and the screen goes; the scene's ProfileManager, when there is
    /// one, then shows the new profile.
    void SelectProfile();

    /// On the first frame the screen removes itself when a profile exists.
    void Start() override;
};
