/*
 * Checks an animation controller and turns its names into indices, so that playback does not
 * compare strings to find states or conditions. Parameters and states are checked before the
 * transitions that refer to them, and the first problem ends the read with an error that starts
 * with its path in the asset, such as "/transitions/2/to". Only a full pass leaves one resolved
 * entry per transition together with a valid default index, which is the pair Animator::Reset
 * tests before it plays anything.
 */
#include "engine/animation/AnimatorController.h"

#include <cmath>

namespace engine {

namespace {
std::string Quoted(std::string_view name) {
    return "\"" + std::string(name) + "\"";
}
}  // namespace

// Returns the first match, which the duplicate check in OnAssetRead depends on.
int AnimatorController::FindParameter(std::string_view name) const {
    for (std::size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == name) return static_cast<int>(i);
    return -1;
}

int AnimatorController::FindState(std::string_view name) const {
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i].name == name) return static_cast<int>(i);
    return -1;
}

Status AnimatorController::OnAssetRead() {
    // Old results go first, so a controller that is resolved again and fails does not keep indices
    // from its earlier lists.
    resolved_.clear();
    default_index_ = -1;
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        const std::string where = "/parameters/" + std::to_string(i) + "/name: ";
        if (parameters[i].name.empty()) return MakeError(where + "a parameter needs a name");
        // With the names A, B, A, index 2 finds the first A at 0, and the mismatch reveals the
        // duplicate.
        if (FindParameter(parameters[i].name) != static_cast<int>(i))
            return MakeError(where + "a second parameter named " + Quoted(parameters[i].name));
    }
    if (states.empty()) return MakeError("/states: a controller needs at least one state");
    for (std::size_t i = 0; i < states.size(); ++i) {
        const std::string where = "/states/" + std::to_string(i);
        const AnimatorState& s = states[i];
        if (s.name.empty()) return MakeError(where + "/name: a state needs a name");
        // "any" stands for every state in a transition's `from`, so no state may take the name.
        if (s.name == kAnyState) return MakeError(where + "/name: \"any\" is no state's name");
        if (FindState(s.name) != static_cast<int>(i))
            return MakeError(where + "/name: a second state named " + Quoted(s.name));
        // Written as a negated >= so that NaN fails too, since comparisons with NaN are false;
        // isfinite then rejects infinity.
        if (!(s.duration >= 0) || !std::isfinite(s.duration))
            return MakeError(where + "/duration: " + std::to_string(s.duration) +
                             " is not 0 or more seconds");
    }
    default_index_ = default_state.empty() ? 0 : FindState(default_state);
    if (default_index_ < 0) return MakeError("/default_state: no state named " + Quoted(default_state));
    for (std::size_t i = 0; i < transitions.size(); ++i) {
        const std::string where = "/transitions/" + std::to_string(i);
        const AnimatorTransition& t = transitions[i];
        Resolved r;
        // Here -1 means both "any" and "not found", so the next test looks at the name again to
        // tell them apart.
        r.from = t.from == kAnyState ? -1 : FindState(t.from);
        if (t.from != kAnyState && r.from < 0)
            return MakeError(where + "/from: no state named " + Quoted(t.from) + " (nor \"any\")");
        r.to = FindState(t.to);
        if (r.to < 0) return MakeError(where + "/to: no state named " + Quoted(t.to));
        if (!std::isfinite(t.exit_time))
            return MakeError(where + "/exit_time: " + std::to_string(t.exit_time) + " is not a number");
        for (std::size_t c = 0; c < t.conditions.size(); ++c) {
            const int p = FindParameter(t.conditions[c].parameter);
            if (p < 0)
                return MakeError(where + "/conditions/" + std::to_string(c) +
                                 "/parameter: no parameter named " + Quoted(t.conditions[c].parameter));
            // One index is added per condition, in order and with repeats kept, because
            // ConditionsHold pairs the two lists by position.
            r.parameters.push_back(p);
        }
        // Added only once the whole transition has resolved, so an error part way leaves fewer
        // entries than transitions and the animator will not play it.
        resolved_.push_back(std::move(r));
    }
    return {};
}

}  // namespace engine
