#pragma once
// A zone of the world that raises callbacks when actors enter and leave it.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Callback.h"
#include "engine/core/Registry.h"
#include "engine/math/Bounds.h"
#include "engine/scene/Component.h"

namespace Yarnwick {

class Actor;

class Region : public engine::Component {
public:
    std::string region_id;
    /// The zone's world-space box.
    engine::Bounds bounds;

    engine::Signal<Region, Actor*> onEnterRegion;
    engine::Signal<Region, Actor*> onExitRegion;

    /// `actor` entered the zone: raises onEnterRegion.
    void Enter(Actor* actor) { onEnterRegion.Invoke(actor); }
    /// `actor` left the zone: raises onExitRegion.
    void Exit(Actor* actor) { onExitRegion.Invoke(actor); }

    /// Strictly inside the box on x and z (height ignored).
    bool IsInsideXZ(engine::Vector3 position) const;

    /// First registered region with this id, or none.
    static Region* Get(std::string_view region_id);
    static inline engine::Registry<Region> region_list;

    void Awake() override;
    void OnDestroy() override;

private:
    engine::RegistrySlot region_slot_;
};

}  // namespace Yarnwick
