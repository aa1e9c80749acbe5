#include "narrative/Region.h"

#include <algorithm>

namespace Yarnwick {

bool Region::IsInsideXZ(engine::Vector3 p) const {
    const engine::Vector3 min = bounds.Min();
    const engine::Vector3 max = bounds.Max();
    return min.x < p.x && p.x < max.x && min.z < p.z && p.z < max.z;
}

Region* Region::Get(std::string_view id) {
    for (Region* r : region_list)
        if (r->region_id == id) return r;
    return nullptr;
}

void Region::Awake() { region_list.push_back(this); }

void Region::OnDestroy() { std::erase(region_list, this); }

}  // namespace Yarnwick
