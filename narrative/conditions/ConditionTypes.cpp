// The condition types for content files: the component with every authored field in order, the
// custom asset base and the enumerations by name.
#include "engine/scene/Reflect.h"
#include "narrative/conditions/CustomCondition.h"
#include "narrative/conditions/NarrativeCondition.h"

namespace Yarnwick {

// Binds names in content files to enumerators and member pointers. Content refers to these
// strings, so renaming one breaks files that use it, while a C++ member can be renamed freely if
// its string stays.
void RegisterConditionTypes() {
    using T = NarrativeConditionType;
    // The names stand apart from the numbers, which have gaps (QuestFailed is 35, QuestProgress
    // 37). A new type needs a line here as well as an evaluator, or content cannot name it.
    engine::RegisterEnum<NarrativeConditionType>("NarrativeConditionType",
                                                 {{"None", T::None},
                                                  {"IsVisible", T::IsVisible},
                                                  {"InsideRegion", T::InsideRegion},
                                                  {"CountSceneObjects", T::CountSceneObjects},
                                                  {"EventTriggered", T::EventTriggered},
                                                  {"ActorRelation", T::ActorRelation},
                                                  {"QuestStarted", T::QuestStarted},
                                                  {"QuestActive", T::QuestActive},
                                                  {"QuestCompleted", T::QuestCompleted},
                                                  {"QuestFailed", T::QuestFailed},
                                                  {"QuestProgress", T::QuestProgress},
                                                  {"RandomValue", T::RandomValue},
                                                  {"CustomInt", T::CustomInt},
                                                  {"CustomFloat", T::CustomFloat},
                                                  {"CustomString", T::CustomString},
                                                  {"CustomCondition", T::CustomCondition}});
    using O = NarrativeConditionOperator;
    // One list serves integers, floats and strings, but strings have no order: there GreaterEqual
    // acts as Equal, and Greater as NotEqual.
    engine::RegisterEnum<NarrativeConditionOperator>("NarrativeConditionOperator",
                                                     {{"Equal", O::Equal},
                                                      {"NotEqual", O::NotEqual},
                                                      {"GreaterEqual", O::GreaterEqual},
                                                      {"LessEqual", O::LessEqual},
                                                      {"Greater", O::Greater},
                                                      {"Less", O::Less}});
    // Used by the yes/no types in place of oper; the comparing types ignore it.
    engine::RegisterEnum<NarrativeConditionOperator2>(
        "NarrativeConditionOperator2",
        {{"IsTrue", NarrativeConditionOperator2::IsTrue}, {"IsFalse", NarrativeConditionOperator2::IsFalse}});
    // Picks the right operand of the stored-value types: with Target, CustomInt compares the
    // values stored under target_id and other_target_id, and value_int is not read.
    engine::RegisterEnum<NarrativeConditionTargetType>(
        "NarrativeConditionTargetType",
        {{"Value", NarrativeConditionTargetType::Value}, {"Target", NarrativeConditionTargetType::Target}});

    // Start skips an asset whose flag is already set, so content that sets it to true keeps the
    // asset's Start from being called.
    engine::RegisterAsset<CustomCondition>("CustomCondition").Field("inited", &CustomCondition::inited);

    // The remembered look-ups are left out because they are run-time state. Which fields matter
    // depends on the type: CustomInt with GreaterEqual, target_id "coins" and value_int 3 is met
    // when 5 is stored, and not when nothing is, since that reads as 0.
    engine::RegisterComponent<NarrativeCondition>("NarrativeCondition")
        .Field("type", &NarrativeCondition::type)
        .Field("oper", &NarrativeCondition::oper)
        .Field("oper2", &NarrativeCondition::oper2)
        .Field("target_type", &NarrativeCondition::target_type)
        .Field("target_id", &NarrativeCondition::target_id)
        .Field("other_target_id", &NarrativeCondition::other_target_id)
        .Field("value_object", &NarrativeCondition::value_object)
        .Field("value_data", &NarrativeCondition::value_data)
        .Field("value_custom", &NarrativeCondition::value_custom)
        .Field("value_int", &NarrativeCondition::value_int)
        .Field("value_float", &NarrativeCondition::value_float)
        .Field("value_string", &NarrativeCondition::value_string);
}

}  // namespace Yarnwick
