#pragma once
// The state record: everything the story remembers, and the life cycle of the current record.
#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "narrative/state/DateTime.h"

namespace Yarnwick {

class ActorData;

/// A string that may also be null, as strings in a save file may be.
using NullableString = std::optional<std::string>;

/// One dialogue message as it was shown: the speaker's id and title, and the text after its codes
/// were replaced.
class DialogueMessageData {
public:
    DialogueMessageData(NullableString actor_id, NullableString actor_title, NullableString text)
        : actor_id(std::move(actor_id)), actor_title(std::move(actor_title)), text(std::move(text)) {}

    NullableString actor_id;
    NullableString actor_title;
    NullableString text;

    friend bool operator==(const DialogueMessageData&, const DialogueMessageData&) = default;
};

namespace detail {
/// The next stamp of a RecordMap: one counter for every value type, so stamps are unique in the process.
// Atomic, so that records made on other threads (a host reading saves in the background) still never
// share a stamp; a relaxed increment costs no more than a plain one here.
inline std::uint64_t NextRecordMapStamp() {
    static std::atomic<std::uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}
}  // namespace detail

/// A map with exact (ordinal, case-sensitive) keys. A save file may hold none at all in its place,
/// hence the optional around each map of the record.
///
/// It is a std::map with the same interface, and one addition: a stamp, drawn from one counter for
/// the whole process, that is new whenever the map's set of entries may have changed (it is made,
/// copied, moved, assigned, swapped or merged; an entry is added, erased or extracted; it is
/// cleared). Writing a value through an existing entry keeps the stamp. So a reader that remembers
/// {the map's address, its stamp, where it found a key} can tell, at the cost of two comparisons,
/// whether what it found is still there (see RecordLookup): no two maps ever share a stamp, not even
/// one made later at the address of another.
///
/// A second number, the revision, also changes when a value is written through the map's own
/// writers (Set, Add, Remove), so a reader may keep a copy of a value for as long as the revision
/// holds. Once the map hands out a mutable reference or iterator, it can no longer see every write,
/// and its revision reads 0 ("any value may have changed") until those entries are gone. The record's
/// own setters and readers use the map's writers only.
template <class V>
class RecordMap {
public:
    using map_type = std::map<std::string, V, std::less<>>;
    using key_type = typename map_type::key_type;
    using mapped_type = typename map_type::mapped_type;
    using value_type = typename map_type::value_type;
    using size_type = typename map_type::size_type;
    using difference_type = typename map_type::difference_type;
    using key_compare = typename map_type::key_compare;
    using value_compare = typename map_type::value_compare;
    using allocator_type = typename map_type::allocator_type;
    using reference = typename map_type::reference;
    using const_reference = typename map_type::const_reference;
    using pointer = typename map_type::pointer;
    using const_pointer = typename map_type::const_pointer;
    using iterator = typename map_type::iterator;
    using const_iterator = typename map_type::const_iterator;
    using reverse_iterator = typename map_type::reverse_iterator;
    using const_reverse_iterator = typename map_type::const_reverse_iterator;
    using node_type = typename map_type::node_type;
    using insert_return_type = typename map_type::insert_return_type;

    RecordMap() = default;
    RecordMap(std::initializer_list<value_type> entries) : map_(entries) {}
    template <class It>
    RecordMap(It first, It last) : map_(first, last) {}
    explicit RecordMap(map_type map) : map_(std::move(map)) {}
    // A copy has entries of its own, which nothing outside can reach yet. Moving takes the entries
    // themselves, and with them whatever outside may reach them.
    RecordMap(const RecordMap& other) : map_(other.map_) {}
    RecordMap(RecordMap&& other) noexcept : map_(std::move(other.map_)), exposed_(other.exposed_) {
        other.Touch();
        other.exposed_ = false;
    }
    RecordMap& operator=(const RecordMap& other) {
        map_ = other.map_;
        Touch();
        exposed_ = false;
        return *this;
    }
    RecordMap& operator=(RecordMap&& other) noexcept {
        map_ = std::move(other.map_);
        Touch();
        exposed_ = other.exposed_;
        other.Touch();
        other.exposed_ = false;
        return *this;
    }
    RecordMap& operator=(std::initializer_list<value_type> entries) {
        map_ = entries;
        Touch();
        exposed_ = false;
        return *this;
    }
    ~RecordMap() = default;

