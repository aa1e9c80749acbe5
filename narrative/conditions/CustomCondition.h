#pragma once
// The extension point of conditions: a data asset whose test a game supplies in a subclass.
//
//   class AfterDark : public Yarnwick::CustomCondition {
//   public:
//       float hour = 20;
//       bool IsMet(Yarnwick::Actor* player) override;
//   };
//   engine::RegisterAsset<AfterDark, Yarnwick::CustomCondition>("AfterDark").Field("hour", &AfterDark::hour);
//
// A content file { "$type": "AfterDark", "hour": 21 } in a resource folder is then such an asset, and
// a NarrativeCondition of type CustomCondition refers to it by path in its `value_custom`.
#include "engine/scene/Asset.h"

namespace Yarnwick {

class Actor;

class CustomCondition : public engine::Asset {
public:
    /// Set once Start() has run; never reset, so an asset shared by many conditions starts once for
    /// the life of the process.
    bool inited = false;

    /// Called once, on the first frame of the first condition that refers to the asset.
    virtual void Start() {}
    /// Whether the condition holds for `player` (the triggerer of what is tested; may be none). The
    /// base answers true.
    virtual bool IsMet(Actor* player);
};

}  // namespace Yarnwick
