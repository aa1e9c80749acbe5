#pragma once
// Trace lines of the panels, beside the manager's (yw-run --trace):
//   t=<seconds> panelShow <panel path>            every Show
//   t=<seconds> panelHide <panel path>            every Hide
//   t=<seconds> panelText <panel path> "<title>" "<whole text>"      typed out, skipped to or shown at once
//   t=<seconds> panelChoices <panel path> 0:"<text>" 1:"<text>" ... highlighted <index>
//   t=<seconds> bubbleShow <bubble path> over <speaker path>   every time a message places the bubble
//   t=<seconds> bubbleHide <bubble path>                        when it goes off after a message's end
//   t=<seconds> panelPortrait <panel path> <state>   the portrait's animation shows a new state
//   t=<seconds> journal <panel path> filter=<filter>: "<title>" [active|completed|failed]; ...
//                                    the journal's rows, when it opens or rebuilds them while shown
//                                    ("(none)" for no rows)
// The panels and bubbles are observed, never listened to, so the trace changes nothing that counts
// listeners.
namespace engine {
class Scene;
}

namespace Yarnwick {

class NarrativeTrace;

/// Traces every panel and speech bubble of `scene`, switched on or not, for as long as each lives.
void AttachPanelTrace(NarrativeTrace& trace, engine::Scene& scene);

}  // namespace Yarnwick