    /// Changes whenever the set of entries may have changed; unique in the process, never 0.
    std::uint64_t stamp() const { return stamp_; }
    /// Changes whenever a value may have changed through the map (Set, or any change of the
    /// entries); unique in the process. 0 once the map has handed out a way of writing values that it
    /// does not see being used (a mutable reference or iterator), until it holds none of the entries
    /// reached that way (cleared, or assigned a copy): then a value may change at any time.
    std::uint64_t revision() const { return exposed_ ? 0 : revision_; }

    /// Stores `value` under `key`, added or replacing the value there.
    template <class M>
    void Set(std::string_view key, M&& value) {
        const auto it = map_.find(key);
        if (it == map_.end()) {
            map_.emplace_hint(it, std::string(key), std::forward<M>(value));
            Touch();
        } else {
            it->second = std::forward<M>(value);
            Revise();
        }
    }
    /// Erases the entry under `key`; whether there was one.
    bool Remove(std::string_view key) {
        const auto it = map_.find(key);
        if (it == map_.end()) return false;
        map_.erase(it);
        Touch();
        return true;
    }
    /// Adds `value` under `key` unless the key is there; whether it was added. Entries added in key
    /// order take constant time each.
    template <class M>
    bool Add(std::string&& key, M&& value) {
        const size_type before = map_.size();
        map_.emplace_hint(map_.end(), std::move(key), std::forward<M>(value));
        if (map_.size() == before) return false;
        Touch();
        return true;
    }
    /// The entries, for reading.
    const map_type& base() const { return map_; }

    // Iterators (a mutable iterator reaches values only: keys are constant).
    iterator begin() noexcept {
        Expose();
        return map_.begin();
    }
    const_iterator begin() const noexcept { return map_.begin(); }
    const_iterator cbegin() const noexcept { return map_.cbegin(); }
    iterator end() noexcept {
        Expose();
        return map_.end();
    }
    const_iterator end() const noexcept { return map_.end(); }
    const_iterator cend() const noexcept { return map_.cend(); }
    reverse_iterator rbegin() noexcept {
        Expose();
        return map_.rbegin();
    }
    const_reverse_iterator rbegin() const noexcept { return map_.rbegin(); }
    reverse_iterator rend() noexcept {
        Expose();
        return map_.rend();
    }
    const_reverse_iterator rend() const noexcept { return map_.rend(); }

    bool empty() const noexcept { return map_.empty(); }
    size_type size() const noexcept { return map_.size(); }
    size_type max_size() const noexcept { return map_.max_size(); }

    // Look-ups, with any key comparable to a string.
    template <class K>
    iterator find(const K& key) {
        Expose();
        return map_.find(key);
    }
    template <class K>
    const_iterator find(const K& key) const {
        return map_.find(key);
    }
    template <class K>
    size_type count(const K& key) const {
        return map_.count(key);
    }
    template <class K>
    bool contains(const K& key) const {
        return map_.contains(key);
    }
    template <class K>
    iterator lower_bound(const K& key) {
        Expose();
        return map_.lower_bound(key);
    }
    template <class K>
    const_iterator lower_bound(const K& key) const {
        return map_.lower_bound(key);
    }
    template <class K>
    iterator upper_bound(const K& key) {
        Expose();
        return map_.upper_bound(key);
    }
    template <class K>
    const_iterator upper_bound(const K& key) const {
        return map_.upper_bound(key);
    }
    template <class K>
    std::pair<iterator, iterator> equal_range(const K& key) {
        Expose();
        return map_.equal_range(key);
    }
    template <class K>
    std::pair<const_iterator, const_iterator> equal_range(const K& key) const {
        return map_.equal_range(key);
    }
    mapped_type& at(const key_type& key) {
        Expose();
        return map_.at(key);
    }
    const mapped_type& at(const key_type& key) const { return map_.at(key); }

