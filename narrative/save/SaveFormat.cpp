#include "narrative/save/SaveFormat.h"

#include <algorithm>
#include <bit>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <variant>

#include "engine/storage/FileIO.h"
#include "nrbf/IdSet.h"
#include "nrbf/Nrbf.h"
#include "nrbf/Utf8.h"

namespace Yarnwick {

namespace {

constexpr const char* kRecordClass = "Yarnwick.NarrativeData";
constexpr const char* kEntryClass = "Yarnwick.DialogueMessageData";
constexpr const char* kSystemLibrary =
    "mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089";
constexpr const char* kListPrefix = "System.Collections.Generic.List`1";
constexpr const char* kDictionaryPrefix = "System.Collections.Generic.Dictionary`2";

std::string FullLibraryName() {
    return SaveFormat::library_name + ", Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
}

std::string SystemType(const char* name) {
    return std::string("[") + name + ", " + kSystemLibrary + "]";
}

enum class MapValue { Int32, Single, String };

// The record's eight maps, in the order of the record: member names and value types.
constexpr int kMapCount = 8;
constexpr const char* kMapNames[kMapCount] = {"trigger_counts",    "trigger_interval",  "quests_status",
                                              "quests_progress",   "custom_values_int", "custom_values_float",
                                              "custom_values_str", "actor_values"};
constexpr MapValue kMapTypes[kMapCount] = {MapValue::Int32,  MapValue::Single, MapValue::Int32,
                                           MapValue::Int32,  MapValue::Int32,  MapValue::Single,
                                           MapValue::String, MapValue::Int32};

// `f` of map number `m` of `d` (its std::optional<RecordMap<V>>, const when `d` is).
template <class D, class F>
decltype(auto) WithMap(D& d, int m, F&& f) {
    switch (m) {
        case 0:
            return f(d.trigger_counts);
        case 1:
            return f(d.trigger_interval);
        case 2:
            return f(d.quests_status);
        case 3:
            return f(d.quests_progress);
        case 4:
            return f(d.custom_values_int);
        case 5:
            return f(d.custom_values_float);
        case 6:
            return f(d.custom_values_str);
        default:
            return f(d.actor_values);
    }
}

// A record to read into: every member the file lacks stays at its empty value, as the home
// platform's formatter leaves it.
std::shared_ptr<NarrativeData> EmptyRecord() {
    auto data = std::make_shared<NarrativeData>();
    data->filename.reset();
    data->version.reset();
    data->last_save = {};
    data->dialogue_history.reset();
    for (int m = 0; m < kMapCount; ++m)
        WithMap(*data, m, [](auto& map) { map.reset(); });
    return data;
}

// A DateTime primitive's moment: the kind in the top two bits (1 Utc, 0 Unspecified, else Local).
DateTime MomentOf(const nrbf::Primitive& p) {
    const int kind = p.Kind();
    return {p.Ticks(), kind == 1   ? DateTime::Kind::Utc
                       : kind == 0 ? DateTime::Kind::Unspecified
                                   : DateTime::Kind::Local};
}

const char* ValueTypeName(MapValue v) {
    switch (v) {
        case MapValue::Int32:
            return "System.Int32";
        case MapValue::Single:
            return "System.Single";
        case MapValue::String:
            break;
    }
    return "System.String";
}

std::string DictionaryName(MapValue v) {
    return std::string(kDictionaryPrefix) + "[" + SystemType("System.String") + "," +
           SystemType(ValueTypeName(v)) + "]";
}
std::string PairName(MapValue v) {
    return "System.Collections.Generic.KeyValuePair`2[" + SystemType("System.String") + "," +
           SystemType(ValueTypeName(v)) + "]";
}
std::string ComparerName() {
    return "System.Collections.Generic.GenericEqualityComparer`1[" + SystemType("System.String") + "]";
}

nrbf::MemberType Primitive(nrbf::PrimitiveType p) {
    return {nrbf::BinaryType::Primitive, p, {}, 0};
}
nrbf::MemberType StringType() {
    return {nrbf::BinaryType::String, nrbf::PrimitiveType::None, {}, 0};
}
nrbf::MemberType SystemClass(std::string name) {
    return {nrbf::BinaryType::SystemClass, nrbf::PrimitiveType::None, std::move(name), 0};
}
nrbf::MemberType Class(std::string name, std::int32_t library) {
    return {nrbf::BinaryType::Class, nrbf::PrimitiveType::None, std::move(name), library};
}

// The smallest prime at least `n` (and at least 3): a hash size as the formatter's home platform
// would pick for that many entries.
std::int32_t HashSize(std::size_t n) {
    std::size_t p = std::max<std::size_t>(n, 3);
    for (;; ++p) {
        bool prime = p % 2 != 0;
        for (std::size_t d = 3; prime && d * d <= p; d += 2)
            prime = p % d != 0;
        if (prime) return static_cast<std::int32_t>(p);
    }
}

// --- writing

constexpr std::int32_t kLibraryId = 2;

// Bytes go to a sink a piece at a time: a piece this large keeps in the processor's cache.
constexpr std::size_t kPiece = std::size_t{1} << 20;

class SaveWriter {
public:
    explicit SaveWriter(const NarrativeData& d, const SaveFormat::Sink* sink = nullptr)
        : d_(d), sink_(sink) {}

