#pragma once
// A story played from files: a content folder (build list, the scene "Fuzz", its assets and
// templates) and a play script, loaded through the content loader and run through the frame loop of
// a headless runner. The story fuzzer builds these; the tests replay what it found.
//
// The play script is the bundle's file "play", one action a line:
//   steps N          N frames of the runner's frame duration
//   step SECONDS     one frame of that length
//   tap KEY          the key goes down and up before the next frame ("Space", "J", ...)
//   click BUTTON     a mouse click (0 left, 1 right) in the middle of the screen
//   choose INDEX     the manager's SelectChoice(INDEX), as the dialogue panel does
//   stop             the manager's StopDialogue(), as the panel's close does
//   move PATH X Y Z  puts the object at that world position (its body takes it into the physics step)
// Unknown lines are skipped. However long the script, no more than kMaxFrames frames are run.
#include <filesystem>
#include <string>
#include <vector>

#include "tests/engine/content/ContentBundle.h"

namespace story_test {

inline constexpr long kMaxFrames = 400;
/// The scene that a story bundle plays.
inline constexpr const char* kSceneName = "Fuzz";

struct PlayReport {
    /// The scene loaded and ran; otherwise `refusal` says why the content was refused.
    bool loaded = false;
    std::string refusal;
    long frames = 0;
    /// Objects in the scene when the script ended, children included.
    long objects = 0;
};

/// Writes `files` into `folder` (emptied first), opens it as the content and plays the scene with the
/// script of the file "play". Process-wide story state (the state record, the definition registries,
/// the loaded assets) is cleared before and after, so that one story does not leak into the next. The
/// component and asset types must be registered by the caller.
PlayReport Play(const std::vector<content_test::BundleFile>& files, const std::filesystem::path& folder);

/// Clears what the story keeps across scenes in the process: the state record, the actor and quest
/// registries and every loaded asset (whose pointers those registries hold).
void ResetStoryState();

}  // namespace story_test
