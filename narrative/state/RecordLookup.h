#pragma once
// A remembered look-up of one key in one map of the state record, for readers that ask for the same
// value again and again (conditions polled every frame).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/core/RevisedString.h"
#include "narrative/state/RecordMap.h"

namespace Yarnwick {

/// Finds a key in a record map as `map.find(key)` would, remembering the map's stamp, the key and
/// where the entry was (or that there was none). The next call with a map of that stamp and the same
/// key answers from memory without a search; any other call searches again. Find reads the value
/// through the map handed in; ValueOr may answer from a copy, but only while the map's revision shows
/// that no value in it was written since. So whatever happened to the record in between (a new
/// record, a reloaded one, an erased or added entry, a map reset and made again at the same address,
/// a value written), the answer is the map's answer now.
///
/// The remembered entry is touched only when the map handed in carries the remembered stamp. Stamps
/// are unique in the process and a map takes a new one on every change of its entries, so only the
/// very map that was searched, with the same entries, can carry it: the entry is still there.
class RecordLookup {
public:
    RecordLookup() = default;
    // A copy remembers nothing: it searches on its first call.
    RecordLookup(const RecordLookup&) {}
    RecordLookup& operator=(const RecordLookup& other) {
        if (this != &other) Reset();
        return *this;
    }
    ~RecordLookup() = default;

    /// The value stored under `key`, or none when the map is absent or has no such key.
    template <class V>
    const V* Find(const std::optional<RecordMap<V>>& map, std::string_view key) {
        if (!map) return nullptr;
        const RecordMap<V>& m = *map;
        if (m.stamp() == stamp_ && key_valid_ && SameKey(key, *key_)) return static_cast<const V*>(value_);
        const V* found = Search(m, key);
        KeepKey(key);
        return found;
    }

    /// The same for a key kept in a RevisedString: while the string keeps the revision it had at the
    /// search, it is the key searched for, so its characters are not compared again.
    template <class V>
    const V* Find(const std::optional<RecordMap<V>>& map, const engine::RevisedString& key) {
        if (!map) return nullptr;
        Locate(*map, key);
        return static_cast<const V*>(value_);
    }

    /// The value stored under `key` (a RevisedString, as Find), or `fallback` when there is none. A
    /// small plain value (an int, a float) is answered from a copy taken when it was last read, for
    /// as long as the map's revision shows that no value in it changed since; otherwise it is read
    /// from the entry, as Find does.
    template <class V>
        requires(std::is_trivially_copyable_v<V> && sizeof(V) <= sizeof(std::uint64_t))
    V ValueOr(const std::optional<RecordMap<V>>& map, const engine::RevisedString& key, V fallback) {
        if (!map) return fallback;
        const RecordMap<V>& m = *map;
        Locate(m, key);  // a new search leaves no copy
        if (m.revision() == copy_revision_) {
            V copy;
            std::memcpy(&copy, &copy_, sizeof copy);
            return copy;
        }
        if (!value_) return fallback;
        const V value = *static_cast<const V*>(value_);
        std::memcpy(&copy_, &value, sizeof value);
        // A map that cannot see every write (revision 0) gets no copy: its values are read each time.
        copy_revision_ = m.revision() ? m.revision() : kNoCopy;
        return value;
    }

    /// The same for the key `first` + `separator` + `second`, compared part by part so that no key
    /// is built while the remembered one still holds.
    template <class V>
    const V* Find(const std::optional<RecordMap<V>>& map, std::string_view first, char separator,
                  std::string_view second) {
        if (!map) return nullptr;
        const RecordMap<V>& m = *map;
        if (m.stamp() != stamp_ || !key_valid_ || !KeyIs(first, separator, second)) {
            std::string key;
            if (key_) key.swap(*key_);  // its room is reused
            key.assign(first).push_back(separator);
            key.append(second);
            const auto it = m.find(key);
            Remember(m.stamp(), it == m.end() ? nullptr : &it->second);
            KeepKey(std::move(key));
        }
        return static_cast<const V*>(value_);
    }