    /// All the bytes, or (with a sink) what the sink has not taken yet: nothing.
    std::vector<std::uint8_t> Run() {
        w_.bytes().reserve(sink_ ? kPiece + (kPiece >> 2) : EstimateSize());
        w_.Header(1);
        w_.Library(kLibraryId, FullLibraryName());
        WriteRoot();
        while (!queue_.empty() && sunk_ && !bad_key_) {
            Pending p = queue_.front();
            queue_.pop_front();
            WritePending(p);
            if (sink_ && w_.bytes().size() >= kPiece) Drain();
        }
        if (bad_key_) return {};
        w_.MessageEnd();
        if (sink_) Drain();
        return std::move(w_.bytes());
    }
    bool sunk() const { return sunk_; }
    /// The writing stopped at a map key that is not valid UTF-8: the record must be written again
    /// from a copy with its keys repaired (see WithValidKeys), since a repaired key may meet another.
    bool bad_key() const { return bad_key_; }

private:
    enum class Kind { List, Items, Map, Pairs, Comparer, Entry };
    struct Pending {
        Kind kind;
        nrbf::ObjectId id;
        int map = 0;            // which map, for Map and Pairs
        std::size_t entry = 0;  // which history entry, for Entry
    };

    void Drain() {
        if (sunk_) sunk_ = (*sink_)(w_.bytes());
        w_.bytes().clear();
    }

    std::size_t EstimateSize() const {
        std::size_t n = 4096;
        if (d_.dialogue_history)
            for (const auto& m : *d_.dialogue_history)
                n += 32 + (m.actor_id ? m.actor_id->size() : 0) +
                     (m.actor_title ? m.actor_title->size() : 0) + (m.text ? m.text->size() : 0);
        // A pair takes 9 bytes of record, 6 of key string and its key's letters, and its value: keys
        // are short as a rule, and a walk over the maps to measure them would cost as much as
        // writing them. Too little means one more copy of the file at the end; too much is never
        // touched.
        for (int m = 0; m < kMapCount; ++m)
            n += MapSize(m) * 64;
        return n;
    }

    nrbf::ObjectId Enqueue(Kind kind, int map = 0, std::size_t entry = 0) {
        const nrbf::ObjectId id = next_id_++;
        queue_.push_back({kind, id, map, entry});
        return id;
    }

    // Text that is not valid UTF-8 is written repaired (checked here, while the text is about to be
    // copied anyway, so that valid text costs no pass of its own).
    void String(const NullableString& s) {
        if (!s)
            w_.Null();
        else if (nrbf::detail::IsValidUtf8(*s))
            w_.String(next_id_++, *s);
        else
            w_.String(next_id_++, nrbf::detail::ToValidUtf8(*s));
    }

    // A class record: the full layout the first time, a reference to it afterwards.
    void ClassRecord(nrbf::ObjectId id, const nrbf::ClassLayout& layout) {
        std::string key = layout.name + '#' + std::to_string(layout.member_names.size());
        auto it = layouts_.find(key);
        if (it != layouts_.end()) {
            w_.ClassWithId(id, it->second);
            return;
        }
        layouts_.emplace(std::move(key), id);
        w_.ClassWithMembersAndTypes(id, layout);
    }

