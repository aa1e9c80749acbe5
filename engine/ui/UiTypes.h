#pragma once

namespace engine {

/// Registers the UI components for content files and puts the UI's click dispatch and layout into
/// every frame. Safe to call more than once.
void RegisterUiTypes();

}  // namespace engine
