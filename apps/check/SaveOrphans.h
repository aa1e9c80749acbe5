#pragma once
// The ids a save holds that its content no longer defines: an event, a quest or an actor the author
// removed (or renamed) while players kept their saves. They are not faults of the save, which the game
// reads all the same; they are state the story can never read again, and a removed id that comes
// back later (an author restoring an event) would find its old starts and stop at its limit at once.
//
// What is looked at: the start counts and last start times (by event id), the quest status (by quest
// id) and progress (quest id + "-" + progress name), and the relations (by actor id). The custom
// values are not: no file of the content declares them (any effect, or the game's code, may set one
// under a new name), and the dialogue history is what the player was shown, whatever became of its
// speakers.
#include <optional>
#include <string>
#include <vector>

#include "apps/check/StoryIndex.h"
#include "narrative/state/NarrativeData.h"

namespace check {

struct OrphanEvent {
    std::string id;
    int starts = 0;             // the start count kept (0 when only a last start time is)
    bool has_count = false;     // kept in trigger_counts
    bool has_interval = false;  // kept in trigger_interval
};

struct OrphanQuest {
    std::string id;
    std::optional<int> status;               // its entry in quests_status, when it has one
    std::vector<std::string> progress_keys;  // its entries in quests_progress
};

struct OrphanActor {
    std::string id;
    int relation = 0;
};

/// Each group in the record's key order (byte order), so that a listing is the same on every run.
struct SaveOrphans {
    std::vector<OrphanEvent> events;
    std::vector<OrphanQuest> quests;
    /// Progress entries of no quest at all: no quest of the content, nor a quest of the save's status
    /// entries, is a prefix of the key (followed by '-'), so the quest they belonged to cannot be named.
    std::vector<std::string> progress_keys;
    std::vector<OrphanActor> actors;

    bool empty() const { return events.empty() && quests.empty() && progress_keys.empty() && actors.empty(); }
    /// Map entries that dropping them removes.
    std::size_t entries() const;
};

SaveOrphans FindOrphans(const Yarnwick::NarrativeData& record, const StoryIndex& index);

/// One line each, events first, then quests (and progress of no quest), then actors:
///   event "EggD" (started 2 times)
///   event "Crows" (a last start time, no start count)
///   quest "eggs" (active, 1 progress entry)
///   quest progress "old-count" (3)
///   actor "bram" (relation 4)
/// Ids are quoted as JSON strings, so that an id holding a quote or a line break stays on its line.
std::vector<std::string> Describe(const SaveOrphans& orphans);

/// "1 event, 1 quest, 0 actors", with "2 progress entries of no quest" before the actors when there are.
std::string Counts(const SaveOrphans& orphans);

/// Removes the entries of `orphans` from `record`, and nothing else: a map keeps its place (an emptied
/// map stays an empty map, a null one stays null).
void DropOrphans(Yarnwick::NarrativeData& record, const SaveOrphans& orphans);

}  // namespace check