    std::size_t MapSize(int map) const {
        return WithMap(d_, map, [](const auto& m) -> std::size_t { return m ? m->size() : 0; });
    }

    void WriteRoot() {
        nrbf::ClassLayout root;
        root.name = kRecordClass;
        root.library_id = kLibraryId;
        root.member_names = {"filename", "version", "last_save", "time", "dialogue_history"};
        root.member_names.insert(root.member_names.end(), std::begin(kMapNames), std::end(kMapNames));
        root.member_types = {
            StringType(), StringType(), Primitive(nrbf::PrimitiveType::DateTime),
            Primitive(nrbf::PrimitiveType::Single),
            SystemClass(std::string(kListPrefix) + "[[" + kEntryClass + ", " + FullLibraryName() + "]]")};
        for (int m = 0; m < kMapCount; ++m)
            root.member_types.push_back(SystemClass(DictionaryName(kMapTypes[m])));
        w_.ClassWithMembersAndTypes(1, root);
        next_id_ = 3;
        String(d_.filename);
        String(d_.version);
        w_.RawPrimitive(nrbf::Primitive::DateTime(d_.last_save.ticks, static_cast<int>(d_.last_save.kind)));
        w_.Single(d_.time);
        if (d_.dialogue_history)
            w_.MemberReference(Enqueue(Kind::List));
        else
            w_.Null();
        for (int m = 0; m < kMapCount; ++m) {
            if (WithMap(d_, m, [](const auto& map) { return map.has_value(); }))
                w_.MemberReference(Enqueue(Kind::Map, m));
            else
                w_.Null();
        }
    }

    void WritePending(const Pending& p) {
        switch (p.kind) {
            case Kind::List:
                WriteList(p.id);
                break;
            case Kind::Items:
                WriteItems(p.id);
                break;
            case Kind::Map:
                WriteMap(p.id, p.map);
                break;
            case Kind::Pairs:
                WritePairs(p.id, p.map);
                break;
            case Kind::Comparer: {
                nrbf::ClassLayout c;
                c.name = ComparerName();
                ClassRecord(p.id, c);
                break;
            }
            case Kind::Entry:
                WriteEntry(p.id, (*d_.dialogue_history)[p.entry]);
                break;
        }
    }

    void WriteList(nrbf::ObjectId id) {
        nrbf::ClassLayout l;
        l.name = std::string(kListPrefix) + "[[" + kEntryClass + ", " + FullLibraryName() + "]]";
        l.member_names = {"_items", "_size", "_version"};
        l.member_types = {Class(std::string(kEntryClass) + "[]", kLibraryId),
                          Primitive(nrbf::PrimitiveType::Int32), Primitive(nrbf::PrimitiveType::Int32)};
        ClassRecord(id, l);
        const auto count = static_cast<std::int32_t>(d_.dialogue_history->size());
        w_.MemberReference(Enqueue(Kind::Items));
        w_.Int32(count);
        w_.Int32(count);
    }

    void WriteItems(nrbf::ObjectId id) {
        const auto& history = *d_.dialogue_history;
        w_.BinaryArray(id, static_cast<std::int32_t>(history.size()), Class(kEntryClass, kLibraryId));
        for (std::size_t i = 0; i < history.size(); ++i)
            w_.MemberReference(Enqueue(Kind::Entry, 0, i));
    }

    void WriteEntry(nrbf::ObjectId id, const DialogueMessageData& m) {
        if (first_entry_ == 0) {
            first_entry_ = id;
            nrbf::ClassLayout e;
            e.name = kEntryClass;
            e.library_id = kLibraryId;
            e.member_names = {"actor_id", "actor_title", "text"};
            e.member_types = {StringType(), StringType(), StringType()};
            w_.ClassWithMembersAndTypes(id, e);
        } else {
            w_.ClassWithId(id, first_entry_);
        }
        String(m.actor_id);
        String(m.actor_title);
        String(m.text);
    }

