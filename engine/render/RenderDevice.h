#pragma once
// What draws a finished draw list. The window's device draws with the GPU; headless there is none,
// and tests use the recording device, which keeps what it was asked to draw.
#include <vector>

#include "engine/render/DrawList.h"

namespace engine {

class RenderDevice {
public:
    virtual ~RenderDevice() = default;
    /// Draws `list` as `view` sees it, items in the list's order.
    virtual void Draw(const DrawList& list, const DrawView& view) = 0;
};

class RecordingDevice final : public RenderDevice {
public:
    struct Drawn {
        Matrix4x4 matrix;
        /// The colour as drawn: the item's colour times its material's.
        Color color;
        const Mesh* mesh = nullptr;
        const Material* material = nullptr;
        const Sprite* sprite = nullptr;
        bool transparent = false;
    };

    void Draw(const DrawList& list, const DrawView& view) override;

    /// Everything the last Draw drew, in order.
    const std::vector<Drawn>& drawn() const { return drawn_; }
    int draws() const { return draws_; }

private:
    std::vector<Drawn> drawn_;
    int draws_ = 0;
};

}  // namespace engine
