#pragma once
// A line for every callback of the narrative manager, as it fires:
//   t=<game seconds, 3 decimals> <callback> <details>
// Authors read it to follow a scene (yw-run --trace); tests compare it.
#include <functional>
#include <string>

namespace Yarnwick {

class NarrativeManager;

class NarrativeTrace {
public:
    using Sink = std::function<void(const std::string& line)>;

    explicit NarrativeTrace(Sink sink) : sink_(std::move(sink)) {}

    /// Starts tracing `manager`'s callbacks (for as long as the manager lives).
    void Attach(NarrativeManager& manager);
    /// Writes one line stamped with the game time (for the traces of other parts of the story).
    void Write(const std::string& text) const;

private:
    Sink sink_;
};

}  // namespace Yarnwick
