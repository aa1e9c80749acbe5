/*
 * Finds the entries of a saved record that belong to events, quests or actors the story index does
 * not know, puts them into words and removes them. FindOrphans gathers them by id from the
 * record's optional maps. Describe and Counts only read that result, while DropOrphans takes it
 * back to a record and erases the entries. The result remembers which map each entry came from, so
 * entries() can count them and DropOrphans can go to the right maps without asking the index
 * again.
 */
#include "apps/check/SaveOrphans.h"

#include <map>

#include <nlohmann/json.hpp>

namespace check {
namespace {

// The JSON form adds the quotes and escapes control characters, so an id with a newline in it
// still takes up one line of the listing.
std::string Quote(const std::string& id) {
    // A record read from a file holds UTF-8 only; one made in memory might not, and a listing must
    // not stop there.
    return nlohmann::json(id).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

template <class N>
std::string Plural(N n, const char* one, const char* many) {
    return std::to_string(n) + ' ' + (n == 1 ? one : many);
}

// A number outside the known ones is printed as it is, so a quest with an unexpected status is
// still listed.
std::string StatusName(int status) {
    switch (status) {
        case 0:
            return "not started";
        case 1:
            return "active";
        case 2:
            return "completed";
        case 3:
            return "failed";
        default:
            return "status " + std::to_string(status);
    }
}

// A record without this map is left without it; nothing is created just to remove a key.
template <class V>
void Remove(std::optional<Yarnwick::RecordMap<V>>& map, const std::string& key) {
    if (map) map->Remove(key);
}

}  // namespace

// Counts entries of the record, not orphans: an event found in both maps adds 2, and a quest with
// a status and two progress keys adds 3.
std::size_t SaveOrphans::entries() const {
    std::size_t n = progress_keys.size() + actors.size();
    for (const OrphanEvent& e : events)
        n += (e.has_count ? 1 : 0) + (e.has_interval ? 1 : 0);
    for (const OrphanQuest& q : quests)
        n += (q.status ? 1 : 0) + q.progress_keys.size();
    return n;
}

SaveOrphans FindOrphans(const Yarnwick::NarrativeData& record, const StoryIndex& index) {
    SaveOrphans out;

    // Keyed by id so that an event present in both maps becomes one orphan, and the result comes
    // out sorted by id.
    std::map<std::string, OrphanEvent, std::less<>> events;
    if (record.trigger_counts)
        for (const auto& [id, count] : *record.trigger_counts)
            if (!index.HasEvent(id)) {
                OrphanEvent& e = events[id];
                e.id = id;
                e.starts = count;
                e.has_count = true;
            }
    if (record.trigger_interval)
        for (const auto& [id, last] : *record.trigger_interval)
            if (!index.HasEvent(id)) {
                // Finds the orphan that the counts loop made for this id, if there is one, and
                // leaves its start count alone.
                OrphanEvent& e = events[id];
                e.id = id;
                e.has_interval = true;
            }
    for (auto& [id, e] : events)
        out.events.push_back(std::move(e));

    // Filled from the status entries first, because the progress loop below looks for its owners
    // here. The transparent std::less<> lets find() take a string_view without building a string
    // for each prefix.
    std::map<std::string, OrphanQuest, std::less<>> quests;
    if (record.quests_status)
        for (const auto& [id, status] : *record.quests_status)
            if (!index.HasQuest(id)) quests[id] = OrphanQuest{id, status, {}};
    if (record.quests_progress)
        for (const auto& [key, value] : *record.quests_progress) {
            if (index.HasQuestOfProgress(key)) continue;
            // The longest quest id of the save's own status entries that the key starts with: "a-b-c"
            // is progress "c" of quest "a-b" rather than "b-c" of "a" when the save knows quest "a-b".
            OrphanQuest* owner = nullptr;
            // Prefixes are tried from short to long and a later match replaces an earlier one, so
            // the longest wins. The pointer stays valid because this loop adds nothing to the map.
            for (std::size_t dash = key.find('-'); dash != std::string::npos; dash = key.find('-', dash + 1))
                if (auto it = quests.find(std::string_view(key).substr(0, dash)); it != quests.end())
                    owner = &it->second;
            // Progress that matches no orphaned quest is kept apart under its whole key, so it is
            // still listed and dropped.
            if (owner)
                owner->progress_keys.push_back(key);
            else
                out.progress_keys.push_back(key);
        }
    for (auto& [id, q] : quests)
        out.quests.push_back(std::move(q));

    if (record.actor_values)
        for (const auto& [id, relation] : *record.actor_values)
            if (!index.HasActor(id)) out.actors.push_back({id, relation});
    return out;
}

// Gives one line to each orphan, so there can be fewer lines than entries() counts. An event with
// both a count and a last start time is described by its count alone.
std::vector<std::string> Describe(const SaveOrphans& orphans) {
    std::vector<std::string> lines;
    for (const OrphanEvent& e : orphans.events)
        lines.push_back("event " + Quote(e.id) +
                        (e.has_count ? " (started " + Plural(e.starts, "time", "times") + ")"
                                     : " (a last start time, no start count)"));
    for (const OrphanQuest& q : orphans.quests) {
        std::string what = q.status ? StatusName(*q.status) : "no status";
        if (!q.progress_keys.empty())
            what += ", " + Plural(q.progress_keys.size(), "progress entry", "progress entries");
        lines.push_back("quest " + Quote(q.id) + " (" + what + ")");
    }
    for (const std::string& key : orphans.progress_keys)
        lines.push_back("quest progress " + Quote(key));
    for (const OrphanActor& a : orphans.actors)
        lines.push_back("actor " + Quote(a.id) + " (relation " + std::to_string(a.relation) + ")");
    return lines;
}

std::string Counts(const SaveOrphans& orphans) {
    std::string out = Plural(orphans.events.size(), "event", "events") + ", " +
                      Plural(orphans.quests.size(), "quest", "quests") + ", ";
    // This part appears only when there is something to report, while the others are printed even
    // at zero, as in "0 events, 1 quest, 2 actors".
    if (!orphans.progress_keys.empty())
        out += Plural(orphans.progress_keys.size(), "progress entry of no quest",
                      "progress entries of no quest") +
               ", ";
    return out + Plural(orphans.actors.size(), "actor", "actors");
}

// Removes by the keys in `orphans` without checking them against a story again, so the orphans
// should come from this record as it now stands.
void DropOrphans(Yarnwick::NarrativeData& record, const SaveOrphans& orphans) {
    for (const OrphanEvent& e : orphans.events) {
        if (e.has_count) Remove(record.trigger_counts, e.id);
        if (e.has_interval) Remove(record.trigger_interval, e.id);
    }
    // Progress keys were stored whole, quest id included, so they serve as map keys unchanged.
    for (const OrphanQuest& q : orphans.quests) {
        if (q.status) Remove(record.quests_status, q.id);
        for (const std::string& key : q.progress_keys)
            Remove(record.quests_progress, key);
    }
    for (const std::string& key : orphans.progress_keys)
        Remove(record.quests_progress, key);
    for (const OrphanActor& a : orphans.actors)
        Remove(record.actor_values, a.id);
}

}  // namespace check
