#pragma once
// A remembered look-up of one key in one map of the state record, for readers that ask for the same
// value again and again (conditions polled every frame).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "narrative/state/NarrativeData.h"

namespace Yarnwick {

/// Finds a key in a record map as `map.find(key)` would, remembering the map's address, its stamp,
/// the key and where the entry was (or that there was none). The next call with the same map, key
/// and stamp answers from memory without a search; any other call searches again. The value is
/// always read through the map handed in, never kept: so whatever happened to the record in between
/// (a new record, a reloaded one, an erased or added entry, a map reset and made again at the same
/// address), the answer is the map's answer now.
///
/// The remembered entry is touched only when the live map at the remembered address carries the
/// remembered stamp; stamps are unique in the process, so that map is the same object with the same
/// entries, and the entry is still there.
class RecordLookup {
public:
    /// The value stored under `key`, or none when the map is absent or has no such key.
    template <class V>
    const V* Find(const std::optional<RecordMap<V>>& map, std::string_view key) {
        if (!map) return nullptr;
        const RecordMap<V>& m = *map;
        if (&m != map_ || m.stamp() != stamp_ || key != key_) {
            const auto it = m.find(key);
            Remember(&m, m.stamp(), it == m.end() ? nullptr : &it->second);
            key_.assign(key);
        }
        return static_cast<const V*>(value_);
    }

    /// The same for the key `first` + `separator` + `second`, compared part by part so that no key
    /// is built while the remembered one still holds.
    template <class V>
    const V* Find(const std::optional<RecordMap<V>>& map, std::string_view first, char separator,
                  std::string_view second) {
        if (!map) return nullptr;
        const RecordMap<V>& m = *map;
        if (&m != map_ || m.stamp() != stamp_ || !KeyIs(first, separator, second)) {
            key_.assign(first).push_back(separator);
            key_.append(second);
            const auto it = m.find(key_);
            Remember(&m, m.stamp(), it == m.end() ? nullptr : &it->second);
        }
        return static_cast<const V*>(value_);
    }

    /// Forgets what was found; the next call searches.
    void Reset() { Remember(nullptr, 0, nullptr); }

private:
    void Remember(const void* map, std::uint64_t stamp, const void* value) {
        map_ = map;
        stamp_ = stamp;
        value_ = value;
    }
    bool KeyIs(std::string_view first, char separator, std::string_view second) const {
        const std::string_view k(key_);
        return k.size() == first.size() + 1 + second.size() && k.starts_with(first) &&
               k[first.size()] == separator && k.ends_with(second);
    }

    const void* map_ = nullptr;
    std::uint64_t stamp_ = 0;  // no map has stamp 0
    const void* value_ = nullptr;
    std::string key_;
};

}  // namespace Yarnwick
