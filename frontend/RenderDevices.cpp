/*
 * Supplies what the window draws each frame with: the full GL device together with the physics
 * motion it draws by, or a device that only clears. MakeFrameDevice chooses once, and a failed GL
 * device is no error for the caller, who still gets a working device plus a note.
 */
#include "frontend/RenderDevices.h"

#include <epoxy/gl.h>

#include "engine/render/Camera.h"
#include "engine/render/StepMotion.h"
#include "frontend/GlDevice.h"

namespace frontend {

namespace {
class GlFrames final : public FrameDevice {
public:
    GlFrames(engine::Runtime& runtime, std::unique_ptr<GlDevice> device)
        : motion_(runtime), device_(std::move(device)) {
        device_->SetMotion(&motion_);
    }
    void DrawFrame(int width, int height) override { device_->DrawFrame(width, height); }
    std::chrono::nanoseconds last_prepare() const override { return device_->stats().prepare; }

private:
    // Declared before device_, which keeps a pointer to it: members are destroyed in reverse
    // order, so the device goes first.
    engine::StepMotion motion_;
    std::unique_ptr<GlDevice> device_;
};

void ClearToMainCamera() {
    const engine::Camera* camera = engine::Camera::main();
    const engine::Color c = camera ? camera->clear_color : engine::Color::Black();
    glClearColor(c.r, c.g, c.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}
}  // namespace

void ClearDevice::Draw(const engine::DrawList&, const engine::DrawView&) {
    ClearToMainCamera();
}

void ClearDevice::DrawFrame(int width, int height) {
    glViewport(0, 0, width, height);
    ClearToMainCamera();
}

// `note` is written only when creating the GL device fails; otherwise it keeps the caller's text.
std::unique_ptr<FrameDevice> MakeFrameDevice(engine::Runtime& runtime, bool bare, std::string& note) {
    if (!bare) {
        auto gl = GlDevice::Create();
        if (gl) return std::make_unique<GlFrames>(runtime, std::move(gl).value());
        note = "the GL device could not be made (" + gl.error().message + "): only the clear colour is drawn";
    }
    return std::make_unique<ClearDevice>();
}

}  // namespace frontend