    mapped_type& operator[](const key_type& key) {
        Expose();
        return try_emplace(key).first->second;
    }
    mapped_type& operator[](key_type&& key) {
        Expose();
        return try_emplace(std::move(key)).first->second;
    }

    // Changes of the set of entries: each takes a new stamp when it added or removed one.
    void clear() noexcept {
        map_.clear();
        Touch();
        exposed_ = false;
    }
    std::pair<iterator, bool> insert(const value_type& entry) {
        Expose();
        return Added(map_.insert(entry));
    }
    std::pair<iterator, bool> insert(value_type&& entry) {
        Expose();
        return Added(map_.insert(std::move(entry)));
    }
    template <class P>
        requires std::is_constructible_v<value_type, P&&>
    std::pair<iterator, bool> insert(P&& entry) {
        Expose();
        return Added(map_.insert(std::forward<P>(entry)));
    }
    iterator insert(const_iterator hint, const value_type& entry) {
        Expose();
        const size_type before = map_.size();
        return Grew(before, map_.insert(hint, entry));
    }
    iterator insert(const_iterator hint, value_type&& entry) {
        Expose();
        const size_type before = map_.size();
        return Grew(before, map_.insert(hint, std::move(entry)));
    }
    template <class P>
        requires std::is_constructible_v<value_type, P&&>
    iterator insert(const_iterator hint, P&& entry) {
        Expose();
        const size_type before = map_.size();
        return Grew(before, map_.insert(hint, std::forward<P>(entry)));
    }
    template <class It>
    void insert(It first, It last) {
        map_.insert(first, last);
        Touch();
    }
    void insert(std::initializer_list<value_type> entries) {
        map_.insert(entries);
        Touch();
    }
    insert_return_type insert(node_type&& node) {
        Expose();
        insert_return_type r = map_.insert(std::move(node));
        if (r.inserted) Touch();
        return r;
    }
    iterator insert(const_iterator hint, node_type&& node) {
        Expose();
        Touch();  // whether or not the node went in
        return map_.insert(hint, std::move(node));
    }
    template <class M>
    std::pair<iterator, bool> insert_or_assign(const key_type& key, M&& value) {
        Expose();
        return Added(map_.insert_or_assign(key, std::forward<M>(value)));
    }
    template <class M>
    std::pair<iterator, bool> insert_or_assign(key_type&& key, M&& value) {
        Expose();
        return Added(map_.insert_or_assign(std::move(key), std::forward<M>(value)));
    }
    template <class M>
    iterator insert_or_assign(const_iterator hint, const key_type& key, M&& value) {
        Expose();
        const size_type before = map_.size();
        return Grew(before, map_.insert_or_assign(hint, key, std::forward<M>(value)));
    }
    template <class M>
    iterator insert_or_assign(const_iterator hint, key_type&& key, M&& value) {
        Expose();
        const size_type before = map_.size();
        return Grew(before, map_.insert_or_assign(hint, std::move(key), std::forward<M>(value)));
    }
    template <class... A>
    std::pair<iterator, bool> emplace(A&&... args) {
        Expose();
        return Added(map_.emplace(std::forward<A>(args)...));
    }
    template <class... A>
    iterator emplace_hint(const_iterator hint, A&&... args) {
        Expose();
        const size_type before = map_.size();
        return Grew(before, map_.emplace_hint(hint, std::forward<A>(args)...));
    }
    template <class... A>
    std::pair<iterator, bool> try_emplace(const key_type& key, A&&... args) {
        Expose();
        return Added(map_.try_emplace(key, std::forward<A>(args)...));
    }
    template <class... A>
    std::pair<iterator, bool> try_emplace(key_type&& key, A&&... args) {
        Expose();
        return Added(map_.try_emplace(std::move(key), std::forward<A>(args)...));
    }
    template <class... A>
    iterator try_emplace(const_iterator hint, const key_type& key, A&&... args) {
        Expose();
        const size_type before = map_.size();
        return Grew(before, map_.try_emplace(hint, key, std::forward<A>(args)...));
    }
    template <class... A>
    iterator try_emplace(const_iterator hint, key_type&& key, A&&... args) {
        Expose();
        const size_type before = map_.size();
        return Grew(before, map_.try_emplace(hint, std::move(key), std::forward<A>(args)...));
    }
    iterator erase(iterator at) {
        Expose();
        Touch();
        return map_.erase(at);
    }
    iterator erase(const_iterator at) {
        Expose();
        Touch();
        return map_.erase(at);
    }
    iterator erase(const_iterator first, const_iterator last) {
        Expose();
        Touch();
        return map_.erase(first, last);
    }
    size_type erase(const key_type& key) {
        const size_type n = map_.erase(key);
        if (n) Touch();
        return n;
    }
    node_type extract(const_iterator at) {
        Touch();
        return map_.extract(at);
    }
    node_type extract(const key_type& key) {
        node_type node = map_.extract(key);
        if (node) Touch();
        return node;
    }
    void merge(RecordMap& source) {
        map_.merge(source.map_);
        Touch();
        source.Touch();
        // Entries moved in may be reached from outside; those left behind still may.
        exposed_ = exposed_ || source.exposed_;
    }
    void merge(RecordMap&& source) { merge(source); }
    void swap(RecordMap& other) noexcept {
        map_.swap(other.map_);
        Touch();
        other.Touch();
        std::swap(exposed_, other.exposed_);
    }
    friend void swap(RecordMap& a, RecordMap& b) noexcept { a.swap(b); }

