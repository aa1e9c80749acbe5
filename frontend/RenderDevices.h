#pragma once
// What the window draws each frame with. The window knows only FrameDevice, so another device is one
// line in MakeFrameDevice.
#include <chrono>
#include <memory>
#include <string>

#include "engine/render/RenderDevice.h"

namespace engine {
class Runtime;
}

namespace frontend {

/// Draws a whole frame, every camera, into the drawable of `width` × `height` pixels.
class FrameDevice {
public:
    virtual ~FrameDevice() = default;
    virtual void DrawFrame(int width, int height) = 0;
    /// CPU time of the last frame from reading the draw lists to the first GL call (0 when the device
    /// prepares nothing).
    virtual std::chrono::nanoseconds last_prepare() const { return {}; }
};

/// The bare device: it clears the drawable to the main camera's clear colour (black without one) and
/// draws nothing else. The benchmarks' bare loop, and the window's device when the GL device cannot
/// be made.
class ClearDevice final : public engine::RenderDevice, public FrameDevice {
public:
    void Draw(const engine::DrawList& list, const engine::DrawView& view) override;
    void DrawFrame(int width, int height) override;
};

/// The device the window draws with (it needs the window's GL context current): the GL device,
/// drawing physics motion between steps of `runtime`; the clear device when `bare`, or when the GL
/// device fails, with the reason in `note`.
std::unique_ptr<FrameDevice> MakeFrameDevice(engine::Runtime& runtime, bool bare, std::string& note);

}  // namespace frontend
