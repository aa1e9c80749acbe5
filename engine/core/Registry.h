#pragma once
// A registry of the live objects of one kind (the actors, events or regions of a scene), in the order
// they joined, so a lookup's first match is the oldest one. Each member keeps a RegistrySlot that says
// where its entry is, so leaving costs the same whatever the size: the entry becomes a hole, loops skip
// holes, and they are squeezed out once they outnumber the entries. A scene that closes takes its
// members out one by one, so this keeps closing linear.
//
// The slot is tied to the member's lifetime: a member freed without leaving leaves as its slot goes,
// so an entry never points at freed memory, and a member already destroyed (its handle released) is
// skipped while it waits to be freed. A forgotten removal therefore reads as none, as a Ref would,
// without a handle lookup per entry in loops that story code runs every frame.
//
// Looping is safe against members joining (they are visited too) and leaving (their entries read as
// none) from inside the loop: entries never move while a loop is under way.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/Handle.h"

namespace engine {

class RegistrySlot;

namespace detail {
class RegistryCore {
public:
    virtual void Remove(RegistrySlot& slot) = 0;

protected:
    ~RegistryCore() = default;
};
}  // namespace detail

/// Where a member sits in a Registry; a field of the member, one per registry it joins.
class RegistrySlot {
public:
    RegistrySlot() = default;
    RegistrySlot(const RegistrySlot&) = delete;
    RegistrySlot& operator=(const RegistrySlot&) = delete;
    ~RegistrySlot() {
        if (registry_) registry_->Remove(*this);
    }

    bool registered() const { return registry_ != nullptr; }

private:
    template <class T>
    friend class Registry;
    detail::RegistryCore* registry_ = nullptr;
    std::size_t index_ = 0;
};

template <class T>
class Registry final : public detail::RegistryCore {
public:
    Registry() = default;
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;
    ~Registry() { clear(); }

    /// Appends `member`, which keeps `slot`. Nothing happens when the slot is in use already or the
    /// member is destroyed.
    void Add(T& member, RegistrySlot& slot) {
        if (slot.registered() || !member.alive()) return;
        MaybeCompact();
        slot.registry_ = this;
        slot.index_ = members_.size();
        members_.push_back(&member);
        slots_.push_back(&slot);
    }

    /// Takes out the member that keeps `slot`; nothing happens when it is not in this registry.
    void Remove(RegistrySlot& slot) override {
        if (slot.registry_ != this) return;
        members_[slot.index_] = nullptr;
        slots_[slot.index_] = nullptr;
        slot.registry_ = nullptr;
        ++holes_;
        // The common order of leaving is the reverse of joining (a scene closes from its last object).
        while (!members_.empty() && !members_.back()) {
            members_.pop_back();
            slots_.pop_back();
            --holes_;
        }
        MaybeCompact();
    }

    /// Members that joined and have not left.
    std::size_t size() const { return members_.size() - holes_; }
    bool empty() const { return size() == 0; }

    /// Every member leaves.
    void clear() {
        for (RegistrySlot* s : slots_)
            if (s) s->registry_ = nullptr;
        members_.clear();
        slots_.clear();
        holes_ = 0;
    }

    /// The first live member, in the order they joined, for which `pred` holds; nullptr when none.
    template <class Pred>
    T* FindFirst(const Pred& pred) const {
        ++readers_;
        T* found = nullptr;
        for (std::size_t i = 0; i < members_.size(); ++i) {
            T* m = members_[i];
            if (m && m->alive() && pred(m)) {
                found = m;
                break;
            }
        }
        --readers_;
        return found;
    }

    /// The live members, in the order they joined.
    std::vector<T*> Snapshot() const {
        std::vector<T*> out;
        out.reserve(size());
        for (T* m : *this)
            out.push_back(m);
        return out;
    }

    struct End {};
    class Iterator {
    public:
        using value_type = T*;
        using difference_type = std::ptrdiff_t;

        explicit Iterator(const Registry& r) : r_(&r) {
            ++r_->readers_;
            Settle();
        }
        Iterator(const Iterator& o) : r_(o.r_), i_(o.i_), current_(o.current_) { ++r_->readers_; }
        Iterator& operator=(const Iterator& o) {
            ++o.r_->readers_;
            --r_->readers_;
            r_ = o.r_;
            i_ = o.i_;
            current_ = o.current_;
            return *this;
        }
        ~Iterator() { --r_->readers_; }

        T* operator*() const { return current_; }
        Iterator& operator++() {
            ++i_;
            Settle();
            return *this;
        }
        friend bool operator==(const Iterator& it, End) { return it.current_ == nullptr; }

    private:
        // On the next live member, or past the end.
        void Settle() {
            const std::vector<T*>& members = r_->members_;
            for (; i_ < members.size(); ++i_) {
                if (T* m = members[i_]; m && m->alive()) {
                    current_ = m;
                    return;
                }
            }
            current_ = nullptr;
        }

        const Registry* r_;
        std::size_t i_ = 0;
        T* current_ = nullptr;
    };

    Iterator begin() const { return Iterator(*this); }
    End end() const { return {}; }

private:
    void MaybeCompact() {
        if (readers_ > 0 || holes_ * 2 <= members_.size()) return;
        std::size_t w = 0;
        for (std::size_t r = 0; r < members_.size(); ++r) {
            if (!members_[r]) continue;
            slots_[r]->index_ = w;
            members_[w] = members_[r];
            slots_[w] = slots_[r];
            ++w;
        }
        members_.resize(w);
        slots_.resize(w);
        holes_ = 0;
    }

    std::vector<T*> members_;           // what loops read; nullptr: a hole
    std::vector<RegistrySlot*> slots_;  // where each member keeps its position
    std::size_t holes_ = 0;
    mutable int readers_ = 0;
};

}  // namespace engine
