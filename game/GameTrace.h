#pragma once
// Trace lines of the game shell, beside the story's (yw-run --trace), for what the player sees of it:
//   t=<seconds> characterScreen <path> shown|gone   the first-run screen stays up on its first frame,
//                                                   or goes (a profile was stored before, or a name
//                                                   was confirmed)
//   t=<seconds> profile <path> "<name>"              the menu's profile display shows the stored name
//   t=<seconds> mission <label path> "<text>"        the level's mission text was put on its label
//   t=<seconds> checkpoint <path> reached            the player reached a checkpoint; the status lines
//                                                   of every checkpoint the mode changes follow
//   t=<seconds> restart <player path> at <path>      a restart put the player at a checkpoint or the
//                                                   spawn point
//   t=<seconds> adsPanel <path> shown|gone           the ad-time panel went up, or was dismissed
//   t=<seconds> storySave <moment> "<name>" <file>   the story was saved: at a checkpoint, on leaving
//                                                   the scene, on quitting or by a call; the file is
//                                                   relative to the data folder, so traces of runs
//                                                   on different folders read alike
//   t=<seconds> storySave <moment> "<name>" failed: <why>
// Every component is observed, never listened to, so the trace changes nothing that counts listeners.
namespace engine {
class Scene;
}

namespace Yarnwick {
class NarrativeTrace;
}

/// Traces the game shell's components of `scene`, switched on or not, for as long as each lives.
void AttachGameTrace(Yarnwick::NarrativeTrace& trace, engine::Scene& scene);