    key_compare key_comp() const { return map_.key_comp(); }
    value_compare value_comp() const { return map_.value_comp(); }
    allocator_type get_allocator() const noexcept { return map_.get_allocator(); }

    friend bool operator==(const RecordMap& a, const RecordMap& b) { return a.map_ == b.map_; }

private:
    static std::uint64_t NextStamp() { return detail::NextRecordMapStamp(); }
    // A change of the entries is a change of values too.
    void Touch() { stamp_ = revision_ = NextStamp(); }
    void Revise() { revision_ = NextStamp(); }
    // Something outside may now hold a way of writing a value.
    void Expose() { exposed_ = true; }
    std::pair<iterator, bool> Added(std::pair<iterator, bool> r) {
        if (r.second) Touch();
        return r;
    }
    // For the hinted forms, which do not say whether they added: the size does.
    iterator Grew(size_type before, iterator it) {
        if (map_.size() != before) Touch();
        return it;
    }

    map_type map_;
    std::uint64_t stamp_ = NextStamp();
    std::uint64_t revision_ = stamp_;
    bool exposed_ = false;
};

class NarrativeData : public std::enable_shared_from_this<NarrativeData> {
public:
    explicit NarrativeData(std::string filename = "");

    // The record, in the order it is saved.
    NullableString filename;
    NullableString version;
    DateTime last_save;
    float time = 0;
    std::optional<std::vector<DialogueMessageData>> dialogue_history;
    std::optional<RecordMap<int>> trigger_counts;
    std::optional<RecordMap<float>> trigger_interval;
    std::optional<RecordMap<int>> quests_status;
    std::optional<RecordMap<int>> quests_progress;
    std::optional<RecordMap<int>> custom_values_int;
    std::optional<RecordMap<float>> custom_values_float;
    std::optional<RecordMap<NullableString>> custom_values_str;
    std::optional<RecordMap<int>> actor_values;

    /// Creates every container that is missing.
    void FixData();

    void AddToHistory(DialogueMessageData msg);

    void SetTriggerCount(std::string_view event_id, int value);
    int GetTriggerCount(std::string_view event_id) const;
    void SetLastInterval(std::string_view event_id, float value);
    /// The lowest finite float when none is stored, so a first interval is always due.
    float GetLastInterval(std::string_view event_id) const;

