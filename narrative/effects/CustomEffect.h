#pragma once
// The base of authored effect extensions: a game derives a data asset type from CustomEffect in C++,
// registers it by name (engine::RegisterAsset<MyEffect, CustomEffect>("MyEffect")) and authors asset
// files of that type, which effects of type CustomEffect name in `value_custom`.
#include "engine/scene/Asset.h"
#include "engine/scene/BoundEvent.h"

namespace Yarnwick {

class Actor;

class CustomEffect : public engine::Asset {
public:
    /// Set once Start() has run; never reset, so an asset shared by many effects starts once per
    /// process.
    bool inited = false;

    /// Called once, on the first frame of the first effect that refers to the asset. Base: nothing.
    virtual void Start() {}
    /// Performs the effect for `player` (the event's triggerer; may be none). Base: nothing.
    virtual void DoEffect(Actor* /*player*/) {}
};

/// A bound event whose listeners take one int, for a game's own components to declare and
/// raise (the owner decides who may raise it); nothing in the narrative package raises one.
template <class Owner>
using NarrativeEffectCallback = engine::BoundEvent<Owner, int>;

}  // namespace Yarnwick
