/*
 * Each Draw replaces the previous record and counts the call. Colours multiply channel by channel,
 * so an item's 0.5 on a material's 0.5 is kept as 0.25.
 */
#include "engine/render/RenderDevice.h"

#include "engine/render/Material.h"

namespace engine {

void RecordingDevice::Draw(const DrawList& list, const DrawView& /*view*/) {
    ++draws_;
    drawn_.clear();
    for (const DrawItem& item : list.items()) {
        const Color m = item.material->color;
        const Color c{item.color.r * m.r, item.color.g * m.g, item.color.b * m.b, item.color.a * m.a};
        drawn_.push_back({item.matrix, c, item.mesh, item.material, item.sprite, item.transparent});
    }
}

}  // namespace engine
