#pragma once
// Enumerations shared across the narrative package.

namespace Yarnwick {

/// What sets a narrative event off.
enum class NarrativeEventType {
    Manual = -2,        // only code, effects or choices start it
    AutoTrigger = -1,   // polled every frame
    InteractActor = 0,  // the player interacts with an actor
    NearActor = 2,      // the player comes within an actor's range
    AtStart = 5,        // the event's first frame
    Interval = 7,       // a repeating clock
    EnterRegion = 10,   // an actor enters a region
    LeaveRegion = 11,   // an actor leaves a region
    AfterEvent = 20,    // another event ends
};

/// How an event's messages end: panel messages wait for the presentation, in-game ones time out.
enum class DialogueMessageType {
    DialoguePanel = 0,
    InGame = 5,
};

}  // namespace Yarnwick