    /// Forgets what was found; the next call searches.
    void Reset() { Remember(0, nullptr); }

private:
    // The search and what it remembers, out of line, so that the remembered answer above stays a
    // few instructions, inlined where it is asked.
    template <class V>
    [[gnu::noinline]] const V* Search(const RecordMap<V>& m, std::string_view key) {
        const auto it = m.find(key);
        Remember(m.stamp(), it == m.end() ? nullptr : &it->second);
        return static_cast<const V*>(value_);
    }
    // Searches for `key` unless what is remembered was found for it in this very map.
    template <class V>
    void Locate(const RecordMap<V>& m, const engine::RevisedString& key) {
        if (m.stamp() == stamp_ && key.revision() == key_revision_) return;
        Search(m, key.str());
        key_revision_ = key.revision();
    }
    // What was found and no more: which key it was found for is kept by the caller (KeepKey, or the
    // key's revision).
    void Remember(std::uint64_t stamp, const void* value) {
        stamp_ = stamp;
        value_ = value;
        key_revision_ = 0;  // no string has revision 0: the next look-up by revision compares
        copy_revision_ = kNoCopy;
        if (key_) key_valid_ = false;
    }
    // The characters searched for, for the forms that compare them. Kept apart from the remembered
    // answer (made once, reused after), so that a lookup by revision stays small in its owner.
    void KeepKey(std::string_view key) {
        if (!key_) key_ = std::make_unique<std::string>();
        key_->assign(key);
        key_valid_ = true;
    }
    void KeepKey(std::string&& key) {
        if (!key_) key_ = std::make_unique<std::string>();
        *key_ = std::move(key);
        key_valid_ = true;
    }
    // Equal strings, compared here rather than through a memcmp call: keys are short (most fit in
    // 16 bytes) and every remembered read compares one, so for up to 16 bytes two overlapping word
    // loads per side answer it.
    static bool SameKey(std::string_view a, std::string_view b) {
        const std::size_t n = a.size();
        if (n != b.size()) return false;
        const char* p = a.data();
        const char* q = b.data();
        if (n >= 8) {
            if (n > 16) return std::memcmp(p, q, n) == 0;
            return Load<std::uint64_t>(p) == Load<std::uint64_t>(q) &&
                   Load<std::uint64_t>(p + n - 8) == Load<std::uint64_t>(q + n - 8);
        }
        if (n >= 4)
            return Load<std::uint32_t>(p) == Load<std::uint32_t>(q) &&
                   Load<std::uint32_t>(p + n - 4) == Load<std::uint32_t>(q + n - 4);
        for (std::size_t i = 0; i < n; ++i)
            if (p[i] != q[i]) return false;
        return true;
    }
    template <class W>
    static W Load(const char* p) {
        W w;
        std::memcpy(&w, p, sizeof w);
        return w;
    }
    bool KeyIs(std::string_view first, char separator, std::string_view second) const {
        const std::string_view k(*key_);
        return k.size() == first.size() + 1 + second.size() && k.starts_with(first) &&
               k[first.size()] == separator && k.ends_with(second);
    }

    // No revision ever reaches this (revisions count up from 1, one at a time).
    static constexpr std::uint64_t kNoCopy = ~std::uint64_t{0};

    std::uint64_t stamp_ = 0;  // no map has stamp 0
    std::uint64_t key_revision_ = 0;
    const void* value_ = nullptr;
    std::uint64_t copy_revision_ = kNoCopy;  // the map's revision when copy_ was taken
    std::uint64_t copy_ = 0;                 // the bytes of the last value read, for ValueOr
    std::unique_ptr<std::string> key_;       // the characters searched for, when the form compares them
    bool key_valid_ = false;                 // whether key_ holds the key of what is remembered
};

}  // namespace Yarnwick
