#pragma once
// A scene for effects: the manager, the player, a region "yard" (the box from (8, -1, -2) to
// (12, 1, 2)), an object "Crate" at the origin and a hidden object "Lamp", plus the test's objects.
#include <string>
#include <vector>

#include "engine/scene/Reflect.h"
#include "narrative/effects/CustomEffect.h"
#include "narrative/effects/NarrativeEffect.h"
#include "tests/narrative/support/FlowFixture.h"

namespace Yarnwick::testing {

/// Counts its Start and DoEffect calls.
class CountingEffect : public CustomEffect {
public:
    int starts = 0;
    std::vector<Actor*> players;
    void Start() override { ++starts; }
    void DoEffect(Actor* player) override { players.push_back(player); }
};

/// Inside the yard region's box, ends included.
inline bool InYardBox(engine::Vector3 p) {
    return p.x >= 8 && p.x <= 12 && p.y >= -1 && p.y <= 1 && p.z >= -2 && p.z <= 2;
}

class EffectTest : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        engine::RegisterAsset<CountingEffect, CustomEffect>("CountingEffect");
    }

    void LoadWorld(const std::string& objects = {}, bool with_manager = true) {
        Load((with_manager ? kManager + "," : std::string()) + kPlayer + "," + kYard + "," + kCrate +
             R"(, { "name": "Lamp", "active": false })" + (objects.empty() ? "" : "," + objects));
    }

    /// The effects on the object at `path`, in component order.
    std::vector<NarrativeEffect*> Effects(std::string_view path) const {
        std::vector<NarrativeEffect*> out;
        if (engine::SceneObject* o = Object(path)) o->GetComponents(out);
        return out;
    }
    /// Triggers every effect on the object at `path`, in order, for `player`.
    void TriggerAll(std::string_view path, Actor* player = nullptr) const {
        for (NarrativeEffect* e : Effects(path))
            e->Trigger(player);
    }
    /// Number of top-level objects called `name`.
    int CountRoots(std::string_view name) const {
        int n = 0;
        for (const auto& r : run->scene()->roots())
            if (r->name() == name) ++n;
        return n;
    }

    static inline const std::string kYard = R"({ "name": "Yard", "position": [10, 0, 0], "components": [
        { "$type": "BoxCollider", "is_trigger": true, "size": [4, 2, 4] },
        { "$type": "Region", "region_id": "yard" } ] })";
    static inline const std::string kCrate = R"({ "name": "Crate" })";
};

}  // namespace Yarnwick::testing
