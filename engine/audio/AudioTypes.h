#pragma once
namespace engine {
/// Registers AudioClip, AudioSource and AudioListener for content files, and the frame loop's audio
/// phase. Idempotent; the content loader calls it.
void RegisterAudioTypes();
/// Puts the audio phase in the frame loop (playing a clip does it too).
void EnsureAudioPhase();
}  // namespace engine
