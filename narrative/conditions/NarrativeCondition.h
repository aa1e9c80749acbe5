#pragma once
// A test that gates a narrative event, one of its lines or a dialogue choice. Each component carries
// one condition type, an operator and the ids and values it compares; it reads the current state
// record, the scene and the manager's rolled random values when asked.
#include <array>
#include <cmath>
#include <string>

#include "engine/core/RevisedString.h"
#include "engine/scene/Asset.h"
#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"
#include "narrative/state/RecordLookup.h"

namespace Yarnwick {

class Actor;
class ActorData;
class CustomCondition;
class QuestData;

/// What a condition tests (stored as a 32-bit integer; a value outside this list is never met).
enum class NarrativeConditionType {
    None = 0,
    IsVisible = 10,
    InsideRegion = 12,
    CountSceneObjects = 15,
    EventTriggered = 20,
    ActorRelation = 25,
    QuestStarted = 30,
    QuestActive = 32,
    QuestCompleted = 34,
    QuestFailed = 35,
    QuestProgress = 37,
    RandomValue = 90,
    CustomInt = 91,
    CustomFloat = 92,
    CustomString = 93,
    CustomCondition = 99,
};

/// The comparison of the comparing types; any other value is met.
enum class NarrativeConditionOperator {
    Equal = 0,
    NotEqual = 1,
    GreaterEqual = 2,
    LessEqual = 3,
    Greater = 4,
    Less = 5,
};

/// The polarity of the yes/no types; any value other than IsFalse keeps the raw answer.
enum class NarrativeConditionOperator2 {
    IsTrue = 0,
    IsFalse = 1,
};

/// For the custom-value types: compare with the condition's own value or with a second stored value.
enum class NarrativeConditionTargetType {
    Value = 0,
    Target = 1,
};

class NarrativeCondition;

namespace conditions {
/// Evaluates one condition of the type the evaluator is listed under.
using Evaluator = bool (*)(const NarrativeCondition& condition, Actor* player);
/// Every type value lies in 0..99: a dense table of evaluators by value (none where no type has the
/// value) answers IsMet, which runs every frame for every polled condition, with one bounds check and
/// one indirect call.
inline constexpr unsigned kEvaluatorCount = 100;
extern const std::array<Evaluator, kEvaluatorCount> kEvaluators;
}  // namespace conditions

class NarrativeCondition : public engine::Component {
public:
    // Authored (content files name the fields; ConditionTypes.cpp lists them). In memory, what a
    // polled value condition reads comes first, next to its remembered look-up, so that one
    // evaluation touches few cache lines.
    NarrativeConditionType type = NarrativeConditionType::None;
    NarrativeConditionOperator oper = NarrativeConditionOperator::Equal;
    NarrativeConditionOperator2 oper2 = NarrativeConditionOperator2::IsTrue;
    /// Custom-value types: `Target` compares with the value stored under `other_target_id`; any other
    /// value compares with `value_int`, `value_float` or `value_string`.
    NarrativeConditionTargetType target_type = NarrativeConditionTargetType::Value;
    int value_int = 0;
    float value_float = 0.0f;
    /// Run time: where the record value this condition reads was last found (the left operand), so
    /// that a condition polled every frame does not search the record each time.
    mutable RecordLookup lookup;
    /// Custom value id, region id, tag, progress name or random value id, by type.
    engine::RevisedString target_id;
    std::string value_string;
    engine::RevisedString other_target_id;
    /// The object of IsVisible and EventTriggered.
    engine::Ref<engine::SceneObject> value_object;
    /// The ActorData or QuestData of the actor and quest types; one of the wrong kind counts as none.
    engine::Asset* value_data = nullptr;
    CustomCondition* value_custom = nullptr;

    /// Whether the condition holds now for `player` (the triggerer; may be none, and only the
    /// CustomCondition type uses it).
    bool IsMet(Actor* player) const;
    /// Whether IsMet reads `player` at all (only the CustomCondition type does), so that a caller
    /// can skip finding the player for conditions that do not.
    bool UsesPlayer() const { return type == NarrativeConditionType::CustomCondition; }