    void WriteMap(nrbf::ObjectId id, int map) {
        const std::size_t count = MapSize(map);
        nrbf::ClassLayout l;
        l.name = DictionaryName(kMapTypes[map]);
        l.member_names = {"Version", "Comparer", "HashSize"};
        l.member_types = {Primitive(nrbf::PrimitiveType::Int32), SystemClass(ComparerName()),
                          Primitive(nrbf::PrimitiveType::Int32)};
        if (count > 0) {
            l.member_names.push_back("KeyValuePairs");
            l.member_types.push_back(SystemClass(PairName(kMapTypes[map]) + "[]"));
        }
        ClassRecord(id, l);
        w_.Int32(static_cast<std::int32_t>(count));
        if (comparer_id_ == 0) comparer_id_ = Enqueue(Kind::Comparer);
        w_.MemberReference(comparer_id_);
        w_.Int32(count > 0 ? HashSize(count) : 0);
        if (count > 0) w_.MemberReference(Enqueue(Kind::Pairs, map));
    }

    template <class V>
    void WritePairsOf(nrbf::ObjectId id, const RecordMap<V>& map, MapValue type) {
        w_.BinaryArray(id, static_cast<std::int32_t>(map.size()), SystemClass(PairName(type)));
        // Pairs of one type share their layout across maps, as the reference formatter writes them.
        nrbf::ObjectId& first = pair_layout_[static_cast<int>(type)];
        for (const auto& [k, v] : map) {
            const nrbf::ObjectId pair_id = next_negative_--;
            if (first == 0) {
                first = pair_id;
                nrbf::ClassLayout l;
                l.name = PairName(type);
                l.member_names = {"key", "value"};
                l.member_types = {StringType(), type == MapValue::String ? StringType()
                                                : type == MapValue::Single
                                                    ? Primitive(nrbf::PrimitiveType::Single)
                                                    : Primitive(nrbf::PrimitiveType::Int32)};
                w_.ClassWithMembersAndTypes(pair_id, l);
            } else {
                w_.ClassWithId(pair_id, first);
            }
            if (!nrbf::detail::IsValidUtf8(k)) {
                bad_key_ = true;
                return;
            }
            w_.String(next_id_++, k);
            if constexpr (std::is_same_v<V, NullableString>)
                String(v);
            else if constexpr (std::is_same_v<V, float>)
                w_.Single(v);
            else
                w_.Int32(v);
        }
    }

    void WritePairs(nrbf::ObjectId id, int map) {
        WithMap(d_, map, [&](const auto& m) { WritePairsOf(id, *m, kMapTypes[map]); });
    }

    const NarrativeData& d_;
    nrbf::Writer w_;
    std::deque<Pending> queue_;
    std::map<std::string, nrbf::ObjectId> layouts_;
    nrbf::ObjectId next_id_ = 3;
    const SaveFormat::Sink* sink_;
    bool sunk_ = true;  // the sink took every piece so far
    bool bad_key_ = false;
    nrbf::ObjectId pair_layout_[3] = {0, 0, 0};  // by MapValue: the first pair of each type
    nrbf::ObjectId next_negative_ = -1;
    nrbf::ObjectId comparer_id_ = 0;
    nrbf::ObjectId first_entry_ = 0;
};

// --- reading

class SaveReader {
public:
    explicit SaveReader(const nrbf::Document& doc) : doc_(doc) {}

    engine::Expected<std::shared_ptr<NarrativeData>> Run() {
        const nrbf::Object* root = doc_.Root();
        const nrbf::ClassLayout* layout = root ? doc_.Layout(*root) : nullptr;
        if (!layout || layout->name != kRecordClass)
            return Fail("the root object is " +
                        (layout ? "a " + layout->name : std::string("not a class object")) + ", not a " +
                        kRecordClass);
        auto data = EmptyRecord();
        if (!String(*root, "filename", data->filename)) return error_;
        if (!String(*root, "version", data->version)) return error_;
        if (const nrbf::Value* v = doc_.Member(*root, "last_save")) {
            if (v->kind != nrbf::Value::Kind::Primitive || v->primitive.type != nrbf::PrimitiveType::DateTime)
                return Fail("member last_save is not a DateTime");
            if (v->primitive.Ticks() > DateTime::kMaxTicks)
                return Fail("member last_save is beyond the largest date");
            data->last_save = MomentOf(v->primitive);
        }
        if (const nrbf::Value* v = doc_.Member(*root, "time")) {
            if (v->kind != nrbf::Value::Kind::Primitive || v->primitive.type != nrbf::PrimitiveType::Single)
                return Fail("member time is not a Single");
            data->time = v->primitive.AsSingle();
        }
        if (!History(*root, *data)) return error_;
        for (int m = 0; m < kMapCount; ++m)
            if (!WithMap(*data, m, [&](auto& map) { return Map(*root, kMapNames[m], kMapTypes[m], map); }))
                return error_;
        return data;
    }

private:
    engine::Error Fail(std::string message) {
        error_ = engine::MakeError(std::move(message));
        return error_;
    }

