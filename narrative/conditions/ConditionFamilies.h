/*
 * Pairs condition types with the functions that answer them, as constant data that BuildTable
 * walks at compile time. The functions share one signature, so a type's number is enough to pick
 * one. Adding an entry without raising the count in the static_assert beside the table stops the
 * build.
 */
#pragma once
// The evaluators of the condition types, one file per family: the scene (SceneConditions.cpp), the
// story's actors and quests (StoryConditions.cpp), stored and rolled values (ValueConditions.cpp) and
// the custom asset (CustomCondition.cpp). NarrativeCondition::IsMet finds the evaluator of a type in
// one table built from these lists (conditions::kEvaluators).
#include <span>

#include "narrative/conditions/NarrativeCondition.h"

namespace Yarnwick::conditions {

struct Entry {
    NarrativeConditionType type;
    Evaluator evaluate;
};

// A missing object reads as not visible before polarity applies, so oper2 IsFalse is met without
// one.
bool IsVisible(const NarrativeCondition& c, Actor* player);
bool InsideRegion(const NarrativeCondition& c, Actor* player);
bool CountSceneObjects(const NarrativeCondition& c, Actor* player);
// A missing object or event fails before polarity applies, so IsFalse is not met either, unlike in
// IsVisible.
bool EventTriggered(const NarrativeCondition& c, Actor* player);
inline constexpr Entry kSceneConditions[] = {
    {NarrativeConditionType::IsVisible, IsVisible},
    {NarrativeConditionType::InsideRegion, InsideRegion},
    {NarrativeConditionType::CountSceneObjects, CountSceneObjects},
    {NarrativeConditionType::EventTriggered, EventTriggered},
};

bool ActorRelation(const NarrativeCondition& c, Actor* player);
// Holds for any status above 0, so a completed (2) or failed (3) quest still counts as started.
bool QuestStarted(const NarrativeCondition& c, Actor* player);
bool QuestActive(const NarrativeCondition& c, Actor* player);
bool QuestCompleted(const NarrativeCondition& c, Actor* player);
bool QuestFailed(const NarrativeCondition& c, Actor* player);
bool QuestProgress(const NarrativeCondition& c, Actor* player);
inline constexpr Entry kStoryConditions[] = {
    {NarrativeConditionType::ActorRelation, ActorRelation},
    {NarrativeConditionType::QuestStarted, QuestStarted},
    {NarrativeConditionType::QuestActive, QuestActive},
    {NarrativeConditionType::QuestCompleted, QuestCompleted},
    {NarrativeConditionType::QuestFailed, QuestFailed},
    {NarrativeConditionType::QuestProgress, QuestProgress},
};

bool RandomValue(const NarrativeCondition& c, Actor* player);
// NarrativeCondition.h declares the three Custom functions, and IsMet calls them without the
// table; their entries keep it complete for direct use.
inline constexpr Entry kValueConditions[] = {
    {NarrativeConditionType::RandomValue, RandomValue},
    {NarrativeConditionType::CustomInt, CustomInt},
    {NarrativeConditionType::CustomFloat, CustomFloat},
    {NarrativeConditionType::CustomString, CustomString},
};

bool Custom(const NarrativeCondition& c, Actor* player);
bool None(const NarrativeCondition& c, Actor* player);
inline constexpr Entry kOtherConditions[] = {
    {NarrativeConditionType::None, None},
    {NarrativeConditionType::CustomCondition, Custom},
};

// Spans let one loop walk lists of different lengths. A family left out here would leave its types
// without an evaluator in the table.
inline constexpr std::span<const Entry> kFamilies[] = {kSceneConditions, kStoryConditions, kValueConditions,
                                                       kOtherConditions};

}  // namespace Yarnwick::conditions
