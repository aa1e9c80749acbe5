/*
 * Keeps one process-wide table of layer names and collision rows behind the static functions of
 * LayerMask and Layers. The table is made on first use with its defaults in place, so lookups work
 * before any Reset. Collision writes go to both rows of a pair. A layer out of range gets false,
 * an empty name or an empty mask, or the call does nothing.
 */
#include "engine/scene/LayerMask.h"

#include <array>

namespace engine {

namespace {
const std::string kDefault = "Default";
const std::string kIgnoreRaycast = "Ignore Raycast";
const std::string kUnnamed;

struct Table {
    std::array<std::string, LayerMask::kLayers> names;
    std::array<std::uint32_t, LayerMask::kLayers> collide;
    std::uint32_t version = 0;

    Table() { Clear(); }
    void Clear() {
        for (auto& n : names)
            n.clear();
        names[0] = kDefault;
        names[LayerMask::kIgnoreRaycastLayer] = kIgnoreRaycast;
        collide.fill(0xFFFFFFFFu);
        // Counts on instead of starting over, so a reset also shows as a change: the version is 1
        // after construction and 2 after a Reset that follows directly.
        ++version;
    }
};

Table& TheTable() {
    static Table table;
    return table;
}

bool InRange(int layer) {
    return layer >= 0 && layer < LayerMask::kLayers;
}
}  // namespace

LayerMask LayerMask::GetMask(std::initializer_list<std::string_view> names) {
    LayerMask m = Nothing();
    for (std::string_view n : names)
        m.value |= Of(NameToLayer(n)).value;
    return m;
}

int LayerMask::NameToLayer(std::string_view name) {
    // Unnamed layers hold an empty string, so without this test "" would find layer 1 in a default
    // table.
    if (name.empty()) return -1;
    const Table& t = TheTable();
    for (int i = 0; i < kLayers; ++i)
        if (t.names[static_cast<std::size_t>(i)] == name) return i;
    return -1;
}

const std::string& LayerMask::LayerToName(int layer) {
    static const std::string none;
    return InRange(layer) ? TheTable().names[static_cast<std::size_t>(layer)] : none;
}

const std::string& Layers::DefaultName(int layer) {
    if (layer == 0) return kDefault;
    if (layer == LayerMask::kIgnoreRaycastLayer) return kIgnoreRaycast;
    return kUnnamed;
}

void Layers::Reset() {
    TheTable().Clear();
}

bool Layers::SetName(int layer, std::string name) {
    if (!InRange(layer)) return false;
    TheTable().names[static_cast<std::size_t>(layer)] = std::move(name);
    return true;
}

bool Layers::Collide(int a, int b) {
    return InRange(a) && InRange(b) && (TheTable().collide[static_cast<std::size_t>(a)] >> b & 1u) != 0;
}

void Layers::SetCollide(int a, int b, bool collide) {
    if (!InRange(a) || !InRange(b)) return;
    Table& t = TheTable();
    // SetCollide(3, 5, false) clears bit 5 of row 3 and bit 3 of row 5.
    auto set = [&](int row, int bit) {
        std::uint32_t& r = t.collide[static_cast<std::size_t>(row)];
        r = collide ? (r | 1u << bit) : (r & ~(1u << bit));
    };
    set(a, b);
    set(b, a);
    ++t.version;
}

std::uint32_t Layers::CollisionMask(int layer) {
    return InRange(layer) ? TheTable().collide[static_cast<std::size_t>(layer)] : 0u;
}

std::uint32_t Layers::version() {
    return TheTable().version;
}

}  // namespace engine