    /// Left operand first. Equal, NotEqual, GreaterEqual, LessEqual, Greater, Less as their signs;
    /// any other operator value is met.
    static bool CompareInt(NarrativeConditionOperator oper, int ival1, int ival2);
    /// As CompareInt, exactly (no tolerance); when either is not a number, every operator but Equal
    /// is met.
    static bool CompareFloat(NarrativeConditionOperator oper, float fval1, float fval2);
    /// Strings are never ordered: Equal, GreaterEqual and LessEqual are met when the two are equal
    /// (ordinal, case-sensitive), NotEqual, Greater and Less when they differ; any other operator
    /// value is met.
    static bool CompareString(NarrativeConditionOperator oper, const std::string& sval1,
                              const std::string& sval2);

    /// `raw`, inverted when `oper2` is IsFalse.
    bool ApplyPolarity(bool raw) const { return oper2 == NarrativeConditionOperator2::IsFalse ? !raw : raw; }
    /// `value_data` when it is an actor definition, else none.
    ActorData* GetActorData() const;
    /// `value_data` when it is a quest, else none.
    QuestData* GetQuestData() const;

    // Run time: the same for the right operand of a Target comparison.
    mutable RecordLookup other_lookup;

    /// First frame: registers the referred definition and starts a shared custom asset once.
    void Start() override;
};

namespace conditions {
// The stored-value types (ValueConditions.h).
inline bool CustomInt(const NarrativeCondition& c, Actor* player);
inline bool CustomFloat(const NarrativeCondition& c, Actor* player);
inline bool CustomString(const NarrativeCondition& c, Actor* player);
}  // namespace conditions

inline bool NarrativeCondition::IsMet(Actor* player) const {
    // The stored-value types without the table's call: the poll evaluates them most.
    switch (type) {
        case NarrativeConditionType::CustomInt:
            return conditions::CustomInt(*this, player);
        case NarrativeConditionType::CustomFloat:
            return conditions::CustomFloat(*this, player);
        case NarrativeConditionType::CustomString:
            return conditions::CustomString(*this, player);
        default:
            break;
    }
    // An enumeration read from content or set by code may hold any integer; a negative one wraps to a
    // large index here and is refused with the others outside the table.
    const auto index = static_cast<unsigned>(type);
    if (index >= conditions::kEvaluatorCount) return false;
    const conditions::Evaluator evaluate = conditions::kEvaluators[index];
    return evaluate && evaluate(*this, player);
}

// The comparisons run for every polled condition: inline, so that each is a branch or two.
inline bool NarrativeCondition::CompareInt(NarrativeConditionOperator oper, int ival1, int ival2) {
    switch (oper) {
        case NarrativeConditionOperator::Equal:
            return ival1 == ival2;
        case NarrativeConditionOperator::NotEqual:
            return ival1 != ival2;
        case NarrativeConditionOperator::GreaterEqual:
            return ival1 >= ival2;
        case NarrativeConditionOperator::LessEqual:
            return ival1 <= ival2;
        case NarrativeConditionOperator::Greater:
            return ival1 > ival2;
        case NarrativeConditionOperator::Less:
            return ival1 < ival2;
    }
    return true;
}

inline bool NarrativeCondition::CompareFloat(NarrativeConditionOperator oper, float fval1, float fval2) {
    if (std::isnan(fval1) || std::isnan(fval2)) return oper != NarrativeConditionOperator::Equal;
    switch (oper) {
        case NarrativeConditionOperator::Equal:
            return fval1 == fval2;
        case NarrativeConditionOperator::NotEqual:
            return fval1 != fval2;
        case NarrativeConditionOperator::GreaterEqual:
            return fval1 >= fval2;
        case NarrativeConditionOperator::LessEqual:
            return fval1 <= fval2;
        case NarrativeConditionOperator::Greater:
            return fval1 > fval2;
        case NarrativeConditionOperator::Less:
            return fval1 < fval2;
    }
    return true;
}

inline bool NarrativeCondition::CompareString(NarrativeConditionOperator oper, const std::string& sval1,
                                              const std::string& sval2) {
    switch (oper) {
        case NarrativeConditionOperator::Equal:
        case NarrativeConditionOperator::GreaterEqual:
        case NarrativeConditionOperator::LessEqual:
            return sval1 == sval2;
        case NarrativeConditionOperator::NotEqual:
        case NarrativeConditionOperator::Greater:
        case NarrativeConditionOperator::Less:
            return sval1 != sval2;
    }
    return true;
}

/// Registers the condition component, the CustomCondition asset and the condition enumerations by
/// name for content files. Idempotent.
void RegisterConditionTypes();

}  // namespace Yarnwick

#include "narrative/conditions/ValueConditions.h"  // IWYU pragma: export