    void StartQuest(std::string_view quest_id);
    void CancelQuest(std::string_view quest_id);
    void CompleteQuest(std::string_view quest_id);
    void FailQuest(std::string_view quest_id);
    int GetQuestStatus(std::string_view quest_id) const;
    bool IsQuestStarted(std::string_view quest_id) const { return GetQuestStatus(quest_id) > 0; }
    bool IsQuestActive(std::string_view quest_id) const { return GetQuestStatus(quest_id) == 1; }
    bool IsQuestCompleted(std::string_view quest_id) const { return GetQuestStatus(quest_id) == 2; }
    bool IsQuestFailed(std::string_view quest_id) const { return GetQuestStatus(quest_id) == 3; }

    /// Progress counters are keyed by quest id + "-" + progress name. Additions wrap around in 32 bits.
    void AddQuestProgress(std::string_view quest_id, std::string_view progress, int value);
    void SetQuestProgress(std::string_view quest_id, std::string_view progress, int value);
    int GetQuestProgress(std::string_view quest_id, std::string_view progress) const;
    bool IsQuestProgressCompleted(std::string_view quest_id, std::string_view progress, int max) const;
    static std::string ProgressKey(std::string_view quest_id, std::string_view progress);

    void SetActorValue(const ActorData* actor, int value);
    bool HasActorValue(const ActorData* actor) const;
    int GetActorValue(const ActorData* actor) const;

    void SetCustomInt(std::string_view val_id, int value);
    void SetCustomFloat(std::string_view val_id, float value);
    void SetCustomString(std::string_view val_id, NullableString value);
    bool HasCustomInt(std::string_view val_id) const;
    bool HasCustomFloat(std::string_view val_id) const;
    bool HasCustomString(std::string_view val_id) const;
    int GetCustomInt(std::string_view val_id) const;
    float GetCustomFloat(std::string_view val_id) const;
    /// The stored string (a stored null reads as empty), or empty when none is stored.
    std::string GetCustomString(std::string_view val_id) const;
    void DeleteCustomInt(std::string_view val_id);
    void DeleteCustomFloat(std::string_view val_id);
    void DeleteCustomString(std::string_view val_id);

    /// Saves under the name of the current record.
    void Save();

    friend bool operator==(const NarrativeData&, const NarrativeData&);

    // The current record.
    /// A host that keeps the record itself may supply it here; Get() then answers what it gives.
    static inline std::function<NarrativeData*()> getData;
    static inline std::string file_loaded;
    static inline std::shared_ptr<NarrativeData> narrative_data;

    static NarrativeData* Get() { return getData ? getData() : narrative_data.get(); }
    static NarrativeData* NewGame();
    static NarrativeData* NewGame(const std::string& filename);
    /// The record loaded from the save `filename` (or the current one, when it has that name). When
    /// the file yields nothing (missing, unreadable), none is answered but a new record of that name
    /// becomes current, so the story goes on being kept; an invalid name changes nothing.
    static NarrativeData* Load(const std::string& filename);
    static NarrativeData* LoadLast();
    static NarrativeData* AutoLoad(const std::string& filename);
    static std::string GetLastSave();
    /// What a save achieved; true when both happened.
    struct SaveResult {
        bool written = false;         ///< the file is whole on disk
        bool last_save_kept = false;  ///< and its name is kept in the settings store as the last save
        explicit operator bool() const { return written && last_save_kept; }
    };
    /// Makes `data` current under `filename` and writes it; the name becomes the last save only once
    /// its file is whole on disk.
    static SaveResult Save(const std::string& filename, std::shared_ptr<NarrativeData> data);
    static void Unload();
    static void Delete(const std::string& filename);
    static void Override(std::shared_ptr<NarrativeData> data);
    static bool IsLoaded();

    /// A blank id is empty or only white space.
    static bool IsBlank(std::string_view id);
};

}  // namespace Yarnwick