    const nrbf::Object* ClassObject(const nrbf::Value& v) const {
        const nrbf::Object* o = doc_.Deref(v);
        return o && o->kind == nrbf::Object::Kind::Class ? o : nullptr;
    }

    static bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

    // A string value, or null. False (with the error set) for anything else.
    bool StringValue(const nrbf::Value& v, NullableString& out, const std::string& what) {
        if (v.kind == nrbf::Value::Kind::Null) {
            out.reset();
            return true;
        }
        const nrbf::Object* o = doc_.Deref(v);
        if (!o || o->kind != nrbf::Object::Kind::String) {
            Fail(what + " is not a string");
            return false;
        }
        out = std::string(doc_.Text(*o));
        return true;
    }

    bool String(const nrbf::Object& owner, const char* member, NullableString& out) {
        const nrbf::Value* v = doc_.Member(owner, member);
        if (!v) {
            out.reset();
            return true;
        }
        return StringValue(*v, out, std::string("member ") + member);
    }

    const nrbf::Value* Int32Member(const nrbf::Object& o, const char* member, const std::string& what) {
        const nrbf::Value* v = doc_.Member(o, member);
        if (!v || v->kind != nrbf::Value::Kind::Primitive ||
            v->primitive.type != nrbf::PrimitiveType::Int32) {
            Fail(what + "." + member + " is missing or not an Int32");
            return nullptr;
        }
        return v;
    }

    bool History(const nrbf::Object& root, NarrativeData& data) {
        const nrbf::Value* v = doc_.Member(root, "dialogue_history");
        if (!v || v->kind == nrbf::Value::Kind::Null) return true;
        const nrbf::Object* list = ClassObject(*v);
        if (!list || !StartsWith(doc_.Layout(*list)->name, kListPrefix))
            return Fail("member dialogue_history is not a generic list"), false;
        const nrbf::Value* size = Int32Member(*list, "_size", "dialogue_history");
        if (!size) return false;
        const std::int32_t count = size->primitive.AsInt32();
        const nrbf::Value* items_value = doc_.Member(*list, "_items");
        const nrbf::Object* items = items_value ? doc_.Deref(*items_value) : nullptr;
        const bool no_items = !items_value || items_value->kind == nrbf::Value::Kind::Null;
        if (!no_items && (!items || items->kind != nrbf::Object::Kind::Array))
            return Fail("dialogue_history._items is not an array"), false;
        const std::span<const nrbf::Value> slots =
            items ? doc_.ValuesOf(*items) : std::span<const nrbf::Value>{};
        if (count < 0 || static_cast<std::size_t>(count) > slots.size())
            return Fail("dialogue_history._size is " + std::to_string(count) + " but _items holds " +
                        std::to_string(slots.size())),
                   false;
        auto& history = data.dialogue_history.emplace();
        // _size is only a claim: room for as many entries as there are objects at most.
        history.reserve(std::min(static_cast<std::size_t>(count), doc_.objects().size()));
        const nrbf::ClassLayout* checked = nullptr;  // entries share their layout: its name is checked once
        for (std::int32_t i = 0; i < count; ++i) {
            const nrbf::Object* e = ClassObject(slots[static_cast<std::size_t>(i)]);
            if (!e || (doc_.Layout(*e) != checked && doc_.Layout(*e)->name != kEntryClass))
                return Fail("dialogue_history entry " + std::to_string(i) + " is not a " +
                            std::string(kEntryClass)),
                       false;
            checked = doc_.Layout(*e);
            NullableString a, t, x;
            if (!CachedString(*e, "actor_id", entry_cache_[0], a, "actor_id") ||
                !CachedString(*e, "actor_title", entry_cache_[1], t, "actor_title") ||
                !CachedString(*e, "text", entry_cache_[2], x, "text")) {
                error_ =
                    engine::MakeError("dialogue_history entry " + std::to_string(i) + ": " + error_.message);
                return false;
            }
            history.emplace_back(std::move(a), std::move(t), std::move(x));
        }
        return true;
    }

