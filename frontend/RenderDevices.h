#pragma once
// The render device the window draws with, and the frame's drawing: every camera's draw list in draw
// order. The window knows devices only through engine::RenderDevice, so another device is one line in
// MakeRenderDevice.
#include <memory>

#include "engine/render/RenderDevice.h"

namespace frontend {

/// The bare device: it clears the drawable to the main camera's clear colour (black without one) and
/// draws nothing else. The benchmarks' bare loop, and the window's device until a drawing one is made.
class ClearDevice final : public engine::RenderDevice {
public:
    void Draw(const engine::DrawList& list, const engine::DrawView& view) override;
};

/// The device the window draws with; it needs the window's GL context current.
std::unique_ptr<engine::RenderDevice> MakeRenderDevice();

/// Draws the frame: the draw list of every camera (engine::Camera::all_cameras(), lower depth first)
/// through `device`. With no camera the drawable is cleared to black, so a frame never shows what a
/// previous one left.
void DrawCameras(engine::RenderDevice& device, int drawable_width, int drawable_height);

}  // namespace frontend
