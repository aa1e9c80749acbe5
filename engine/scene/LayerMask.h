#pragma once
// Layers: every scene object is on one of 32 layers. Layers may have names (from the content's build
// settings), a collision matrix says which layers' shapes meet, and a LayerMask picks a set of layers
// for queries such as rays.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace engine {

struct LayerMask {
    static constexpr int kLayers = 32;
    /// The layer that rays skip unless their mask names it.
    static constexpr int kIgnoreRaycastLayer = 2;

    /// Bit n set: layer n is in the mask. Everything unless said otherwise.
    std::uint32_t value = 0xFFFFFFFFu;

    static constexpr LayerMask Everything() { return {0xFFFFFFFFu}; }
    static constexpr LayerMask Nothing() { return {0}; }
    /// Every layer but kIgnoreRaycastLayer: what rays hit when given no mask.
    static constexpr LayerMask DefaultRaycastLayers() { return {~(1u << kIgnoreRaycastLayer)}; }
    static constexpr LayerMask Of(int layer) { return {layer >= 0 && layer < kLayers ? 1u << layer : 0u}; }
    /// The layers named (unknown names add nothing).
    static LayerMask GetMask(std::initializer_list<std::string_view> names);

    constexpr bool Contains(int layer) const {
        return layer >= 0 && layer < kLayers && (value >> layer & 1u) != 0;
    }

    /// Layer number of a name, or -1.
    static int NameToLayer(std::string_view name);
    /// Name of a layer ("" for an unnamed one).
    static const std::string& LayerToName(int layer);

    friend constexpr bool operator==(LayerMask a, LayerMask b) = default;
};

/// The process-wide layer table: names and the collision matrix. Content sets it when it is opened.
class Layers {
public:
    /// Layer 0 named "Default", layer 2 "Ignore Raycast", the others unnamed, every pair colliding.
    static void Reset();
    /// The name a layer has after Reset ("" for most).
    static const std::string& DefaultName(int layer);
    /// False when the layer is out of range.
    static bool SetName(int layer, std::string name);
    /// Whether shapes on layers `a` and `b` meet (symmetric).
    static bool Collide(int a, int b);
    static void SetCollide(int a, int b, bool collide);
    /// The layers that `layer` meets.
    static std::uint32_t CollisionMask(int layer);
    /// Changes each time the matrix changes, so that users of it can tell when to refresh.
    static std::uint32_t version();
};

}  // namespace engine
