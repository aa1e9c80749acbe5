// The scan reader: reading a stream as it comes.
//
// The usual file (ours, or the home platform formatter's) is read in a scan that builds the record
// as the objects come by, so that reading holds little more than the file and the record. Objects
// that later records refer back to are known from a first scan (only strings may be shared that way
// here). Whatever this reader does not expect (a shape the usual writers never make, or a fault)
// makes it give up, and the Document reader (SaveDocumentReader.cpp) takes the file: it reads every
// shape, and says exactly what is wrong.
#include "narrative/save/SaveScanReader.h"

#include <algorithm>
#include <bit>
#include <deque>
#include <map>
#include <string>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "narrative/save/SaveLayout.h"
#include "nrbf/IdSet.h"
#include "nrbf/Nrbf.h"

namespace Yarnwick {

namespace {

using namespace save_detail;

/// Collects the ids that references name: the objects a later record may refer back to.
class ReferenceCollector : public nrbf::Handler {
public:
    explicit ReferenceCollector(std::size_t stream_size) : referenced(stream_size) {}
    void Slot(const nrbf::Value& v) override {
        if (v.kind == nrbf::Value::Kind::Reference) referenced.Insert(v.ref);
    }
    nrbf::IdSet referenced;
};

class StreamReader : public nrbf::Handler {
public:
    StreamReader(nrbf::IdSet& referenced, std::size_t stream_size, const Discard& discard)
        : referenced_(referenced), stream_size_(stream_size), discard_(discard) {}

    /// Gives back the bytes behind the scan a megabyte at a time, where the caller can.
    void Passed(std::size_t offset) override {
        if (!discard_ || offset < discarded_ + (std::size_t{1} << 20)) return;
        discard_(discarded_, offset);
        discarded_ = offset;
    }
    bool discarded() const { return discarded_ > 0; }

    /// The record, or null when the Document reader must take the stream.
    std::shared_ptr<NarrativeData> Finish() {
        if (give_up_ || !root_done_ || !open_.empty()) return nullptr;
        if (resolved_ != promised_) return nullptr;  // a reference to an object that came before it
        if (data_->dialogue_history && data_->dialogue_history->size() != history_size_) return nullptr;
        return std::move(data_);
    }

    void Header(nrbf::ObjectId root_id) override { Promise(root_id, {Role::Root}); }

    void BeginClass(nrbf::ObjectId id, const nrbf::ClassLayout& layout, bool in_slot) override {
        Target t = Arrive(id, in_slot);
        if (give_up_) return;
        Open o;
        o.target = t;
        switch (t.role) {
            case Role::Ignore:
                break;
            case Role::Root:
                if (layout.name != kRecordClass) return GiveUp();
                data_ = EmptyRecord();
                break;
            case Role::List:
                if (layout.name.rfind(kListPrefix, 0) != 0) return GiveUp();
                break;
            case Role::Entry:
                if (&layout != entry_layout_) {
                    if (layout.name != kEntryClass) return GiveUp();
                    entry_layout_ = &layout;
                }
                if (t.index != data_->dialogue_history->size()) return GiveUp();  // entries come in order
                // Empty optionals rather than std::nullopt: from the latter GCC 12 warns, falsely, that
                // moving the null strings reads an unset string (-Wmaybe-uninitialized).
                data_->dialogue_history->emplace_back(NullableString(), NullableString(), NullableString());
                break;
            case Role::Dict:
                if (layout.name.rfind(kDictionaryPrefix, 0) != 0) return GiveUp();
                WithMap(*data_, t.map, [](auto& map) { map.emplace(); });
                break;
            case Role::Pair:
                break;
            case Role::Items:
            case Role::Pairs:
                return GiveUp();  // an array was expected
        }
        o.fields = &FieldsOf(layout, t.role);
        open_.push_back(std::move(o));
    }

    void BeginArray(nrbf::ObjectId id, const nrbf::ArrayInfo& info, bool in_slot) override {
        Target t = Arrive(id, in_slot);
        if (give_up_) return;
        Open o;
        o.target = t;
        const std::int64_t length = info.lengths.size() == 1 ? info.lengths[0] : -1;
        switch (t.role) {
            case Role::Ignore:
                break;
            case Role::Items:
                if (!list_done_ || length < 0 || history_size_ > static_cast<std::uint64_t>(length))
                    return GiveUp();
                break;
            case Role::Pairs:
                if (length < 0) return GiveUp();
                break;
            default:
                return GiveUp();  // a class object was expected
        }
        open_.push_back(std::move(o));
    }

    void String(nrbf::ObjectId id, std::string_view text, bool in_slot) override {
        if (give_up_) return;
        if (referenced_.Contains(id)) strings_.emplace(id, std::string(text));
        if (in_slot) StringField(NextField(), text);
    }

