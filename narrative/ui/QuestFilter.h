#pragma once
// Which quests of its list the journal shows. Content files name the filters; code may rely on the
// values.
namespace Yarnwick {

enum class QuestFilter { None = 0, Active = 10, Completed = 20, Failed = 30 };

}  // namespace Yarnwick
