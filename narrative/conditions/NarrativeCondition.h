#pragma once
// A test that gates a narrative event, one of its lines or a dialogue choice. Each component carries
// one condition type, an operator and the ids and values it compares; it reads the current state
// record, the scene and the manager's rolled random values when asked.
#include <string>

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

class NarrativeCondition : public engine::Component {
public:
    // Authored, in this order.
    NarrativeConditionType type = NarrativeConditionType::None;
    NarrativeConditionOperator oper = NarrativeConditionOperator::Equal;
    NarrativeConditionOperator2 oper2 = NarrativeConditionOperator2::IsTrue;
    /// Custom-value types: `Target` compares with the value stored under `other_target_id`; any other
    /// value compares with `value_int`, `value_float` or `value_string`.
    NarrativeConditionTargetType target_type = NarrativeConditionTargetType::Value;
    /// Custom value id, region id, tag, progress name or random value id, by type.
    std::string target_id;
    std::string other_target_id;
    /// The object of IsVisible and EventTriggered.
    engine::Ref<engine::SceneObject> value_object;
    /// The ActorData or QuestData of the actor and quest types; one of the wrong kind counts as none.
    engine::Asset* value_data = nullptr;
    CustomCondition* value_custom = nullptr;
    int value_int = 0;
    float value_float = 0.0f;
    std::string value_string;

    /// Whether the condition holds now for `player` (the triggerer; may be none, and only the
    /// CustomCondition type uses it).
    bool IsMet(Actor* player) const;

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

    // Run time: where the record values this condition reads were last found (left and right
    // operand), so that a condition polled every frame does not search the record each time.
    mutable RecordLookup lookup;
    mutable RecordLookup other_lookup;

    /// First frame: registers the referred definition and starts a shared custom asset once.
    void Start() override;
};

/// Registers the condition component, the CustomCondition asset and the condition enumerations by
/// name for content files. Idempotent.
void RegisterConditionTypes();

}  // namespace Yarnwick
