#pragma once
// The shipped game's custom effects.
#include <string>

#include "narrative/effects/CustomEffect.h"

namespace story {

/// Writes its `text` to the log when it runs, so that a scene played by the runner shows in its
/// output where the story has got to.
class NoteEffect : public Yarnwick::CustomEffect {
public:
    std::string text;

    void DoEffect(Yarnwick::Actor* player) override;
};

/// Registers the effect asset types above for content files. Idempotent.
void RegisterStoryEffects();

}  // namespace story
