#pragma once
// A compact set of object ids, for readers that follow references without a Document.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "nrbf/Nrbf.h"

namespace nrbf {

/// A set of object ids: bit tables for ids up to a bound that the stream's size sets (writers
/// count ids up from 1; a value type's inline object takes a negative id), a list for the rest.
class IdSet {
public:
    explicit IdSet(std::size_t stream_size) : bound_(stream_size + 64) {}

    /// False when `id` was in the set already (ids beyond the tables are told apart only by Duplicate).
    bool Insert(ObjectId id) {
        std::vector<std::uint64_t>* table = nullptr;
        std::uint64_t n = 0;
        if (!Locate(id, table, n)) {
            far_.push_back(id);
            sorted_ = false;
            return true;
        }
        if (table->size() <= n / 64) table->resize(std::max<std::size_t>(n / 64 + 1, table->size() * 2), 0);
        std::uint64_t& word = (*table)[n / 64];
        const std::uint64_t bit = std::uint64_t{1} << (n % 64);
        if (word & bit) return false;
        word |= bit;
        return true;
    }

    bool Contains(ObjectId id) {
        std::vector<std::uint64_t>* table = nullptr;
        std::uint64_t n = 0;
        if (!Locate(id, table, n)) {
            Sort();
            return std::binary_search(far_.begin(), far_.end(), id);
        }
        return n / 64 < table->size() && ((*table)[n / 64] >> (n % 64) & 1);
    }

    /// An id beyond the tables that was inserted twice, if any.
    std::optional<ObjectId> Duplicate() {
        Sort();
        const auto it = std::adjacent_find(far_.begin(), far_.end());
        return it == far_.end() ? std::nullopt : std::optional<ObjectId>(*it);
    }

    /// Calls `f(id)` for every id of this set (in no set order).
    template <class F>
    void ForEach(F&& f) const {
        for (std::size_t w = 0; w < positive_.size(); ++w)
            for (std::uint64_t bits = positive_[w]; bits; bits &= bits - 1)
                f(static_cast<ObjectId>(w * 64 + static_cast<std::size_t>(std::countr_zero(bits))));
        for (std::size_t w = 0; w < negative_.size(); ++w)
            for (std::uint64_t bits = negative_[w]; bits; bits &= bits - 1)
                f(static_cast<ObjectId>(
                    -static_cast<std::int64_t>(w * 64 + static_cast<std::size_t>(std::countr_zero(bits)))));
        for (const ObjectId id : far_)
            f(id);
    }

private:
    bool Locate(ObjectId id, std::vector<std::uint64_t>*& table, std::uint64_t& n) {
        const std::int64_t wide = id;
        n = static_cast<std::uint64_t>(wide < 0 ? -wide : wide);
        if (n > bound_) return false;
        table = wide < 0 ? &negative_ : &positive_;
        return true;
    }
    void Sort() {
        if (!sorted_) std::sort(far_.begin(), far_.end());
        sorted_ = true;
    }

    std::size_t bound_;
    std::vector<std::uint64_t> positive_, negative_;
    std::vector<ObjectId> far_;
    bool sorted_ = true;
};

}  // namespace nrbf
