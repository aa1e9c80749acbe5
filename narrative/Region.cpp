/*
 * Lists regions for lookup by id between Awake and OnDestroy, and tests points against the box.
 * With x from 0 to 4, x = 4 is outside.
 */
#include "narrative/Region.h"

namespace Yarnwick {

bool Region::IsInsideXZ(engine::Vector3 p) const {
    const engine::Vector3 min = bounds.Min();
    const engine::Vector3 max = bounds.Max();
    return min.x < p.x && p.x < max.x && min.z < p.z && p.z < max.z;
}

Region* Region::Get(std::string_view id) {
    return region_list.FindFirst([id](const Region* r) { return r->region_id == id; });
}

void Region::Awake() {
    region_list.Add(*this, region_slot_);
}

void Region::OnDestroy() {
    region_list.Remove(region_slot_);
}

}  // namespace Yarnwick
