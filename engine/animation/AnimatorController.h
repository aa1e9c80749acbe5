#pragma once
// An animation controller, as a data asset ("$type": "AnimatorController"): named parameters (bools
// and triggers), states that each show a sprite, a tint and a scale, and the transitions between them.
//
//   { "$type": "AnimatorController", "default_state": "Idle",
//     "parameters": [ { "name": "Talk", "kind": "Trigger" } ],
//     "states": [ { "name": "Idle", "duration": 0.25 },
//                 { "name": "Talk", "color": "#FFE0B0", "scale": [1.08, 1.08, 1], "duration": 0.15 } ],
//     "transitions": [ { "from": "any", "to": "Talk", "conditions": [ { "parameter": "Talk" } ] },
//                      { "from": "Talk", "to": "Idle", "exit_time": 3 } ] }
//
// A state's colour and scale are reached linearly over its `duration` seconds from what the object
// showed when the state was entered; its sprite (when it has one) shows at once. A looping state
// starts that blend again from its entry values each time its duration has passed.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Expected.h"
#include "engine/math/Color.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Asset.h"

namespace engine {

class Sprite;

enum class AnimatorParameterKind { Bool, Trigger };

struct AnimatorParameter {
    std::string name;
    AnimatorParameterKind kind = AnimatorParameterKind::Bool;
    /// A bool's value after a reset; ignored for a trigger, which always starts unset.
    bool default_value = false;
};

struct AnimatorState {
    std::string name;
    /// None keeps whatever sprite the object shows.
    Sprite* sprite = nullptr;
    Color color = Color::White();
    Vector3 scale = Vector3::One();
    /// Seconds over which the colour and scale are reached; 0 reaches them at once.
    float duration = 0;
    bool loop = false;
};

/// Holds when the bool named `parameter` equals `value`, or, for a trigger, when it is pending
/// (`value` is not read then).
struct AnimatorCondition {
    std::string parameter;
    bool value = true;
};

struct AnimatorTransition {
    /// A state's name, or "any" for every state.
    std::string from = "any";
    std::string to;
    /// Every one must hold. The triggers among them are consumed when the transition is taken.
    std::vector<AnimatorCondition> conditions;
    /// Negative: none. Otherwise the transition waits until the state has run this share of its
    /// duration (1 = once the blend is done; more than 1 counts on past the end or across loops).
    float exit_time = -1;
};

class AnimatorController : public Asset {
public:
    static constexpr std::string_view kAnyState = "any";

    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorState> states;
    /// Left empty, the first state.
    std::string default_state;
    std::vector<AnimatorTransition> transitions;

    /// Index of the parameter named exactly `name`, or -1.
    int FindParameter(std::string_view name) const;
    /// Index of the state named exactly `name`, or -1.
    int FindState(std::string_view name) const;
    int default_state_index() const { return default_index_; }

    /// Resolved names, filled by OnAssetRead: per transition, its source state (-1 for any), its
    /// target, and per condition its parameter.
    struct Resolved {
        int from = -1;
        int to = 0;
        std::vector<int> parameters;
    };
    const std::vector<Resolved>& resolved() const { return resolved_; }

    /// Refuses a controller whose names do not resolve, or that has no state.
    Status OnAssetRead() override;
    /// The same checks for a controller built in code; true when it can be used.
    Status Resolve() { return OnAssetRead(); }

private:
    std::vector<Resolved> resolved_;
    int default_index_ = -1;
};

}  // namespace engine
