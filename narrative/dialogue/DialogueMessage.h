#pragma once
// A message a line of dialogue shows: its speaker, its text (which may carry codes), how long an
// in-game message stays up and how long the flow waits after it.
#include <string>

#include "engine/scene/BoundEvent.h"
#include "engine/scene/Component.h"

namespace engine {
class AudioClip;
}

namespace Yarnwick {

class ActorData;
class NarrativeManager;

class DialogueMessage : public engine::Component {
public:
    ActorData* actor = nullptr;
    std::string text;
    /// Name of the portrait animation trigger.
    std::string anim;
    /// Played on the "dialogue" channel when the dialogue panel shows the message.
    engine::AudioClip* audio_clip = nullptr;
    /// Seconds an in-game message stays up.
    float duration = 4.0f;
    /// Seconds the flow waits after the message.
    float pause = 0.0f;
    engine::BoundEvent<NarrativeManager> onStart;
    engine::BoundEvent<NarrativeManager> onEnd;

    /// The text with its codes replaced.
    std::string GetText() const;
};

}  // namespace Yarnwick
