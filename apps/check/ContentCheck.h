#pragma once
// The author's check of a whole content folder (yw-run --check): every file the loaders read is
// loaded as a play session would load it, without playing anything, and the first fault of each file
// that is refused becomes an error finding. A damaged file never keeps the others from being checked.
#include <cstdio>
#include <filesystem>
#include <vector>

#include "apps/check/Finding.h"

namespace check {

struct ContentReport {
    std::vector<Finding> findings;  // in the order the files were checked
    int files_checked = 0;
};

/// Registers every type a play session registers (engine, story package, character, game shell, demo
/// components, the shipped story's extensions). Idempotent.
void RegisterPlayTypes();

/// Checks the content folder at `root`: build.json (and that every scene it lists has its file), every
/// scene file under Scenes/ (listed or not), and every template and asset under Resources/ (data
/// assets, textures with their settings, the sound files that clips name). Faults of references to
/// other files count against the file that holds the reference; a file that uses a refused one is
/// refused too, with the other file's fault quoted.
///
/// The resource cache is the process's: the check empties it first, so that files are read as they
/// are now. Pointers to assets loaded before the check dangle after it; a check runs in a process of
/// its own (yw-run --check) or in tests.
ContentReport CheckContent(const std::filesystem::path& root);

/// yw-run --check: the faults of the refused files, then the author's warnings (StoryWarnings.h; only
/// once no file is refused), one line each, then the summary line, on `out`. 1 when a file is refused, or with `strict` when there
/// is a warning; 0 otherwise.
int RunContentCheck(const std::filesystem::path& root, std::FILE* out, bool strict = false);

}  // namespace check