    template <class V>
    bool Map(const nrbf::Object& root, const char* member, MapValue type, std::optional<RecordMap<V>>& out) {
        const nrbf::Value* v = doc_.Member(root, member);
        if (!v || v->kind == nrbf::Value::Kind::Null) return true;
        const std::string what = std::string("member ") + member;
        const nrbf::Object* map = ClassObject(*v);
        if (!map || !StartsWith(doc_.Layout(*map)->name, kDictionaryPrefix))
            return Fail(what + " is not a generic dictionary"), false;
        auto& result = out.emplace();
        if (!Int32Member(*map, "HashSize", member)) return false;
        // Pairs are read whatever HashSize says, so a file that has them never loses them.
        const nrbf::Value* pairs_value = doc_.Member(*map, "KeyValuePairs");
        if (!pairs_value || pairs_value->kind == nrbf::Value::Kind::Null) return true;
        const nrbf::Object* pairs = doc_.Deref(*pairs_value);
        if (!pairs || pairs->kind != nrbf::Object::Kind::Array)
            return Fail(what + ".KeyValuePairs is not an array"), false;
        const auto slots = doc_.ValuesOf(*pairs);
        for (std::size_t i = 0; i < slots.size(); ++i) {
            auto pair_what = [&] { return what + " pair " + std::to_string(i); };
            const nrbf::Object* pair = ClassObject(slots[i]);
            if (!pair) return Fail(pair_what() + " is not a key/value pair"), false;
            NullableString key;
            const nrbf::Value* key_value = CachedMember(*pair, "key", pair_cache_[0]);
            if (!key_value || !StringValue(*key_value, key, pair_what() + " key") || !key)
                return Fail(pair_what() + ": the key is missing, null or not a string"), false;
            const nrbf::Value* value = CachedMember(*pair, "value", pair_cache_[1]);
            if (!value) return Fail(pair_what() + ": no value"), false;
            V parsed{};
            if constexpr (std::is_same_v<V, NullableString>) {
                if (!StringValue(*value, parsed, "value"))
                    return Fail(pair_what() + ": the value is not a string"), false;
            } else {
                const nrbf::PrimitiveType want =
                    type == MapValue::Single ? nrbf::PrimitiveType::Single : nrbf::PrimitiveType::Int32;
                if (value->kind != nrbf::Value::Kind::Primitive || value->primitive.type != want)
                    return Fail(pair_what() + ": the value is not " +
                                (type == MapValue::Single ? "a Single" : "an Int32")),
                           false;
                if constexpr (std::is_same_v<V, float>)
                    parsed = value->primitive.AsSingle();
                else
                    parsed = value->primitive.AsInt32();
            }
            // Files we write list keys in order: the hint makes each insertion constant time then.
            const std::size_t before = result.size();
            result.emplace_hint(result.end(), std::move(*key), std::move(parsed));
            if (result.size() == before) return Fail(pair_what() + ": the key appears twice"), false;
        }
        return true;
    }

    // The value of member `name` of `o`, looked up once per class layout and then by position: a
    // file holds a layout once and objects of it by the hundred thousand.
    struct LayoutCache {
        const nrbf::ClassLayout* layout = nullptr;
        int index = -1;
    };
    const nrbf::Value* CachedMember(const nrbf::Object& o, const char* name, LayoutCache& cache) const {
        const nrbf::ClassLayout* layout = doc_.Layout(o);
        if (layout != cache.layout) {
            cache.layout = layout;
            cache.index = -1;
            for (std::size_t i = 0; layout && i < layout->member_names.size(); ++i)
                if (layout->member_names[i] == name) {
                    cache.index = static_cast<int>(i);
                    break;
                }
        }
        if (cache.index < 0) return nullptr;
        const auto values = doc_.ValuesOf(o);
        return static_cast<std::size_t>(cache.index) < values.size()
                   ? &values[static_cast<std::size_t>(cache.index)]
                   : nullptr;
    }

