#include "narrative/conditions/NarrativeCondition.h"

#include <cmath>

#include "narrative/conditions/ConditionFamilies.h"
#include "narrative/conditions/CustomCondition.h"
#include "narrative/definitions/ActorData.h"
#include "narrative/definitions/QuestData.h"

namespace Yarnwick {

namespace {

// Every type value lies in 0..99: a dense table of evaluators by value answers IsMet, which runs every
// frame for every polled condition, with one bounds check and one indirect call.
constexpr unsigned kTableSize = 100;

struct Table {
    conditions::Evaluator at[kTableSize] = {};
    int filled = 0;
    bool duplicate = false;
};

constexpr Table BuildTable() {
    Table t;
    for (const auto family : conditions::kFamilies) {
        for (const conditions::Entry& e : family) {
            const auto index = static_cast<unsigned>(e.type);
            if (t.at[index]) t.duplicate = true;
            t.at[index] = e.evaluate;
            ++t.filled;
        }
    }
    return t;
}

constexpr Table kTable = BuildTable();
static_assert(kTable.filled == 16 && !kTable.duplicate, "each condition type has exactly one evaluator");

}  // namespace

namespace conditions {
bool None(const NarrativeCondition& c, Actor*) {
    return c.oper2 != NarrativeConditionOperator2::IsFalse;
}
}  // namespace conditions

bool NarrativeCondition::IsMet(Actor* player) const {
    // An enumeration read from content or set by code may hold any integer; a negative one wraps to a
    // large index here and is refused with the others outside the table.
    const auto index = static_cast<unsigned>(type);
    if (index >= kTableSize) return false;
    const conditions::Evaluator evaluate = kTable.at[index];
    return evaluate && evaluate(*this, player);
}

bool NarrativeCondition::CompareInt(NarrativeConditionOperator oper, int ival1, int ival2) {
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

bool NarrativeCondition::CompareFloat(NarrativeConditionOperator oper, float fval1, float fval2) {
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

bool NarrativeCondition::CompareString(NarrativeConditionOperator oper, const std::string& sval1,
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
