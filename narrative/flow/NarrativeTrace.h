#pragma once
// A line for every callback of the narrative manager, as it fires:
//   t=<game seconds, 3 decimals> <callback> <details>
// and, attached to the audio channel manager, a line for every sound and piece of music it starts or
// stops. Authors read it to follow a scene (yw-run --trace); tests compare it.
#include <functional>
#include <string>

namespace Yarnwick {

class NarrativeManager;
class TheAudio;

/// `text` in double quotes as the trace lines show texts: a quote or a backslash escaped with a
/// backslash, a line break as \n, so that every text stays on its line.
std::string TraceQuoted(const std::string& text);

class NarrativeTrace {
public:
    using Sink = std::function<void(const std::string& line)>;

    explicit NarrativeTrace(Sink sink) : sink_(std::move(sink)) {}

    /// Starts tracing `manager`'s callbacks (for as long as the manager lives).
    void Attach(NarrativeManager& manager);
    /// Starts tracing what the audio channel manager plays and stops (for as long as it lives):
    ///   sound <channel> <clip> <volume>   a sound started on an effect channel
    ///   music <channel> <clip> <volume>   a piece started on a music channel
    ///   music-stop <channel>              a music channel that was playing was stopped
    /// The volume is the player's (the factor times the call's), 2 decimals; the clip its resource path.
    void AttachAudio(TheAudio& audio);
    /// Writes one line stamped with the game time (for the traces of other parts of the story).
    void Write(const std::string& text) const;

private:
    Sink sink_;
};

}  // namespace Yarnwick
