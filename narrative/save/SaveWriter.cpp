// The writer: the record as a save file, written in the order and with the layouts the class
// library's formatter uses, at once or a piece at a time into a sink; and the public Write entry points.
#include <deque>
#include <map>
#include <type_traits>

#include "engine/storage/FileIO.h"
#include "narrative/save/SaveFormat.h"
#include "narrative/save/SaveLayout.h"
#include "nrbf/Nrbf.h"
#include "nrbf/Utf8.h"

namespace Yarnwick {

namespace {

using namespace save_detail;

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

}  // namespace Yarnwick
