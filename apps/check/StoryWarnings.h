#pragma once
// The author's warnings: content that loads, but holds something that can never happen as written (an
// event nothing starts, a text code nothing fills, a region no actor can enter, a file nothing loads).
// Each is judged from what the content holds alone: code may start events and set values, so a warning
// says "the content never does this", not "this never happens". docs/authoring.md ("Checking a story") lists the rules.
#include <filesystem>
#include <vector>

#include "apps/check/Finding.h"

namespace check {

/// Registers the types a play session registers, opens the content folder (build.json, Scenes/,
/// Resources/), reads every scene of its build list without starting it, with the templates and
/// assets it reaches, and returns one Warning per case, ordered by file and place. A scene or file
/// that does not load gives no warning: refusing it is the content check's part. Nothing is played.
///
/// The resources read stay loaded for the life of the process (engine::Resources), so one process
/// checks one content folder; tests call engine::Resources::UnloadAllForTests() between folders.
std::vector<Finding> FindWarnings(const std::filesystem::path& content);

/// The number of files FindWarnings looks at for a content folder (the build list's scene files and
/// every file of its resource folders), for check::Summary.
int CountCheckedFiles(const std::filesystem::path& content);

}  // namespace check
