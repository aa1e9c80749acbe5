#include "frontend/RenderDevices.h"

#include <epoxy/gl.h>

#include "engine/render/Camera.h"
#include "engine/render/DrawLists.h"

namespace frontend {

void ClearDevice::Draw(const engine::DrawList&, const engine::DrawView&) {
    const engine::Camera* camera = engine::Camera::main();
    const engine::Color c = camera ? camera->clear_color : engine::Color::Black();
    glClearColor(c.r, c.g, c.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

std::unique_ptr<engine::RenderDevice> MakeRenderDevice() {
    return std::make_unique<ClearDevice>();
}

void DrawCameras(engine::RenderDevice& device, int drawable_width, int drawable_height) {
    glViewport(0, 0, drawable_width, drawable_height);
    const std::vector<engine::Camera*> cameras = engine::Camera::all_cameras();
    if (cameras.empty()) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        return;
    }
    for (engine::Camera* camera : cameras)
        device.Draw(engine::DrawLists::Of(*camera), engine::DrawLists::ViewOf(*camera));
}

}  // namespace frontend
