#pragma once
// Weak references. Every scene object and component is Trackable: it owns a slot in a process-wide
// table of (pointer, generation). A Ref<T> remembers the slot and the generation it saw, so once the
// target is destroyed the slot's generation moves on and the Ref reads as none. Nothing can dangle,
// and resolving a Ref is one array lookup.
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace engine {

class Trackable;
class Scene;

namespace detail {
struct HandleSlot {
    Trackable* target = nullptr;
    std::uint32_t generation = 1;
};
std::vector<HandleSlot>& HandleSlots();
/// The table's first slot, for Ref to read without a call: set by Trackable whenever the table may
/// have moved. A Ref that has a generation took it from a Trackable, so it is set by then.
inline HandleSlot* handle_slots_data = nullptr;
}  // namespace detail

class Trackable {
public:
    Trackable();
    virtual ~Trackable();
    Trackable(const Trackable&) = delete;
    Trackable& operator=(const Trackable&) = delete;

    /// False once the object has been destroyed (or is being torn down): Refs to it read as none.
    bool alive() const { return alive_; }

    std::uint32_t handle_index() const { return index_; }
    std::uint32_t handle_generation() const { return generation_; }

protected:
    /// Makes every Ref to this object read as none from now on. Idempotent.
    void ReleaseHandle();

private:
    friend class Scene;  // releases the handles of a destroyed tree before deleting it

    std::uint32_t index_;
    std::uint32_t generation_;
    bool alive_ = true;
};

/// A non-owning reference that reads as none once its target is destroyed.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) { Reset(target); }
    template <class U>
        requires std::is_convertible_v<U*, T*>
    Ref(const Ref<U>& other) {
        Reset(other.get());
    }

    void Reset(T* target = nullptr) {
        if (target && target->alive()) {
            index_ = target->handle_index();
            generation_ = target->handle_generation();
        } else {
            index_ = 0;
            generation_ = 0;
        }
    }

    /// The target, or nullptr once it was destroyed (or when none was set).
    T* get() const {
        if (generation_ == 0) return nullptr;
        const detail::HandleSlot& slot = detail::handle_slots_data[index_];
        if (slot.generation != generation_) return nullptr;
        return static_cast<T*>(slot.target);
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }

    /// True when a target was set at some point, even if it is gone now.
    bool was_set() const { return generation_ != 0; }

    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

private:
    std::uint32_t index_ = 0;
    std::uint32_t generation_ = 0;
};

}  // namespace engine