    bool CachedString(const nrbf::Object& o, const char* name, LayoutCache& cache, NullableString& out,
                      const std::string& what) {
        const nrbf::Value* v = CachedMember(o, name, cache);
        if (!v) {
            out.reset();
            return true;
        }
        return StringValue(*v, out, what);
    }

    const nrbf::Document& doc_;
    engine::Error error_;
    LayoutCache entry_cache_[3];
    LayoutCache pair_cache_[2];
};

// --- reading a stream as it comes
//
// The usual file (ours, or the home platform formatter's) is read in a scan that builds the record
// as the objects come by, so that reading holds little more than the file and the record. Objects
// that later records refer back to are known from a first scan (only strings may be shared that way
// here). Whatever this reader does not expect (a shape the usual writers never make, or a fault)
// makes it give up, and the Document reader below takes the file: it reads every shape, and says
// exactly what is wrong.

/// Collects the ids that references name: the objects a later record may refer back to.
// Gives back the bytes in [begin, end) of the stream: the scan will not read them again.
using Discard = std::function<void(std::size_t begin, std::size_t end)>;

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
                data_->dialogue_history->emplace_back(std::nullopt, std::nullopt, std::nullopt);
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

    // Files list keys in order: the hint makes each insertion constant time then.
    template <class V>
    static bool Insert(RecordMap<V>& map, std::string&& key, V&& value) {
        const std::size_t before = map.size();
        map.emplace_hint(map.end(), std::move(key), std::move(value));
        return map.size() != before;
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
        auto name_field = [&](std::string_view name) -> Field {
            switch (role) {
                case Role::Root:
                    if (name == "filename") return {FieldKind::Filename};
                    if (name == "version") return {FieldKind::Version};
                    if (name == "last_save") return {FieldKind::LastSave};
                    if (name == "time") return {FieldKind::Time};
                    if (name == "dialogue_history") return {FieldKind::History};
                    for (std::uint8_t m = 0; m < kMapCount; ++m)
                        if (name == kMapNames[m]) return {FieldKind::Map, m};
                    return {};
                case Role::List:
                    if (name == "_items") return {FieldKind::Items};
                    if (name == "_size") return {FieldKind::Size};
                    return {};
                case Role::Entry:
                    if (name == "actor_id") return {FieldKind::EntryString, 0};
                    if (name == "actor_title") return {FieldKind::EntryString, 1};
                    if (name == "text") return {FieldKind::EntryString, 2};
                    return {};
                case Role::Dict:
                    if (name == "HashSize") return {FieldKind::HashSize};
                    if (name == "KeyValuePairs") return {FieldKind::Pairs};
                    return {};
                case Role::Pair:
                    if (name == "key") return {FieldKind::Key};
                    if (name == "value") return {FieldKind::Value};
                    return {};
                default:
                    return {};
            }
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

// The record in the stream, when a scan can build it; null when the Document reader must take it.
// With `discard`, the bytes the building scan has passed are given back as it goes (`*discarded`
// tells whether any were).
std::shared_ptr<NarrativeData> ScanRecord(std::span<const std::uint8_t> bytes, const Discard& discard = {},
                                          bool* discarded = nullptr) {
    ReferenceCollector refs(bytes.size());
    if (nrbf::Scan(bytes, refs)) return nullptr;
    StreamReader reader(refs.referenced, bytes.size(), discard);
    const bool failed = nrbf::Rescan(bytes, reader).has_value();
    if (discarded) *discarded = reader.discarded();
    return failed ? nullptr : reader.Finish();
}

}  // namespace

namespace {

// A save file holds UTF-8 only, and a reader (ours, the home platform's) refuses a file with anything
// else in it; host code and custom effects can put any bytes into the record's public maps. The
// writer repairs text as it writes it; a map key is repaired in a copy of the record, because two keys
// may become one: then a key that needed no repair keeps its entry, and otherwise the first of them in
// key order.
bool KeysValid(const NarrativeData& d) {
    for (int m = 0; m < kMapCount; ++m) {
        const bool valid = WithMap(d, m, [](const auto& map) {
            if (map)
                for (const auto& entry : *map)
                    if (!nrbf::detail::IsValidUtf8(entry.first)) return false;
            return true;
        });
        if (!valid) return false;
    }
    return true;
}

NarrativeData WithValidKeys(const NarrativeData& d) {
    NarrativeData copy = d;
    for (int m = 0; m < kMapCount; ++m) {
        WithMap(copy, m, [](auto& map) {
            if (!map) return;
            std::decay_t<decltype(*map)> valid, repaired;
            for (auto& [key, value] : *map) {
                if (nrbf::detail::IsValidUtf8(key))
                    valid.emplace(key, std::move(value));
                else
                    repaired.emplace(nrbf::detail::ToValidUtf8(key), std::move(value));
            }
            for (auto& entry : repaired)
                valid.insert(std::move(entry));  // an entry under a key already there stays out
            *map = std::move(valid);
        });
    }
    return copy;
}

}  // namespace

std::vector<std::uint8_t> SaveFormat::Write(const NarrativeData& data) {
    SaveWriter writer(data);
    std::vector<std::uint8_t> bytes = writer.Run();
    if (writer.bad_key()) return SaveWriter(WithValidKeys(data)).Run();
    return bytes;
}

bool SaveFormat::Write(const NarrativeData& data, const Sink& sink, const Rewind& rewind) {
    // A sink that cannot start again must not be handed a piece before every key is known good.
    if (!rewind && !KeysValid(data)) return Write(WithValidKeys(data), sink);
    SaveWriter writer(data, &sink);
    writer.Run();
    if (writer.bad_key()) return rewind() && Write(WithValidKeys(data), sink, rewind);
    return writer.sunk();
}

engine::Status SaveFormat::WriteFile(const std::filesystem::path& path, const NarrativeData& data) {
    auto file = engine::AtomicFile::Create(path);
    if (!file) return file.error();
    engine::Status st;
    Write(
        data, [&](std::span<const std::uint8_t> piece) { return bool(st = file->Write(piece)); },
        [&] { return bool(st = file->Rewind()); });
    if (!st) return st;
    return file->Commit();
}

engine::Expected<std::shared_ptr<NarrativeData>> SaveFormat::Read(
    std::shared_ptr<const std::vector<std::uint8_t>> bytes, Reader* used) {
    if (used) *used = Reader::Scan;
    if (bytes)
        if (std::shared_ptr<NarrativeData> record = ScanRecord(*bytes)) return record;
    if (used) *used = Reader::Document;
    return ReadWithDocument(std::move(bytes));
}

engine::Expected<std::shared_ptr<NarrativeData>> SaveFormat::ReadFile(const std::filesystem::path& path,
                                                                      Reader* used) {
    auto buffer = engine::FileBuffer::Read(path);
    if (!buffer) return buffer.error();
    if (used) *used = Reader::Scan;
    bool discarded = false;
    const Discard discard = [&buffer](std::size_t begin, std::size_t end) { buffer->Discard(begin, end); };
    if (std::shared_ptr<NarrativeData> record = ScanRecord(buffer->bytes(), discard, &discarded))
        return record;
    if (used) *used = Reader::Document;
    if (!discarded) {
        const auto bytes = buffer->bytes();
        return ReadWithDocument(
            std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end()));
    }
    // The scan gave up after it had given back part of the file: the Document reader reads it again.
    buffer = engine::FileBuffer{};
    auto bytes = engine::ReadFileBytes(path);
    if (!bytes) return bytes.error();
    return ReadWithDocument(std::move(bytes).value());
}

engine::Expected<std::shared_ptr<NarrativeData>> SaveFormat::ReadWithDocument(
    std::shared_ptr<const std::vector<std::uint8_t>> bytes) {
    nrbf::ReadResult result = nrbf::Read(std::move(bytes));
    if (!result.ok()) return engine::MakeError(result.error.Describe());
    return SaveReader(*result.document).Run();
}

}  // namespace Yarnwick
