/*
 * Builds a NarrativeData from a parsed document, checking the kind of a value before it is used.
 * Run takes the root object, fills the plain members, then the dialogue history, then the maps,
 * and stops at the first failure. The helpers return false or null after leaving the reason in
 * error_, which Run hands back in place of the record. An absent member is tolerated where null or
 * the empty record's value can stand in for it, while one of the wrong kind ends the read.
 */
#include "narrative/save/SaveDocumentReader.h"

#include <algorithm>
#include <span>
#include <string>
#include <type_traits>

#include "narrative/save/SaveLayout.h"

namespace Yarnwick {

namespace {

using namespace save_detail;

class SaveReader {
public:
    explicit SaveReader(const nrbf::Document& doc) : doc_(doc) {}

    // The record stays local until every part has been read, so a failure halfway drops what was
    // filled so far and the caller gets the error alone.
    engine::Expected<std::shared_ptr<NarrativeData>> Run() {
        const nrbf::Object* root = doc_.Root();
        const nrbf::ClassLayout* layout = root ? doc_.Layout(*root) : nullptr;
        if (!layout || layout->name != kRecordClass)
            return Fail("the root object is " +
                        (layout ? "a " + layout->name : std::string("not a class object")) + ", not a " +
                        kRecordClass);
        auto data = EmptyRecord();
        // An absent filename or version becomes null here, whatever EmptyRecord put there;
        // last_save, time, the history and the maps keep EmptyRecord's value when absent.
        if (!String(*root, "filename", data->filename)) return error_;
        if (!String(*root, "version", data->version)) return error_;
        // Absent is accepted but null is not: a null value is no Primitive and fails the check
        // below.
        if (const nrbf::Value* v = doc_.Member(*root, "last_save")) {
            if (v->kind != nrbf::Value::Kind::Primitive || v->primitive.type != nrbf::PrimitiveType::DateTime)
                return Fail("member last_save is not a DateTime");
            // The range is checked before the conversion, so MomentOf never sees ticks past the
            // largest date.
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
        // The index ties three things together: the map WithMap picks, its member name and its
        // value type. They must keep the same order, because Map reads a value according to both
        // the C++ type and the MapValue it is given.
        for (int m = 0; m < kMapCount; ++m)
            if (!WithMap(*data, m, [&](auto& map) { return Map(*root, kMapNames[m], kMapTypes[m], map); }))
                return error_;
        return data;
    }

private:
    // Keeps the error and also returns it: Run can return the result directly, while the bool
    // helpers write "Fail(...), false" to record the reason and yield false in one statement.
    engine::Error Fail(std::string message) {
        error_ = engine::MakeError(std::move(message));
        return error_;
    }

    // Gives the class object a value leads to, or null when there is none or it is a string or an
    // array, so callers need a single test.
    const nrbf::Object* ClassObject(const nrbf::Value& v) const {
        const nrbf::Object* o = doc_.Deref(v);
        return o && o->kind == nrbf::Object::Kind::Class ? o : nullptr;
    }

    // Searching backwards from position 0 can match only at the start, so a mismatch does not scan
    // the rest of the name. A prefix is enough because the name of a generic class goes on with
    // its type arguments.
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
        // The text is copied, so the record does not depend on the document afterwards.
        out = std::string(doc_.Text(*o));
        return true;
    }

    // Reads a string member by name; a missing member counts as null and succeeds, so only a value
    // of another kind fails.
    bool String(const nrbf::Object& owner, const char* member, NullableString& out) {
        const nrbf::Value* v = doc_.Member(owner, member);
        if (!v) {
            out.reset();
            return true;
        }
        return StringValue(*v, out, std::string("member ") + member);
    }

