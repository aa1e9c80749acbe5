#pragma once
// The game shell's types for content files, registered by the names that content files use.

/// Registers every component of the game shell (checkpoints, profile, scene flow, ads). Idempotent.
void RegisterGameTypes();