    void Slot(const nrbf::Value& v) override {
        if (give_up_) return;
        const Field f = NextField();
        if (f.kind == FieldKind::Ignore) return;
        if (v.kind == nrbf::Value::Kind::Primitive) return PrimitiveField(f, v.primitive);
        // A reference: to a string met before, or to an object still to come.
        if (IsStringField(f)) {
            const auto it = strings_.find(v.ref);
            if (it == strings_.end()) return GiveUp();
            return StringField(f, it->second);
        }
        const Target t = ObjectTarget(f);
        if (t.role == Role::Ignore) return GiveUp();  // a primitive was expected
        if (f.kind == FieldKind::Items) open_.back().has_items = true;
        Promise(v.ref, t);
    }

    void Nulls(std::uint32_t count) override {
        if (give_up_ || open_.empty()) return;
        Open& o = open_.back();
        if (o.target.role == Role::Ignore || o.target.role == Role::Pairs) {
            if (o.target.role == Role::Pairs) return GiveUp();  // a pair may not be null
            o.next += count;
            return;
        }
        for (std::uint32_t i = 0; i < count && !give_up_; ++i)
            NullField(NextField());
    }

    void End() override {
        if (give_up_) return;
        Open& o = open_.back();
        switch (o.target.role) {
            case Role::Root:
                root_done_ = true;
                break;
            case Role::List:
                if (!o.has_size) return GiveUp();
                if (!o.has_items && history_size_ != 0) return GiveUp();
                // _size is only a claim: room for no more entries than the stream has bytes for (an
                // entry takes a reference of 5 bytes and a record of its own).
                data_->dialogue_history.emplace().reserve(
                    std::min<std::uint64_t>(history_size_, stream_size_ / 5));
                list_done_ = true;
                break;
            case Role::Dict:
                if (!o.has_size) return GiveUp();
                break;
            case Role::Pair:
                if (!o.has_key || !o.has_value) return GiveUp();
                if (!InsertPair(o)) return GiveUp();
                break;
            default:
                break;
        }
        open_.pop_back();
    }

private:
    enum class Role : std::uint8_t { Ignore, Root, List, Items, Entry, Dict, Pairs, Pair };
    struct Target {
        Role role = Role::Ignore;
        std::uint8_t map = 0;     // Dict, Pairs, Pair
        std::uint64_t index = 0;  // Entry: the history slot
    };
    enum class FieldKind : std::uint8_t {
        Ignore,
        Filename,
        Version,
        LastSave,
        Time,
        History,
        Map,  // the record's members
        Items,
        Size,         // the list's
        Entry,        // an element of the items
        EntryString,  // actor_id, actor_title, text
        HashSize,
        Pairs,  // a dictionary's
        Pair,   // an element of the pairs
        Key,
        Value  // a pair's
    };
    struct Field {
        FieldKind kind = FieldKind::Ignore;
        std::uint8_t which = 0;  // Map: the map; EntryString: the string
    };
    struct Open {
        Target target;
        const std::vector<Field>* fields = nullptr;  // class objects: by member
        std::uint64_t next = 0;
        bool has_size = false, has_items = false;  // List, Dict
        bool has_key = false, has_value = false;   // Pair
        std::string key;
        NullableString text_value;
        std::uint32_t bits_value = 0;
    };
    // Objects promised by a reference, by id: runs of consecutive ids with consecutive history
    // slots stay one entry, as the usual writers give them.
    struct Run {
        std::uint32_t count;
        Target target;
    };

    void GiveUp() { give_up_ = true; }

    void Promise(nrbf::ObjectId id, Target t) {
        ++promised_;
        if (last_ != promised_runs_.end() && last_->second.target.role == t.role &&
            last_->second.target.map == t.map &&
            static_cast<std::int64_t>(last_->first) + last_->second.count == id &&
            (t.role != Role::Entry || last_->second.target.index + last_->second.count == t.index)) {
            auto next = std::next(last_);
            if (next == promised_runs_.end() || next->first != id) {
                ++last_->second.count;
                return;
            }
        }
        auto [it, added] = promised_runs_.emplace(id, Run{1, t});
        if (!added) return GiveUp();  // promised twice
        if (it != promised_runs_.begin()) {
            auto before = std::prev(it);
            if (static_cast<std::int64_t>(before->first) + before->second.count > id) return GiveUp();
        }
        last_ = it;
    }

