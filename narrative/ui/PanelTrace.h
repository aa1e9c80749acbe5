#pragma once
// Trace lines of the panels, beside the manager's (yw-run --trace):
//   t=<seconds> panelShow <panel path>            every Show
//   t=<seconds> panelHide <panel path>            every Hide
//   t=<seconds> panelText <panel path> "<title>" "<whole text>"      typed out, skipped to or shown at once
//   t=<seconds> panelChoices <panel path> 0:"<text>" 1:"<text>" ... highlighted <index>
//   t=<seconds> panelPortrait <panel path> <state>   the portrait's animation shows a new state
// The panels are observed, never listened to, so the trace changes nothing that counts listeners.
namespace engine {
class Scene;
}

namespace Yarnwick {

class NarrativeTrace;

/// Traces every panel of `scene`, switched on or not, for as long as each lives.
void AttachPanelTrace(NarrativeTrace& trace, engine::Scene& scene);

}  // namespace Yarnwick
