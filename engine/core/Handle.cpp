#include "engine/core/Handle.h"

namespace engine {
namespace detail {
std::vector<HandleSlot>& HandleSlots() {
    // Never destroyed: objects held by other statics may be torn down after it at exit.
    static auto* slots = new std::vector<HandleSlot>(1);  // slot 0 is never handed out
    return *slots;
}
namespace {
std::vector<std::uint32_t>& FreeSlots() {
    static auto* free = new std::vector<std::uint32_t>();
    return *free;
}
}  // namespace
}  // namespace detail

Trackable::Trackable() {
    auto& slots = detail::HandleSlots();
    auto& free = detail::FreeSlots();
    if (!free.empty()) {
        index_ = free.back();
        free.pop_back();
    } else {
        index_ = static_cast<std::uint32_t>(slots.size());
        slots.emplace_back();
        detail::handle_slots_data = slots.data();
    }
    slots[index_].target = this;
    generation_ = slots[index_].generation;
}

Trackable::~Trackable() {
    ReleaseHandle();
}

void Trackable::ReleaseHandle() {
    if (!alive_) return;
    alive_ = false;
    auto& slot = detail::HandleSlots()[index_];
    slot.target = nullptr;
    // Generation 0 means "none" in a Ref, so it is skipped when the counter wraps.
    if (++slot.generation == 0) slot.generation = 1;
    detail::FreeSlots().push_back(index_);
}

}  // namespace engine