    // The role of an object that begins: given by the slot it fills, or promised by a reference.
    Target Arrive(nrbf::ObjectId id, bool in_slot) {
        if (give_up_) return {};
        Target promised;
        auto it = promised_runs_.upper_bound(id);
        if (it != promised_runs_.begin()) {
            --it;
            const std::int64_t offset = static_cast<std::int64_t>(id) - it->first;
            if (offset < it->second.count) {
                promised = it->second.target;
                if (promised.role == Role::Entry) promised.index += static_cast<std::uint64_t>(offset);
                ++resolved_;
            }
        }
        if (!in_slot) return promised;
        if (promised.role != Role::Ignore) {  // also referred to: a shape the usual writers never make
            GiveUp();
            return {};
        }
        const Field f = NextField();
        const Target t = ObjectTarget(f);
        if (f.kind != FieldKind::Ignore && t.role == Role::Ignore)
            GiveUp();                                                      // an object where a value belongs
        if (referenced_.Contains(id) && t.role != Role::Ignore) GiveUp();  // referred to again later
        return t;
    }

    Field NextField() {
        if (open_.empty()) return {};
        Open& o = open_.back();
        const std::uint64_t i = o.next++;
        switch (o.target.role) {
            case Role::Items:
                return i < history_size_ ? Field{FieldKind::Entry, 0} : Field{};
            case Role::Pairs:
                return {FieldKind::Pair, 0};
            case Role::Ignore:
                return {};
            default:
                return o.fields && i < o.fields->size() ? (*o.fields)[i] : Field{};
        }
    }

    Target ObjectTarget(Field f) const {
        const std::uint8_t map = open_.empty() ? 0 : open_.back().target.map;
        switch (f.kind) {
            case FieldKind::History:
                return {Role::List};
            case FieldKind::Map:
                return {Role::Dict, f.which};
            case FieldKind::Items:
                return {Role::Items};
            case FieldKind::Entry:
                return {Role::Entry, 0, open_.back().next - 1};
            case FieldKind::Pairs:
                return {Role::Pairs, map};
            case FieldKind::Pair:
                return {Role::Pair, map};
            default:
                return {};
        }
    }

    bool IsStringField(Field f) const {
        return f.kind == FieldKind::Filename || f.kind == FieldKind::Version ||
               f.kind == FieldKind::EntryString || f.kind == FieldKind::Key ||
               (f.kind == FieldKind::Value && kMapTypes[open_.back().target.map] == MapValue::String);
    }

    void StringField(Field f, std::string_view text) {
        switch (f.kind) {
            case FieldKind::Ignore:
                return;
            case FieldKind::Filename:
                data_->filename.emplace(text);
                return;
            case FieldKind::Version:
                data_->version.emplace(text);
                return;
            case FieldKind::EntryString: {
                DialogueMessageData& e = data_->dialogue_history->back();
                (f.which == 0 ? e.actor_id : f.which == 1 ? e.actor_title : e.text).emplace(text);
                return;
            }
            case FieldKind::Key:
                open_.back().key.assign(text);
                open_.back().has_key = true;
                return;
            case FieldKind::Value:
                if (kMapTypes[open_.back().target.map] != MapValue::String) return GiveUp();
                open_.back().text_value.emplace(text);
                open_.back().has_value = true;
                return;
            default:
                return GiveUp();  // a string where an object or a primitive belongs
        }
    }

    void NullField(Field f) {
        switch (f.kind) {
            case FieldKind::Ignore:
            case FieldKind::Filename:  // the record's members start out null
            case FieldKind::Version:
            case FieldKind::History:
            case FieldKind::Map:
            case FieldKind::EntryString:
                return;
            case FieldKind::Items:
            case FieldKind::Pairs:
                return;  // no items (the list's size must then be 0); no pairs
            case FieldKind::Value:
                if (kMapTypes[open_.back().target.map] != MapValue::String) return GiveUp();
                open_.back().text_value.reset();
                open_.back().has_value = true;
                return;
            default:
                return GiveUp();
        }
    }

    void PrimitiveField(Field f, const nrbf::Primitive& p) {
        Open& o = open_.back();
        switch (f.kind) {
            case FieldKind::LastSave: {
                if (p.type != nrbf::PrimitiveType::DateTime || p.Ticks() > DateTime::kMaxTicks)
                    return GiveUp();
                data_->last_save = MomentOf(p);
                return;
            }
            case FieldKind::Time:
                if (p.type != nrbf::PrimitiveType::Single) return GiveUp();
                data_->time = p.AsSingle();
                return;
            case FieldKind::Size:
                if (p.type != nrbf::PrimitiveType::Int32 || p.AsInt32() < 0) return GiveUp();
                history_size_ = static_cast<std::uint64_t>(p.AsInt32());
                o.has_size = true;
                return;
            case FieldKind::HashSize:
                if (p.type != nrbf::PrimitiveType::Int32) return GiveUp();
                o.has_size = true;
                return;
            case FieldKind::Value: {
                const MapValue type = kMapTypes[o.target.map];
                const nrbf::PrimitiveType want =
                    type == MapValue::Single ? nrbf::PrimitiveType::Single : nrbf::PrimitiveType::Int32;
                if (type == MapValue::String || p.type != want) return GiveUp();
                o.bits_value = static_cast<std::uint32_t>(p.bits);
                o.has_value = true;
                return;
            }
            default:
                return GiveUp();
        }
    }

