/*
 * Builds the evaluator table at compile time and readies the assets a condition refers to.
 * BuildTable puts each family entry at the index of its type's number, and kEvaluators exposes the
 * result to IsMet.
 */
#include "narrative/conditions/NarrativeCondition.h"

#include <array>

#include "narrative/conditions/ConditionFamilies.h"
#include "narrative/conditions/CustomCondition.h"
#include "narrative/definitions/ActorData.h"
#include "narrative/definitions/QuestData.h"

namespace Yarnwick {

namespace {

struct Table {
    std::array<conditions::Evaluator, conditions::kEvaluatorCount> at = {};
    int filled = 0;
    bool duplicate = false;
};

constexpr Table BuildTable() {
    Table t;
    for (const auto family : conditions::kFamilies) {
        for (const conditions::Entry& e : family) {
            // QuestStarted, for example, fills slot 30. A type numbered 100 or more would index
            // past the array, which constant evaluation rejects.
            const auto index = static_cast<unsigned>(e.type);
            if (t.at[index]) t.duplicate = true;
            t.at[index] = e.evaluate;
            ++t.filled;
        }
    }
    return t;
}

constexpr Table kTable = BuildTable();
// The count alone is not enough: 16 entries with one type listed twice would leave another type
// without an evaluator.
static_assert(kTable.filled == 16 && !kTable.duplicate, "each condition type has exactly one evaluator");

}  // namespace

// Constant initialization means that code running during static start-up already sees the full
// table.
constinit const std::array<conditions::Evaluator, conditions::kEvaluatorCount> conditions::kEvaluators =
    kTable.at;

namespace conditions {
// The raw answer is true, so only IsFalse makes this type fail.
bool None(const NarrativeCondition& c, Actor*) {
    return c.oper2 != NarrativeConditionOperator2::IsFalse;
}
}  // namespace conditions

ActorData* NarrativeCondition::GetActorData() const {
    return dynamic_cast<ActorData*>(value_data);
}

QuestData* NarrativeCondition::GetQuestData() const {
    return dynamic_cast<QuestData*>(value_data);
}

void NarrativeCondition::Start() {
    if (ActorData* actor = GetActorData()) ActorData::Load(actor);
    if (QuestData* quest = GetQuestData()) QuestData::Load(quest);
    if (value_custom && !value_custom->inited) {
        // Set before Start, so a Start that reaches another condition of the same asset does not
        // start it again.
        value_custom->inited = true;
        value_custom->Start();
    }
}

}  // namespace Yarnwick
