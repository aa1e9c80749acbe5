#pragma once
// The ids a content folder gives the story: the event ids of its narrative events, the quest ids of its
// quest definitions and the actor ids of its actor definitions. These are the keys a save's record is
// kept under (start counts and last start times by event id, quest status by quest id and progress by
// quest id + "-" + progress name, relations by actor id), so the index says which of a save's keys
// the content still knows.
//
// It is read as the game reads the content, without playing any of it: every scene file of Scenes/
// (listed in the build list or not) is loaded into a scene that never starts, and every data asset and
// template of Resources/ is loaded by its resource path. An event may live in a scene, in a template
// that a scene or an effect copies, or in an actor's dialogue template; a definition may lie in any
// resource folder, since conditions and effects name them by path wherever they are.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "engine/core/Expected.h"

namespace check {

struct StoryIndex {
    std::set<std::string, std::less<>> events;
    std::set<std::string, std::less<>> quests;
    std::set<std::string, std::less<>> actors;
    int scenes = 0;          // scene files loaded
    int resource_files = 0;  // data assets and templates loaded (textures are not read)

    bool HasEvent(std::string_view id) const { return events.find(id) != events.end(); }
    bool HasQuest(std::string_view id) const { return quests.find(id) != quests.end(); }
    bool HasActor(std::string_view id) const { return actors.find(id) != actors.end(); }
    /// Whether a key of the record's quest progress belongs to a quest of the content: it is that
    /// quest's id, a '-', and a progress name. Progress names are not declared anywhere (conditions
    /// and effects name them), and quest ids may hold '-' themselves, so any quest id that the key
    /// starts with (followed by '-') claims it.
    // Inline, so that a program that only lists a record's ids against an index does not link the
    // loading of content.
    bool HasQuestOfProgress(std::string_view key) const {
        for (std::size_t dash = key.find('-'); dash != std::string_view::npos; dash = key.find('-', dash + 1))
            if (HasQuest(key.substr(0, dash))) return true;
        return false;
    }
};

/// Indexes the content folder at `root` (build.json, Scenes/, Resources/). The component and asset
/// types its files use must be registered first, as a play session registers them. Any file that does
/// not load is an error naming it: an index that missed a file's ids would call them unknown.
///
/// It points the engine's resources at the folder (as opening the content for play does), and what it
/// loads stays loaded for the life of the process.
engine::Expected<StoryIndex> IndexContent(const std::filesystem::path& root);

}  // namespace check