    // Files list keys in order: each insertion takes constant time then.
    template <class V>
    static bool Insert(RecordMap<V>& map, std::string&& key, V&& value) {
        return map.Add(std::move(key), std::move(value));
    }
    bool InsertPair(Open& o) {
        return WithMap(*data_, o.target.map, [&o](auto& map) {
            using V = typename std::remove_reference_t<decltype(map)>::value_type::mapped_type;
            if (!map) return false;
            if constexpr (std::is_same_v<V, NullableString>)
                return Insert(*map, std::move(o.key), std::move(o.text_value));
            else if constexpr (std::is_same_v<V, float>)
                return Insert(*map, std::move(o.key), std::bit_cast<float>(o.bits_value));
            else
                return Insert(*map, std::move(o.key),
                              static_cast<int>(static_cast<std::int32_t>(o.bits_value)));
        });
    }

    // What each member of a class means, worked out once per layout: a file holds a layout once and
    // objects of it by the hundred thousand. A name that appears twice counts the first time.
    const std::vector<Field>& FieldsOf(const nrbf::ClassLayout& layout, Role role) {
        for (const auto& [l, r, fields] : fields_)
            if (l == &layout && r == role) return fields;
        std::vector<Field> fields(layout.member_names.size());
        // The members each role reads; the record's maps are named by kMapNames.
        struct NamedField {
            Role role;
            std::string_view name;
            Field field;
        };
        static constexpr NamedField kNamed[] = {
            {Role::Root, "filename", {FieldKind::Filename}},
            {Role::Root, "version", {FieldKind::Version}},
            {Role::Root, "last_save", {FieldKind::LastSave}},
            {Role::Root, "time", {FieldKind::Time}},
            {Role::Root, "dialogue_history", {FieldKind::History}},
            {Role::List, "_items", {FieldKind::Items}},
            {Role::List, "_size", {FieldKind::Size}},
            {Role::Entry, "actor_id", {FieldKind::EntryString, 0}},
            {Role::Entry, "actor_title", {FieldKind::EntryString, 1}},
            {Role::Entry, "text", {FieldKind::EntryString, 2}},
            {Role::Dict, "HashSize", {FieldKind::HashSize}},
            {Role::Dict, "KeyValuePairs", {FieldKind::Pairs}},
            {Role::Pair, "key", {FieldKind::Key}},
            {Role::Pair, "value", {FieldKind::Value}},
        };
        auto name_field = [role](std::string_view name) -> Field {
            for (const NamedField& n : kNamed)
                if (n.role == role && n.name == name) return n.field;
            if (role == Role::Root)
                for (std::uint8_t m = 0; m < kMapCount; ++m)
                    if (name == kMapNames[m]) return {FieldKind::Map, m};
            return {};
        };
        std::vector<std::string_view> taken;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const std::string& name = layout.member_names[i];
            if (std::find(taken.begin(), taken.end(), name) != taken.end()) continue;
            taken.push_back(name);
            fields[i] = name_field(name);
        }
        fields_.emplace_back(&layout, role, std::move(fields));
        return std::get<2>(fields_.back());
    }

    nrbf::IdSet& referenced_;
    std::size_t stream_size_;
    const Discard& discard_;
    std::size_t discarded_ = 0;
    std::shared_ptr<NarrativeData> data_;
    std::vector<Open> open_;
    std::map<nrbf::ObjectId, Run> promised_runs_;
    std::map<nrbf::ObjectId, Run>::iterator last_ = promised_runs_.end();
    std::uint64_t promised_ = 0, resolved_ = 0;
    std::unordered_map<nrbf::ObjectId, std::string> strings_;  // strings that references name
    // A deque: open objects hold references to their entries while later layouts are added.
    std::deque<std::tuple<const nrbf::ClassLayout*, Role, std::vector<Field>>> fields_;
    const nrbf::ClassLayout* entry_layout_ = nullptr;
    std::uint64_t history_size_ = 0;
    bool list_done_ = false;
    bool root_done_ = false;
    bool give_up_ = false;
};

}  // namespace

std::shared_ptr<NarrativeData> save_detail::ScanRecord(std::span<const std::uint8_t> bytes,
                                                       const Discard& discard, bool* discarded) {
    ReferenceCollector refs(bytes.size());
    if (nrbf::Scan(bytes, refs)) return nullptr;
    StreamReader reader(refs.referenced, bytes.size(), discard);
    const bool failed = nrbf::Rescan(bytes, reader).has_value();
    if (discarded) *discarded = reader.discarded();
    return failed ? nullptr : reader.Finish();
}

}  // namespace Yarnwick