    // A null result means that error_ is already set, so the caller just returns false. A value
    // that is returned can be read with AsInt32 without another check.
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
        // An absent or null list leaves the history as it was, whereas an empty list goes on to
        // the emplace below and gives a history that is present but has no entries.
        if (!v || v->kind == nrbf::Value::Kind::Null) return true;
        const nrbf::Object* list = ClassObject(*v);
        if (!list || !StartsWith(doc_.Layout(*list)->name, kListPrefix))
            return Fail("member dialogue_history is not a generic list"), false;
        const nrbf::Value* size = Int32Member(*list, "_size", "dialogue_history");
        if (!size) return false;
        const std::int32_t count = size->primitive.AsInt32();
        const nrbf::Value* items_value = doc_.Member(*list, "_items");
        const nrbf::Object* items = items_value ? doc_.Deref(*items_value) : nullptr;
        // Without _items the slots stay empty, so the size check below lets through a _size of 0
        // and nothing else.
        const bool no_items = !items_value || items_value->kind == nrbf::Value::Kind::Null;
        if (!no_items && (!items || items->kind != nrbf::Object::Kind::Array))
            return Fail("dialogue_history._items is not an array"), false;
        const std::span<const nrbf::Value> slots =
            items ? doc_.ValuesOf(*items) : std::span<const nrbf::Value>{};
        // The array may be longer than the list, as a list keeps spare capacity: with _size 3 and
        // 4 slots, the first 3 are read and the last is ignored. The negative test comes first
        // because the cast would turn -1 into a huge number.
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
            // Remembering the layout lets the next entry pass on a pointer comparison; an entry
            // with another layout has its name compared again.
            checked = doc_.Layout(*e);
            NullableString a, t, x;
            // Each member name has its own cache, since a cache remembers a position and not the
            // name it was looked up for. An entry lacking one of these members gets a null string.
            if (!CachedString(*e, "actor_id", entry_cache_[0], a, "actor_id") ||
                !CachedString(*e, "actor_title", entry_cache_[1], t, "actor_title") ||
                !CachedString(*e, "text", entry_cache_[2], x, "text")) {
                // Puts the entry's index in front of the reason StringValue left, giving for
                // example "dialogue_history entry 2: text is not a string".
                error_ =
                    engine::MakeError("dialogue_history entry " + std::to_string(i) + ": " + error_.message);
                return false;
            }
            history.emplace_back(std::move(a), std::move(t), std::move(x));
        }
        return true;
    }

    // Reads a dictionary into `out`. V chooses between string and number at compile time; for
    // numbers, `type` says which primitive the file must hold and has to agree with V, or the
    // value would be read as the wrong type.
    template <class V>
    bool Map(const nrbf::Object& root, const char* member, MapValue type, std::optional<RecordMap<V>>& out) {
        const nrbf::Value* v = doc_.Member(root, member);
        if (!v || v->kind == nrbf::Value::Kind::Null) return true;
        const std::string what = std::string("member ") + member;
        const nrbf::Object* map = ClassObject(*v);
        if (!map || !StartsWith(doc_.Layout(*map)->name, kDictionaryPrefix))
            return Fail(what + " is not a generic dictionary"), false;
        auto& result = out.emplace();
        // HashSize has to be there as an Int32, but its value is not used.
        if (!Int32Member(*map, "HashSize", member)) return false;
        // Pairs are read whatever HashSize says, so a file that has them never loses them.
        const nrbf::Value* pairs_value = doc_.Member(*map, "KeyValuePairs");
        // The map was already created above, so a dictionary without pairs ends up present and
        // empty, unlike an absent one.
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
            // The key is checked before the value is looked at. A null key passes StringValue,
            // hence the extra test on `key`; the message set below replaces any that StringValue
            // left.
            const nrbf::Value* key_value = CachedMember(*pair, "key", pair_cache_[0]);
            if (!key_value || !StringValue(*key_value, key, pair_what() + " key") || !key)
                return Fail(pair_what() + ": the key is missing, null or not a string"), false;
            const nrbf::Value* value = CachedMember(*pair, "value", pair_cache_[1]);
            if (!value) return Fail(pair_what() + ": no value"), false;
            V parsed{};
            if constexpr (std::is_same_v<V, NullableString>) {
                // The plain "value" never reaches the caller, because the Fail below overwrites
                // that message with one naming the pair.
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
            // Files we write list keys in order: each insertion takes constant time then.
            if (!result.Add(std::move(*key), std::move(parsed)))
                return Fail(pair_what() + ": the key appears twice"), false;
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
        // A different layout restarts the search, so one cache can serve dictionaries whose pair
        // classes differ. A name that is not found is remembered as -1, which spares searching
        // again for each object of that layout.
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
        // The position comes from the layout and the values from the object, so it is checked
        // against the object's own count: for members key and value, "value" is at 1 and needs at
        // least two values.
        return static_cast<std::size_t>(cache.index) < values.size()
                   ? &values[static_cast<std::size_t>(cache.index)]
                   : nullptr;
    }

    // Same treatment of a missing member as String, but through a cache, for members read once per
    // entry.
    bool CachedString(const nrbf::Object& o, const char* name, LayoutCache& cache, NullableString& out,
                      const std::string& what) {
        const nrbf::Value* v = CachedMember(o, name, cache);
        if (!v) {
            out.reset();
            return true;
        }
        return StringValue(*v, out, what);
    }

    // Held by reference, and the caches keep pointers to its layouts, so the document must outlive
    // the reader and stay unchanged while it runs.
    const nrbf::Document& doc_;
    engine::Error error_;
    // One cache for each member name: actor_id, actor_title and text for entries, key and value
    // for pairs.
    LayoutCache entry_cache_[3];
    LayoutCache pair_cache_[2];
};

}  // namespace

// A new reader for each call starts with no error and empty caches, so layout pointers from one
// document are never compared with those of another.
engine::Expected<std::shared_ptr<NarrativeData>> save_detail::DocumentRecord(const nrbf::Document& doc) {
    return SaveReader(doc).Run();
}

}  // namespace Yarnwick
