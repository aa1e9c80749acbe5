#pragma once
// The marker over whoever is speaking: a world-space object (its look, a sprite, is authored) that
// follows the speaker's actor, turns its face parallel to the screen, and goes off shortly after the
// message ends. It shows every message whose actor definition asks for a bubble, of any dialogue type.
#include "engine/core/Callback.h"
#include "engine/core/Handle.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Component.h"

namespace engine {
class SceneObject;
}

namespace Yarnwick {

class DialogueMessage;
class NarrativeEventLine;

class ChatBubbleFX : public engine::Component {
public:
    /// The speaking actor's object, followed every frame; none once it is destroyed, and the bubble
    /// then stays where it was.
    engine::Ref<engine::SceneObject> target;
    /// Added to the target's position.
    engine::Vector3 offset;
    /// The message ended; the bubble goes off once `timer` passes kHideDelay.
    bool should_hide = false;
    /// Seconds since the bubble was last placed or since the message ended.
    float timer = 0;

    /// Seconds after a message's end during which a next message keeps the bubble on.
    static constexpr float kHideDelay = 0.1f;
    /// How far from the reference point a speaker is looked for.
    static constexpr float kSpeakerRange = 999.0f;

    /// For traces and tools (observers only): placed over `speaker` (true) or switched off (false).
    engine::Signal<ChatBubbleFX, ChatBubbleFX*, bool> onShowHide;

    void OnMsg(NarrativeEventLine* line, DialogueMessage* msg);
    void OnMsgEnd(NarrativeEventLine* line, DialogueMessage* msg);

    void Start() override;
    void Update() override;
};

}  // namespace Yarnwick
