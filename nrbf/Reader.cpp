// The reader. One pass over the records with an explicit stack of the objects whose members or
// elements are still being read: no recursion, so nesting is bounded by ReadLimits, never by the
// machine stack. Every count is checked against the bytes that remain before it sizes anything, and
// ids are resolved only after the last record, so references may point forwards.
#include <algorithm>
#include <bit>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "nrbf/IdSet.h"
#include "nrbf/Nrbf.h"
#include "nrbf/Utf8.h"

namespace nrbf {

namespace {

constexpr std::int64_t kMaxDateTimeTicks = 3155378975999999999;  // 9999-12-31 23:59:59.9999999
// Caps the per-dimension fields of a BinaryArray at 32 * 4 bytes of lengths plus, for the offset
// shapes, 32 * 4 bytes of lower bounds: 256 bytes at most are demanded before they are read.
constexpr std::int32_t kMaxRank = 32;
// Serves two purposes: as a watch position it matches no object or value, and as a `parent`
// argument it means the record stands at top level and fills no slot.
constexpr std::size_t kNoWatch = std::numeric_limits<std::size_t>::max();

// The table is indexed by the record type byte itself, so the order of the names is fixed by the
// format: 0 is the header, 11 MessageEnd, 17 ArraySingleString. Used for messages and as the
// `what` of reads.
const char* RecordName(std::uint8_t type) {
    static constexpr const char* kNames[] = {"SerializedStreamHeader",
                                             "ClassWithId",
                                             "SystemClassWithMembers",
                                             "ClassWithMembers",
                                             "SystemClassWithMembersAndTypes",
                                             "ClassWithMembersAndTypes",
                                             "BinaryObjectString",
                                             "BinaryArray",
                                             "MemberPrimitiveTyped",
                                             "MemberReference",
                                             "ObjectNull",
                                             "MessageEnd",
                                             "BinaryLibrary",
                                             "ObjectNullMultiple256",
                                             "ObjectNullMultiple",
                                             "ArraySinglePrimitive",
                                             "ArraySingleObject",
                                             "ArraySingleString"};
    return type < std::size(kNames) ? kNames[type] : "unknown record";
}

const char* BinaryTypeName(BinaryType type) {
    static constexpr const char* kNames[] = {"Primitive", "String",      "Object",      "SystemClass",
                                             "Class",     "ObjectArray", "StringArray", "PrimitiveArray"};
    const auto i = static_cast<std::size_t>(type);
    return i < std::size(kNames) ? kNames[i] : "?";
}

/// Bytes of a primitive of fixed size; 1 for Char and Decimal (their shortest form); 0 when the type
/// is no primitive a value can have (None, 4, Null, String, unknown).
std::size_t MinPrimitiveBytes(std::uint8_t type) {
    // The result is used in three ways: 0 rejects a type byte, a fixed size tells ReadPrimitive
    // how much to read, and for arrays it gives the fewest bytes an element can take, so that a
    // count can be refused before anything is allocated.
    switch (static_cast<PrimitiveType>(type)) {
        case PrimitiveType::Boolean:
        case PrimitiveType::Byte:
        case PrimitiveType::SByte:
        case PrimitiveType::Char:
        case PrimitiveType::Decimal:
            return 1;
        case PrimitiveType::Int16:
        case PrimitiveType::UInt16:
            return 2;
        case PrimitiveType::Int32:
        case PrimitiveType::UInt32:
        case PrimitiveType::Single:
            return 4;
        case PrimitiveType::Int64:
        case PrimitiveType::UInt64:
        case PrimitiveType::Double:
        case PrimitiveType::TimeSpan:
        case PrimitiveType::DateTime:
            return 8;
        default:
            return 0;
    }
}

// True for the records that define an object with an id of its own. References, nulls and typed
// primitives can fill a slot too but define nothing, so they are handled apart.
bool IsObjectRecord(std::uint8_t type) {
    switch (static_cast<RecordType>(type)) {
        case RecordType::ClassWithId:
        case RecordType::SystemClassWithMembers:
        case RecordType::ClassWithMembers:
        case RecordType::SystemClassWithMembersAndTypes:
        case RecordType::ClassWithMembersAndTypes:
        case RecordType::BinaryObjectString:
        case RecordType::BinaryArray:
        case RecordType::ArraySinglePrimitive:
        case RecordType::ArraySingleObject:
        case RecordType::ArraySingleString:
            return true;
        default:
            return false;
    }
}

bool IsArrayRecord(std::uint8_t type) {
    const auto t = static_cast<RecordType>(type);
    return t == RecordType::BinaryArray || t == RecordType::ArraySinglePrimitive ||
           t == RecordType::ArraySingleObject || t == RecordType::ArraySingleString;
}

/// The declared type of a slot, as far as reading needs it.
struct SlotType {
    // The defaults matter: members of a class read without member types get exactly this slot, and
    // Object accepts every object record as well as MemberPrimitiveTyped.
    BinaryType binary = BinaryType::Object;
    PrimitiveType primitive = PrimitiveType::None;
};

}  // namespace

// Run is the driver. With no object open it reads a top-level record; otherwise FillNext fills the
// next slots of the innermost open object, and a nested object pushes a Frame of its own. The
// counting, storing and handler modes share this code and differ only in where NewObject, SetSlot,
// Put and OpenValues send their results, so all passes walk the bytes alike and agree on every
// object and value position. An instance reads one stream once.
class ReaderImpl {
public:
    /// `counting`: the first pass, which checks everything a record can get wrong and counts the
    /// objects and values; the second pass stores them into vectors reserved to exactly those counts
    /// (no growth: no slack, no moment with two copies) and checks what needs all objects: ids and
    /// references.
    ReaderImpl(std::span<const std::uint8_t> bytes, const ReadLimits& limits, Document& doc, bool counting)
        : counting_(counting),
          data_(bytes.data()),
          size_(bytes.size()),
          limits_(limits),
          doc_(doc),
          null_left_(limits.max_null_slots) {}
    /// A scan: a counting pass that hands every object to `handler` and checks ids as it goes; trusted,
    /// a rescan, which leaves out the checks the scan before made.
    ReaderImpl(std::span<const std::uint8_t> bytes, const ReadLimits& limits, Document& scratch,
               Handler& handler, bool trusted)
        : ReaderImpl(bytes, limits, scratch, true) {
        // The delegated constructor has already set counting_, so nothing is stored in the
        // document's object, value or array vectors; only layouts, libraries and the root id end
        // up in `scratch`.
        handler_ = &handler;
        trusted_ = trusted;
        if (!trusted) {
            // Both id sets exist only in a scan that checks ids. NewObject and ReadSlotRecord test
            // the optionals themselves, while FinishScan dereferences them without a test and so
            // may run only in this mode.
            seen_.emplace(size_);
            referenced_.emplace(size_);
        }
    }

    bool Run();
    std::size_t objects() const { return object_count_; }
    std::size_t values() const { return value_count_; }
    std::size_t arrays() const { return array_count_; }
    // To be called before Run on a storing pass, with the counts of a counting pass over the same
    // bytes and limits. The push_back and resize calls that follow then stay within the reserved
    // capacity.
    void Reserve(std::size_t objects, std::size_t values, std::size_t arrays) {
        doc_.objects_.reserve(objects);
        doc_.values_.reserve(values);
        doc_.arrays_.reserve(arrays);
    }
    // The document must own the bytes because strings, Chars and Decimals are stored as offset and
    // length into them, not as copies.
    void Keep(std::shared_ptr<const std::vector<std::uint8_t>> bytes) { doc_.bytes_ = std::move(bytes); }

    // Holds the first failure once Run has returned false.
    ReadError error;
    // Post-read checks find a fault by object or value position; a second run with one of these set
    // notes where in the stream that object or value was read.
    enum class Fault { None, Object, Value } located = Fault::None;
    // A position in objects_ when `located` is Object, in values_ when it is Value. Both passes
    // number objects and values in the same order, so it can be handed to another run as
    // watch_object or watch_value.
    std::size_t fault_index = 0;
    std::size_t watch_object = kNoWatch;
    std::size_t watch_value = kNoWatch;
    std::size_t watched_offset = 0;

private:
    // An object with slots still to fill. Its slots are the consecutive values base to base +
    // count - 1, and `next` is how many are filled: with base 10, count 3 and next 1, the next
    // value goes to position 11. Nested objects get later positions, so these ranges never
    // overlap.
    struct Frame {
        std::uint32_t object = 0;  // position in objects_
        ObjectId id = 0;
        std::uint32_t base = 0;  // first value
        std::uint32_t count = 0;
        std::uint32_t next = 0;
        // Points into a layout held by the document through its own heap allocation, so it stays
        // valid while the list of layouts grows.
        const ClassLayout* layout = nullptr;  // class objects; null for arrays
        SlotType element;                     // arrays, and class objects read without member types
    };

    // --- the cursor: every read checks the bytes that remain; the first failure sticks ---
    std::size_t Remaining() const { return size_ - pos_; }
    // Always returns false, so callers can write `return Fail(...)`. `at` is a byte offset into
    // the stream. Kept out of line so that building messages does not weigh on the fast path.
    [[gnu::noinline, gnu::cold]] bool Fail(std::string message, std::size_t at) {
        if (!failed_) {
            failed_ = true;
            error = {std::move(message), at};
        }
        return false;
    }
    [[gnu::noinline, gnu::cold]] bool FailShort(std::size_t n, const char* what) {
        // Returns before the message is built: after a first failure the later ones would be
        // thrown away anyway.
        if (failed_) return false;
        return Fail(std::string("stream ends inside ") + what + " (" + std::to_string(n) + " bytes needed, " +
                        std::to_string(Remaining()) + " left)",
                    pos_);
    }
    // Once a read failed, every later Need fails too: a failed read never moves the cursor, and the
    // first failure is the one reported.
    bool Need(std::size_t n, const char* what) {
        // Compares against what remains instead of computing pos_ + n, which could wrap for a huge
        // n. pos_ never passes size_, so the subtraction in Remaining cannot wrap either.
        if (Remaining() >= n && !failed_) [[likely]]
            return true;
        return FailShort(n, what);
    }
    // A failed read yields 0, which is also a legal value, so the caller has to look at failed_
    // before it relies on the result. Several reads may share one such check, since failure
    // sticks.
    std::uint8_t U8(const char* what) {
        if (!Need(1, what)) return 0;
        return data_[pos_++];
    }
    std::uint64_t Bits(std::size_t n) {  // caller checked Need(n)
        // Little-endian: the bytes 34 12 give 0x1234. Shifting byte by byte makes the result
        // independent of the host's byte order and of alignment. n is at most 8.
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < n; ++i)
            v |= static_cast<std::uint64_t>(data_[pos_ + i]) << (8 * i);
        pos_ += n;
        return v;
    }
    std::int32_t I32(const char* what) {
        if (!Need(4, what)) return 0;
        const std::uint8_t* p = data_ + pos_;
        pos_ += 4;
        // Assembled as unsigned and converted last, because shifting a byte into the sign bit of a
        // signed int is best avoided: FF FF FF FF becomes -1.
        return static_cast<std::int32_t>(
            static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
            static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
    }
    // On success `offset` and `length` describe the text in the stream and the cursor stands
    // behind it; nothing is copied. On failure the outputs are not set.
    bool LengthPrefixed(const char* what, std::uint32_t& offset, std::uint32_t& length);
    bool Name(const char* what, std::string& out);

    // --- records ---
    bool ReadHeader();
    bool ReadLibrary(std::size_t at);
    bool ReadTopLevel();
    bool FillNext();
    bool ReadSlotRecord(std::size_t frame, SlotType slot);
    bool ReadObjectRecord(std::uint8_t type, std::size_t at, std::size_t parent);
    bool ReadClassRecord(std::uint8_t type, std::size_t at, std::size_t parent);
    bool ReadArrayRecord(std::uint8_t type, std::size_t at, std::size_t parent);
    bool ReadMemberType(BinaryType binary, MemberType& out);
    bool ReadPrimitive(PrimitiveType type, Primitive& out);
    bool CheckLibrary(std::int32_t id, std::size_t at);

    std::uint32_t NewObject(ObjectId id, Object::Kind kind, std::size_t at, std::uint32_t a, std::uint32_t b);
    /// Gives the new object `count` value slots (the first is `base`) and fills the parent's slot
    /// with a reference to it.
    bool OpenValues(std::uint32_t object, ObjectId id, std::uint32_t count, std::size_t at,
                    std::size_t parent, std::uint32_t& base);
    // Fills the parent's slot with a reference to an object defined right there. Unlike Put it
    // tells the handler nothing: String, BeginClass or BeginArray announces the nested object
    // instead.
    void SetSlot(std::size_t parent, Value value);
    // A plain counting pass drops the value, since OpenValues has already counted the slot. A
    // handler is told of each value in stream order, without its index.
    void Put(std::size_t index, Value value) {
        if (!counting_)
            doc_.values_[index] = value;
        else if (handler_)
            handler_->Slot(value);
    }
    // The only place where filled slots leave pending_, so `next` and pending_ stay in step. It is
    // meant for frames on the stack, whose count was added to pending_ when they were pushed;
    // primitive arrays are read without a frame and never come here.
    void Advance(Frame& frame, std::uint32_t n) {
        frame.next += n;
        pending_ -= n;
    }

    bool Finish();
    bool FinishScan();
    bool BuildIndex();

    const bool counting_;
    // These counts run in every mode, and before each increase they are the position of the next
    // object, value or array. That is how a storing pass and a counting pass come to the same
    // numbering.
    std::size_t object_count_ = 0;
    std::size_t value_count_ = 0;
    std::size_t array_count_ = 0;
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    bool failed_ = false;
    bool done_ = false;
    // Held by reference, like the document: both must outlive the reader.
    const ReadLimits& limits_;
    Document& doc_;

    std::vector<Frame> stack_;
    std::size_t pending_ = 0;  // slots of open objects not yet filled
    // One budget for the whole stream, not per object or per run. Null runs need it because a few
    // bytes can claim many slots; single ObjectNull records cost a byte each and are not charged.
    std::size_t null_left_;
    // Ids of the class records that carry a layout (the only ones ClassWithId may name), and the
    // library ids defined so far. Few entries: one per class and library, not per object.
    std::unordered_map<ObjectId, std::uint32_t> layout_of_;
    // Remembers the last lookup in layout_of_, since many ClassWithId records in a row tend to
    // name the same class. 0 means nothing is remembered yet.
    ObjectId last_metadata_id_ = 0;
    std::uint32_t last_layout_ = 0;
    std::unordered_set<std::int32_t> library_ids_;

    // A scan's handler and what it needs to check ids without a Document.
    Handler* handler_ = nullptr;
    bool trusted_ = false;  // a rescan: what the scan before proved is not checked again
    std::optional<IdSet> seen_, referenced_;
    // Empty until an object with the root id has been read, which lets FinishScan tell a missing
    // root from one of the wrong kind.
    std::optional<Object::Kind> root_kind_;
    std::optional<std::pair<ObjectId, std::size_t>> twice_;  // the first id met twice, and where
};

// ---------------------------------------------------------------------------------------------------
// Cursor helpers

bool ReaderImpl::LengthPrefixed(const char* what, std::uint32_t& offset, std::uint32_t& length) {
    const std::size_t start = pos_;
    std::uint32_t value = 0;
    // Lengths below 128 take one byte and skip the loop.
    if (pos_ < size_ && data_[pos_] < 0x80 && !failed_) [[likely]] {
        value = data_[pos_++];
    } else {
        for (int i = 0;; ++i) {
            // Seven bits per byte, lowest group first, the high bit meaning that more follow: AC
            // 02 is 0x2C + (2 << 7) = 44 + 256 = 300.
            if (i == 5) return Fail(std::string(what) + ": length prefix longer than 5 bytes", start);
            const std::uint8_t b = U8(what);
            if (failed_) return false;
            // Four bytes carry 28 bits, so the fifth may add only bits 28 to 30. Anything above
            // 0x07 would either set the sign bit of a 32-bit length or announce a sixth byte; the
            // two cases get different messages.
            if (i == 4 && b > 0x07) {
                return Fail(std::string(what) + ": " +
                                (b & 0x80 ? "length prefix longer than 5 bytes" : "length above 2147483647"),
                            start);
            }
            value |= static_cast<std::uint32_t>(b & 0x7F) << (7 * i);
            if (!(b & 0x80)) break;
        }
    }
    // Has to come before the UTF-8 check and before the cursor moves, as both take `value` bytes
    // to be there.
    if (value > Remaining()) {
        return Fail(std::string(what) + ": length " + std::to_string(value) + " exceeds the " +
                        std::to_string(Remaining()) + " bytes left",
                    start);
    }
    if (counting_ && !trusted_) {  // the second pass, and a rescan, read the same bytes
        // The result is the index of the first bad byte, or the length itself when there is none,
        // so an empty text passes.
        const std::size_t bad = detail::FirstInvalidUtf8(data_ + pos_, value);
        if (bad != value) return Fail(std::string(what) + ": invalid UTF-8", pos_ + bad);
    }
    // Fits in 32 bits because Run refuses longer streams before anything is read.
    offset = static_cast<std::uint32_t>(pos_);
    length = value;
    pos_ += value;
    return true;
}

// Copies the text, unlike the strings of objects: class, member and library names are owned by the
// layouts and library entries.
bool ReaderImpl::Name(const char* what, std::string& out) {
    std::uint32_t offset = 0, length = 0;
    if (!LengthPrefixed(what, offset, length)) return false;
    out.assign(reinterpret_cast<const char*>(data_) + offset, length);
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Records

bool ReaderImpl::ReadHeader() {
    const std::uint8_t type = U8("the stream header");
    if (failed_) return false;
    if (type != static_cast<std::uint8_t>(RecordType::SerializedStreamHeader)) {
        return Fail(std::string("stream starts with record type ") + std::to_string(type) + " (" +
                        RecordName(type) + "), not a stream header",
                    0);
    }
    // The four integers are read without a check in between; one test of failed_ after the last
    // covers them all, because a failed read keeps the later ones from moving on.
    const std::int32_t root = I32("the stream header");
    I32("the stream header");  // header id: any value
    const std::size_t version_at = pos_;
    const std::int32_t major = I32("the stream header");
    const std::int32_t minor = I32("the stream header");
    if (failed_) return false;
    if (major != 1 || minor != 0) {
        return Fail("stream version " + std::to_string(major) + "." + std::to_string(minor) + ", not 1.0",
                    version_at);
    }
    // Offset 1 is where the root id stands, right behind the record type byte. 0 is refused for
    // every object id, so it could never name an object.
    if (root == 0) return Fail("root id 0", 1);
    doc_.root_id = root;
    if (handler_) handler_->Header(root);
    return true;
}

// Enforces that a library is defined before it is named. Only the class records and member types
// that carry a library id come here.
bool ReaderImpl::CheckLibrary(std::int32_t id, std::size_t at) {
    if (library_ids_.count(id)) return true;
    return Fail("library id " + std::to_string(id) + " is used before its BinaryLibrary record", at);
}

// `at` is the offset of the type byte already read, so the id stands at at + 1. Called for
// top-level records and also from within an object, since a library may be defined just before the
// value that needs it.
bool ReaderImpl::ReadLibrary(std::size_t at) {
    const std::int32_t id = I32("a BinaryLibrary record");
    if (failed_) return false;
    if (id <= 0) return Fail("library id " + std::to_string(id) + " (must be positive)", at + 1);
    // The insertion doubles as the duplicate test: `second` is false when the id was there
    // already.
    if (!library_ids_.insert(id).second)
        return Fail("library id " + std::to_string(id) + " defined twice", at + 1);
    std::string name;
    if (!Name("a library name", name)) return false;
    doc_.libraries.emplace_back(id, std::move(name));
    return true;
}

// Called only while no object is open. An object read here gets kNoWatch as its parent, so no slot
// is filled with a reference to it; it can be reached only by id.
bool ReaderImpl::ReadTopLevel() {
    const std::size_t at = pos_;
    const std::uint8_t type = U8("a record type");
    if (failed_) return false;
    switch (static_cast<RecordType>(type)) {
        case RecordType::MessageEnd:
            // Nothing after MessageEnd is read: trailing bytes are ignored, as the reference reader
            // ignores them (it leaves them to whoever reads the stream next).
            done_ = true;
            return true;
        case RecordType::BinaryLibrary:
            return ReadLibrary(at);
        case RecordType::SerializedStreamHeader:
            return Fail("a second stream header", at);
        default:
            if (IsObjectRecord(type)) return ReadObjectRecord(type, at, kNoWatch);
            // Known types that make sense only as the value of a slot, such as MemberReference or
            // ObjectNull.
            if (type <= static_cast<std::uint8_t>(RecordType::ArraySingleString)) {
                return Fail(std::string(RecordName(type)) + " record outside of any object", at);
            }
            return Fail("unknown record type " + std::to_string(type), at);
    }
}

// Does one step for the innermost open object: closes it if it is full, otherwise fills at least
// one slot or opens a nested object in it.
bool ReaderImpl::FillNext() {
    const std::size_t index = stack_.size() - 1;
    Frame& frame = stack_[index];
    // A full object is closed on the step after its last slot was filled. If that slot held a
    // nested object, the nested frame lies above and is finished first, so End calls come
    // innermost first.
    if (frame.next == frame.count) {
        stack_.pop_back();
        if (handler_) handler_->End();
        return true;
    }
    SlotType slot = frame.element;
    // Typed classes give each member its own type. Arrays use the same element type for every
    // slot, and untyped classes the Object default.
    if (frame.layout && !frame.layout->member_types.empty()) {
        const MemberType& type = frame.layout->member_types[frame.next];
        slot = {type.binary, type.primitive};
    }
    // Members declared primitive are stored bare, with no record type byte in front, so they must
    // not reach ReadSlotRecord.
    if (slot.binary == BinaryType::Primitive) {
        Primitive p;
        if (!ReadPrimitive(slot.primitive, p)) return false;
        Put(frame.base + frame.next, Value::Of(p));
        Advance(frame, 1);
        return true;
    }
    // Passes the index rather than `frame`: reading the record may push onto stack_ and move its
    // elements, which would leave the reference dangling.
    return ReadSlotRecord(index, slot);
}

// Reads one record into the current slot of the given frame; the frame is on top of the stack and
// has at least one slot left. Each case that does not open an object calls Advance itself, while
// object records fill the slot through SetSlot.
bool ReaderImpl::ReadSlotRecord(std::size_t frame_index, SlotType slot) {
    for (;;) {
        const std::size_t at = pos_;
        const std::uint8_t type = U8("a member value");
        if (failed_) return false;
        Frame& frame = stack_[frame_index];
        const auto record = static_cast<RecordType>(type);
        if (record == RecordType::BinaryLibrary) {
            // A library record precedes the first record that uses it, wherever that stands.
            if (!ReadLibrary(at)) return false;
            continue;
        }
        // Only values that arrive through a record need watching. The faults found by value
        // position are references that do not resolve, and those come from MemberReference
        // records; a reference to an object defined in place always resolves.
        if (watch_value == frame.base + frame.next) watched_offset = at;
        const char* refused = nullptr;
        switch (record) {
            case RecordType::ObjectNull:
                if (handler_) handler_->Nulls(1);
                Advance(frame, 1);
                return true;
            case RecordType::ObjectNullMultiple256:
            case RecordType::ObjectNullMultiple: {
                // The short form has a one-byte count, the long form a signed 32-bit one. Widening
                // to 64 bits keeps a negative count negative, so that it fails the test below
                // instead of turning into a huge number.
                const std::int64_t run = record == RecordType::ObjectNullMultiple256
                                             ? U8("a null run")
                                             : static_cast<std::int64_t>(I32("a null run"));
                if (failed_) return false;
                const std::uint32_t left = frame.count - frame.next;
                if (run < 1) return Fail("null run of " + std::to_string(run), at);
                // Keeps a run inside the object it started in. With count 10 and next 7, a run of
                // 3 is accepted and a run of 4 refused.
                if (run > left) {
                    return Fail("null run of " + std::to_string(run) + " overruns the " +
                                    std::to_string(left) + " slots left in object " +
                                    std::to_string(frame.id),
                                at);
                }
                if (static_cast<std::size_t>(run) > null_left_) {
                    return Fail(
                        "null runs fill more than " + std::to_string(limits_.max_null_slots) + " slots", at);
                }
                null_left_ -= static_cast<std::size_t>(run);
                if (handler_) handler_->Nulls(static_cast<std::uint32_t>(run));
                Advance(frame, static_cast<std::uint32_t>(run));  // the slots are null already
                return true;
            }
            case RecordType::MemberReference: {
                const ObjectId id = I32("a MemberReference record");
                if (failed_) return false;
                if (id == 0) return Fail("reference to object id 0", at + 1);
                // Only noted here. The object may be defined later in the stream, so whether the
                // id exists is decided at the end.
                if (referenced_) referenced_->Insert(id);
                Put(frame.base + frame.next, Value::Ref(id));
                Advance(frame, 1);
                return true;
            }
            case RecordType::MemberPrimitiveTyped: {
                // The record names its own primitive type, which is of use only where the slot
                // does not declare one.
                if (slot.binary != BinaryType::Object) {
                    refused = "MemberPrimitiveTyped";
                    break;
                }
                const std::uint8_t ptype = U8("a MemberPrimitiveTyped record");
                if (failed_) return false;
                if (MinPrimitiveBytes(ptype) == 0)
                    return Fail("primitive type " + std::to_string(ptype), at + 1);
                Primitive p;
                if (!ReadPrimitive(static_cast<PrimitiveType>(ptype), p)) return false;
                Put(frame.base + frame.next, Value::Of(p));
                Advance(frame, 1);
                return true;
            }
            default:
                break;
        }
        if (!refused && IsObjectRecord(type)) {
            const bool is_string = record == RecordType::BinaryObjectString;
            const bool is_array = IsArrayRecord(type);
            bool allowed = true;
            // Matches the kind of record against the declared type of the slot. Object takes
            // everything, String only strings, class slots anything but a string, and the array
            // types any array record.
            switch (slot.binary) {
                case BinaryType::Object:
                    break;
                case BinaryType::String:
                    allowed = is_string;
                    break;
                case BinaryType::SystemClass:
                case BinaryType::Class:
                    allowed = !is_string;  // an array type's name ends in [] and is a class too
                    break;
                default:
                    allowed = is_array;
                    break;
            }
            if (allowed) return ReadObjectRecord(type, at, frame_index);
        }
        if (type > static_cast<std::uint8_t>(RecordType::ArraySingleString)) {
            return Fail("unknown record type " + std::to_string(type), at);
        }
        if (record == RecordType::MessageEnd) {
            return Fail("MessageEnd while object " + std::to_string(frame.id) + " waits for " +
                            std::to_string(frame.count - frame.next) + " more values",
                        at);
        }
        return Fail(std::string(RecordName(type)) + " record cannot fill a slot of type " +
                        BinaryTypeName(slot.binary),
                    at);
    }
}

// Registers an object and returns its position. For a string the two extra numbers are its offset
// and length; for a class the first is the index of its layout, for an array its position among
// the arrays, and OpenValues later fills in the value range.
std::uint32_t ReaderImpl::NewObject(ObjectId id, Object::Kind kind, std::size_t at, std::uint32_t a,
                                    std::uint32_t b) {
    // Compared before the count goes up, because the count is at this point the position of the
    // new object.
    if (object_count_ == watch_object) watched_offset = at;
    if (!counting_) doc_.objects_.push_back(Object{id, kind, a, b, 0});
    if (seen_) {
        // Told at the end, as Read tells it: a fault in the records that follow comes first.
        if (!seen_->Insert(id) && !twice_) twice_ = {id, at};
        if (id == doc_.root_id) root_kind_ = kind;
    }
    return static_cast<std::uint32_t>(object_count_++);
}

// Must run before the child's own frame is pushed, while the parent's `next` still points at the
// slot the child occupies.
void ReaderImpl::SetSlot(std::size_t parent, Value value) {
    if (parent == kNoWatch) return;
    Frame& frame = stack_[parent];
    if (!counting_) doc_.values_[frame.base + frame.next] = value;
    Advance(frame, 1);
}

bool ReaderImpl::OpenValues(std::uint32_t object, ObjectId id, std::uint32_t count, std::size_t at,
                            std::size_t parent, std::uint32_t& base) {
    // Every slot of an open object is filled by at least one byte that is still to come, or by a
    // null run (bounded separately): so all that is allocated stays within what the stream can hold,
    // however deep the open objects nest.
    SetSlot(parent, Value::Ref(id));  // the slot this record fills is not open
    const std::size_t can_fill = Remaining() + null_left_;
    // Written as two tests so that the subtraction cannot wrap. With 10 bytes left, 5 null-run
    // slots and 12 slots pending, 15 can be filled and a new object may declare at most 3.
    if (pending_ > can_fill || count > can_fill - pending_) {
        return Fail("object " + std::to_string(id) + " declares " + std::to_string(count) +
                        " values, more than the " + std::to_string(Remaining()) + " bytes left (and " +
                        std::to_string(null_left_) + " null-run slots) can fill beside " +
                        std::to_string(pending_) + " open slots",
                    at);
    }
    // Value positions are kept in 32 bits, in frames and in objects alike, so the total has to fit
    // as well.
    if (value_count_ + count > std::numeric_limits<std::uint32_t>::max()) return Fail("too many values", at);
    base = static_cast<std::uint32_t>(value_count_);
    value_count_ += count;
    if (!counting_) {
        // New slots start out null, which is why null records only advance and write nothing. The
        // capacity reserved beforehand keeps this from reallocating.
        doc_.values_.resize(value_count_);
        Object& o = doc_.objects_[object];
        o.b = base;
        o.c = count;
    }
    return true;
}

// Strings are complete as soon as they are read and never get a frame. Arrays and classes go on to
// their own readers, with `at` still the offset of the type byte.
bool ReaderImpl::ReadObjectRecord(std::uint8_t type, std::size_t at, std::size_t parent) {
    if (static_cast<RecordType>(type) == RecordType::BinaryObjectString) {
        const ObjectId id = I32("a BinaryObjectString record");
        if (failed_) return false;
        if (id == 0) return Fail("object id 0", at + 1);
        std::uint32_t offset = 0, length = 0;
        if (!LengthPrefixed("a string", offset, length)) return false;
        NewObject(id, Object::Kind::String, at, offset, length);
        SetSlot(parent, Value::Ref(id));
        if (handler_)
            handler_->String(id, {reinterpret_cast<const char*>(data_) + offset, length}, parent != kNoWatch);
        return true;
    }
    if (IsArrayRecord(type)) return ReadArrayRecord(type, at, parent);
    return ReadClassRecord(type, at, parent);
}

// Either finds the layout of an earlier class record or reads a new one, then opens the object.
// The member values are not read here: they follow in the stream and are fetched by FillNext from
// the frame pushed at the end.
bool ReaderImpl::ReadClassRecord(std::uint8_t type, std::size_t at, std::size_t parent) {
    const auto record = static_cast<RecordType>(type);
    const ObjectId id = I32(RecordName(type));
    if (failed_) return false;
    if (id == 0) return Fail("object id 0", at + 1);
    std::uint32_t layout_index = 0;
    if (record == RecordType::ClassWithId) {
        const ObjectId metadata = I32("a ClassWithId record");
        if (failed_) return false;
        // The test for 0 is needed because last_metadata_id_ starts as 0: without it a metadata id
        // of 0 would pass as a hit on layout 0, which may not even exist.
        if (metadata != last_metadata_id_ || metadata == 0) {
            const auto it = layout_of_.find(metadata);
            if (it == layout_of_.end()) {
                return Fail(
                    "metadata id " + std::to_string(metadata) + " names no earlier class record with members",
                    at + 5);
            }
            last_metadata_id_ = metadata;
            last_layout_ = it->second;
        }
        layout_index = last_layout_;
    } else {
        auto layout = std::make_unique<ClassLayout>();
        if (!Name("a class name", layout->name)) return false;
        const std::size_t count_at = pos_;
        const std::int32_t count = I32("a member count");
        if (failed_) return false;
        // Each member has at least a one-byte name and, when typed, a type byte.
        if (count < 0 || static_cast<std::size_t>(count) > Remaining()) {
            return Fail(
                "member count " + std::to_string(count) + " (" + std::to_string(Remaining()) + " bytes left)",
                count_at);
        }
        layout->member_names.resize(static_cast<std::size_t>(count));
        for (std::string& name : layout->member_names) {
            if (!Name("a member name", name)) return false;
        }
        const bool typed = record == RecordType::SystemClassWithMembersAndTypes ||
                           record == RecordType::ClassWithMembersAndTypes;
        if (typed) {
            // One check for all the type bytes lets the loop below read data_ directly.
            if (!Need(static_cast<std::size_t>(count), "member types")) return false;
            layout->member_types.resize(static_cast<std::size_t>(count));
            for (MemberType& member : layout->member_types) {
                const std::uint8_t binary = data_[pos_];
                if (binary > static_cast<std::uint8_t>(BinaryType::PrimitiveArray)) {
                    return Fail("binary type " + std::to_string(binary), pos_);
                }
                member.binary = static_cast<BinaryType>(binary);
                ++pos_;
            }
            // A second loop because of the order in the stream: first the type bytes of all
            // members, then the additional data of those that have any. For Primitive, String,
            // Class this is three type bytes, then a primitive type, then a class name and library
            // id.
            for (MemberType& member : layout->member_types) {
                if (!ReadMemberType(member.binary, member)) return false;
            }
        }
        const bool system = record == RecordType::SystemClassWithMembers ||
                            record == RecordType::SystemClassWithMembersAndTypes;
        // Only classes outside the system library carry a library id, and it comes after the
        // member types.
        if (!system) {
            const std::size_t library_at = pos_;
            layout->library_id = I32("a library id");
            if (failed_ || !CheckLibrary(layout->library_id, library_at)) return false;
        }
        // The index the layout will have once it is pushed below, so the two steps belong
        // together. Layouts are numbered in the order of their records in every pass.
        layout_index = static_cast<std::uint32_t>(doc_.layouts_.size());
        // Catches only ids that two class records with layouts share. Other repeated ids are found
        // once all the objects have been read.
        if (!layout_of_.emplace(id, layout_index).second) {
            return Fail("object id " + std::to_string(id) + " appears twice", at);
        }
        doc_.layouts_.push_back(std::move(layout));
    }
    const ClassLayout* layout = doc_.layouts_[layout_index].get();
    const std::uint32_t object = NewObject(id, Object::Kind::Class, at, layout_index, 0);
    const auto count = static_cast<std::uint32_t>(layout->member_names.size());
    std::uint32_t base = 0;
    if (!OpenValues(object, id, count, at, parent, base)) return false;
    if (handler_) {
        handler_->BeginClass(id, *layout, parent != kNoWatch);
        if (count == 0) handler_->End();
    }
    // An object without members is finished at once. It takes no frame, so it does not count
    // towards the depth limit.
    if (count == 0) return true;
    // stack_ holds the open objects, so its size is the nesting depth before this one is added.
    if (stack_.size() >= limits_.max_depth) {
        return Fail("objects nest deeper than " + std::to_string(limits_.max_depth), at);
    }
    stack_.push_back(Frame{object, id, base, count, 0, layout, SlotType{}});
    // Added only after OpenValues has accepted the count, since OpenValues weighs the new slots
    // against those already pending.
    pending_ += count;
    return true;
}

// Reads the data that follows a binary type, for class members and for array elements. A type with
// no case of its own below has none, and the fields of `out` keep their defaults.
bool ReaderImpl::ReadMemberType(BinaryType binary, MemberType& out) {
    out.binary = binary;
    switch (binary) {
        case BinaryType::Primitive:
        case BinaryType::PrimitiveArray: {
            const std::size_t at = pos_;
            const std::uint8_t p = U8("a primitive type");
            if (failed_) return false;
            if (MinPrimitiveBytes(p) == 0) return Fail("primitive type " + std::to_string(p), at);
            out.primitive = static_cast<PrimitiveType>(p);
            return true;
        }
        case BinaryType::SystemClass:
            return Name("a class name", out.class_name);
        case BinaryType::Class: {
            if (!Name("a class name", out.class_name)) return false;
            const std::size_t at = pos_;
            out.library_id = I32("a library id");
            return !failed_ && CheckLibrary(out.library_id, at);
        }
        default:
            return true;
    }
}

// Reads the shape and element type, then either all elements at once, for primitives, or pushes a
// frame and leaves the elements to FillNext. Only BinaryArray spells out its shape; the
// single-array records give just a length.
bool ReaderImpl::ReadArrayRecord(std::uint8_t type, std::size_t at, std::size_t parent) {
    const auto record = static_cast<RecordType>(type);
    const ObjectId id = I32(RecordName(type));
    if (failed_) return false;
    if (id == 0) return Fail("object id 0", at + 1);
    ArrayInfo info;
    std::uint64_t count = 0;
    if (record == RecordType::BinaryArray) {
        const std::size_t shape_at = pos_;
        const std::uint8_t shape = U8("a BinaryArray record");
        const std::int32_t rank = I32("a BinaryArray record");
        if (failed_) return false;
        if (shape > static_cast<std::uint8_t>(ArrayShape::RectangularOffset)) {
            return Fail("array shape " + std::to_string(shape), shape_at);
        }
        info.shape = static_cast<ArrayShape>(shape);
        const bool rectangular =
            info.shape == ArrayShape::Rectangular || info.shape == ArrayShape::RectangularOffset;
        const bool offset = info.shape == ArrayShape::SingleOffset ||
                            info.shape == ArrayShape::JaggedOffset ||
                            info.shape == ArrayShape::RectangularOffset;
        // Only rectangular arrays may have more than one dimension; a jagged array is a
        // one-dimensional array whose elements are arrays.
        if (rank < 1 || rank > kMaxRank || (!rectangular && rank != 1)) {
            return Fail("array rank " + std::to_string(rank), shape_at + 1);
        }
        const auto r = static_cast<std::size_t>(rank);
        // Covers all lengths and bounds at once, so the reads in the loops below cannot run short
        // and need no check of failed_.
        if (!Need(r * 4 * (offset ? 2 : 1), "array lengths")) return false;
        count = 1;
        info.lengths.resize(r);
        for (std::int32_t& length : info.lengths) {
            const std::size_t length_at = pos_;
            length = I32("array lengths");
            if (length < 0) return Fail("array length " + std::to_string(length), length_at);
            // Cannot overflow: both factors are at most 2147483647, so the product stays below
            // 2^62. Checking after every dimension keeps it that way: 70000 by 70000 is refused at
            // the second length. Lengths of 3 and 4 give 12 elements, and a length of 0 an empty
            // array.
            count *= static_cast<std::uint64_t>(length);
            if (count > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
                return Fail("array of more than 2147483647 elements", length_at);
            }
        }
        if (offset) {
            info.lower_bounds.resize(r);
            for (std::size_t i = 0; i < r; ++i) {
                const std::size_t bound_at = pos_;
                info.lower_bounds[i] = I32("array lower bounds");
                // The sum is the highest index of the dimension, computed in 64 bits so that it
                // cannot wrap. A lower bound of 2147483640 goes with a length of 8, whose last
                // index is 2147483647, but not with 9.
                if (static_cast<std::int64_t>(info.lower_bounds[i]) + info.lengths[i] - 1 >
                    std::numeric_limits<std::int32_t>::max()) {
                    return Fail("array bounds beyond 2147483647", bound_at);
                }
            }
        }
        const std::size_t type_at = pos_;
        const std::uint8_t binary = U8("an element type");
        if (failed_) return false;
        if (binary > static_cast<std::uint8_t>(BinaryType::PrimitiveArray)) {
            return Fail("binary type " + std::to_string(binary), type_at);
        }
        if (!ReadMemberType(static_cast<BinaryType>(binary), info.element_type)) return false;
    } else {
        const std::size_t length_at = pos_;
        const std::int32_t length = I32(RecordName(type));
        if (failed_) return false;
        if (length < 0) return Fail("array length " + std::to_string(length), length_at);
        count = static_cast<std::uint64_t>(length);
        info.lengths = {length};
        if (record == RecordType::ArraySinglePrimitive) {
            const std::size_t type_at = pos_;
            const std::uint8_t p = U8("an ArraySinglePrimitive record");
            if (failed_) return false;
            if (MinPrimitiveBytes(p) == 0) return Fail("primitive type " + std::to_string(p), type_at);
            info.element_type = {BinaryType::Primitive, static_cast<PrimitiveType>(p), {}, 0};
        } else {
            info.element_type.binary =
                record == RecordType::ArraySingleString ? BinaryType::String : BinaryType::Object;
        }
    }
    // Copied out now because a storing pass moves `info` into the document before the elements are
    // read.
    const SlotType element{info.element_type.binary, info.element_type.primitive};
    const auto n = static_cast<std::uint32_t>(count);
    // Ten Int32 elements need 40 bytes, so 39 left is a failure before any slot is allocated. For
    // Char and Decimal one byte per element is only the minimum; longer elements are checked as
    // they are read.
    if (element.binary == BinaryType::Primitive &&
        count * MinPrimitiveBytes(static_cast<std::uint8_t>(element.primitive)) > Remaining()) {
        // Raw primitives come with no null runs: the exact bound applies.
        return Fail("array of " + std::to_string(count) + " primitives exceeds the " +
                        std::to_string(Remaining()) + " bytes left",
                    at);
    }
    const std::uint32_t object =
        NewObject(id, Object::Kind::Array, at, static_cast<std::uint32_t>(array_count_++), 0);
    if (!counting_) doc_.arrays_.push_back(std::move(info));  // a scan counts: `info` stays for the handler
    std::uint32_t base = 0;
    if (!OpenValues(object, id, n, at, parent, base)) return false;
    if (handler_) {
        handler_->BeginArray(id, info, parent != kNoWatch);
        if (n == 0) handler_->End();
    }
    if (n == 0) return true;
    // Primitive elements follow each other with no record type bytes, so they are read here
    // without a frame, and pending_ is left alone: no slot is still open on return.
    if (element.binary == BinaryType::Primitive) {
        for (std::uint32_t i = 0; i < n; ++i) {
            Primitive p;
            if (!ReadPrimitive(element.primitive, p)) return false;
            Put(base + i, Value::Of(p));
        }
        if (handler_) handler_->End();
        return true;
    }
    if (stack_.size() >= limits_.max_depth) {
        return Fail("objects nest deeper than " + std::to_string(limits_.max_depth), at);
    }
    stack_.push_back(Frame{object, id, base, n, 0, nullptr, element});
    pending_ += n;
    return true;
}

// `bits` holds the raw little-endian value for types of fixed size. For Char and Decimal it
// locates the text instead, with the offset in the low 32 bits and the length in the high 32: a
// two-byte Char at offset 300 gives 300 + (2 << 32).
bool ReaderImpl::ReadPrimitive(PrimitiveType type, Primitive& out) {
    out.type = type;
    const std::size_t at = pos_;
    switch (type) {
        case PrimitiveType::Char: {
            if (!Need(1, "a Char")) return false;
            const std::size_t length = detail::Utf8SequenceLength(data_ + pos_, Remaining());
            if (length == 0) {
                // The byte could begin a valid sequence but fewer than 4 bytes remain, so the
                // stream may simply end inside the character. Need(4) is sure to fail here and
                // reports a short stream rather than bad UTF-8.
                if (Remaining() < 4 && data_[pos_] >= 0xC2 && data_[pos_] <= 0xF4) return Need(4, "a Char");
                return Fail("Char: invalid UTF-8", at);
            }
            out.bits = static_cast<std::uint64_t>(pos_) | (static_cast<std::uint64_t>(length) << 32);
            pos_ += length;
            return true;
        }
        case PrimitiveType::Decimal: {
            std::uint32_t offset = 0, length = 0;
            // A Decimal is stored as length-prefixed text. Its position is kept, and the digits
            // are not parsed here.
            if (!LengthPrefixed("a Decimal", offset, length)) return false;
            out.bits = static_cast<std::uint64_t>(offset) | (static_cast<std::uint64_t>(length) << 32);
            return true;
        }
        default:
            break;
    }
    const std::size_t size = MinPrimitiveBytes(static_cast<std::uint8_t>(type));
    if (size == 0) return Fail("primitive type " + std::to_string(static_cast<int>(type)), at);
    if (!Need(size, "a primitive value")) return false;
    out.bits = Bits(size);
    if (type == PrimitiveType::DateTime &&
        static_cast<std::int64_t>(out.bits & 0x3FFFFFFFFFFFFFFFull) > kMaxDateTimeTicks) {
        return Fail("DateTime ticks above the maximum", at);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------
// The whole stream

bool ReaderImpl::Run() {
    // Offsets into the stream are stored in 32 bits throughout, so this has to be settled before
    // the first read.
    if (size_ > std::numeric_limits<std::uint32_t>::max()) return Fail("stream larger than 4 GiB", 0);
    if (!ReadHeader()) return false;
    // Each round either consumes at least one byte or closes a frame, so the loop ends even on
    // damaged input. It is left by a failure or by MessageEnd, which is accepted only with no
    // object open.
    for (;;) {
        if (!stack_.empty()) {
            if (!FillNext()) return false;
        } else {
            // Told whenever no object is open: right after the header and before every top-level
            // record. At these points everything the handler has begun has also ended.
            if (handler_) handler_->Passed(pos_);
            if (!ReadTopLevel()) return false;
            if (done_) return Finish();
        }
    }
}

// Makes ids findable: positive ids go into a table indexed by id when they are dense enough, the
// others into a sorted list. Finish needs this before its first Find. Duplicates show up on the
// way, as a table slot already taken or as equal neighbours after sorting.
bool ReaderImpl::BuildIndex() {
    const auto& objects = doc_.objects_;
    std::size_t positive = 0;
    ObjectId max_positive = 0;
    for (const Object& o : objects) {
        if (o.id > 0) {
            ++positive;
            max_positive = std::max(max_positive, o.id);
        }
    }
    // A table slot costs 4 bytes, a sorted entry 8: the table pays when at least half its slots are used.
    const bool dense = positive > 0 && static_cast<std::size_t>(max_positive) <= 2 * positive + 64;
    if (dense) doc_.dense_.assign(static_cast<std::size_t>(max_positive) + 1, kNoObject);
    doc_.index_.reserve(objects.size() - (dense ? positive : 0));
    // The offset of the MessageEnd byte, the last one read. It is a stand-by position: for faults
    // with `located` set, Read replaces it with that of the record concerned.
    const std::size_t end_at = pos_ - 1;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const ObjectId id = objects[i].id;
        if (dense && id > 0) {
            std::uint32_t& slot = doc_.dense_[static_cast<std::size_t>(id)];
            if (slot != kNoObject) {
                located = Fault::Object;
                fault_index = i;
                return Fail("object id " + std::to_string(id) + " appears twice", end_at);
            }
            slot = static_cast<std::uint32_t>(i);
        } else {
            doc_.index_.emplace_back(id, static_cast<std::uint32_t>(i));
        }
    }
    auto& index = doc_.index_;
    // Pairs sort by id and then by position, so records that share an id become neighbours, in
    // stream order.
    std::sort(index.begin(), index.end());
    for (std::size_t i = 1; i < index.size(); ++i) {
        if (index[i].first == index[i - 1].first) {
            located = Fault::Object;
            fault_index = index[i].second;  // the later of the two records
            return Fail("object id " + std::to_string(index[i].first) + " appears twice", end_at);
        }
    }
    return true;
}

// Makes the checks of BuildIndex and Finish in the same order (duplicate ids, the root, then
// references) but from the id sets, as a scan keeps no objects to look up.
bool ReaderImpl::FinishScan() {
    const std::size_t end_at = pos_ - 1;
    if (twice_) return Fail("object id " + std::to_string(twice_->first) + " appears twice", twice_->second);
    // Asks the set as a whole for a repeated id, whose record position is not known here, so the
    // end of the stream is reported.
    if (const auto twice = seen_->Duplicate())
        return Fail("object id " + std::to_string(*twice) + " appears twice", end_at);
    if (!root_kind_) return Fail("root id " + std::to_string(doc_.root_id) + " names no object", 1);
    if (*root_kind_ != Object::Kind::Class)
        return Fail("root object " + std::to_string(doc_.root_id) + " is not a class object", end_at);
    std::optional<ObjectId> missing;
    referenced_->ForEach([&](ObjectId id) {
        // Every id is visited even after a miss; the first one met is kept for the message.
        if (!missing && !seen_->Contains(id)) missing = id;
    });
    if (missing)
        return Fail("reference to object id " + std::to_string(*missing) + ", which no record defines",
                    end_at);
    return true;
}

// A plain counting pass and a rescan are done once the records are read. A storing pass builds the
// index first, because the root and the references are both looked up through it.
bool ReaderImpl::Finish() {
    if (counting_) return handler_ && !trusted_ ? FinishScan() : true;
    const std::size_t end_at = pos_ - 1;
    if (!BuildIndex()) return false;
    const Object* root = doc_.Find(doc_.root_id);
    if (!root) return Fail("root id " + std::to_string(doc_.root_id) + " names no object", 1);
    if (root->kind != Object::Kind::Class) {
        located = Fault::Object;
        // Find returns a pointer into objects_, so the difference is the object's position.
        fault_index = static_cast<std::size_t>(root - doc_.objects_.data());
        return Fail("root object " + std::to_string(doc_.root_id) + " is not a class object", end_at);
    }
    const auto& values = doc_.values_;
    const auto& dense = doc_.dense_;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (values[i].kind != Value::Kind::Reference) continue;
        const ObjectId id = values[i].ref;
        // Ids inside the table are tested in place, which spares a call per reference. Negative
        // ids, ids beyond the table, and all ids when there is no table go through Find.
        const bool in_table = id > 0 && static_cast<std::size_t>(id) < dense.size();
        if (in_table ? dense[static_cast<std::size_t>(id)] == kNoObject : !doc_.Find(id)) {
            located = Fault::Value;
            fault_index = i;
            return Fail(
                "reference to object id " + std::to_string(values[i].ref) + ", which no record defines",
                end_at);
        }
    }
    return true;
}

// Up to three passes: one to check and count, one to store, and after a fault that is known only
// by position a third to find its offset. The caller gets either a document or an error, never
// both.
ReadResult Read(std::shared_ptr<const std::vector<std::uint8_t>> bytes, const ReadLimits& limits) {
    if (!bytes) return {nullptr, {"no stream", 0}};
    std::size_t objects = 0, values = 0, arrays = 0;
    {
        // Lives in its own block so that the layouts and names of the counting pass are freed
        // before the storing pass builds its own.
        Document scratch;
        ReaderImpl count(*bytes, limits, scratch, true);
        if (!count.Run()) return {nullptr, std::move(count.error)};
        objects = count.objects();
        values = count.values();
        arrays = count.arrays();
    }
    auto doc = std::make_unique<Document>();
    ReaderImpl reader(*bytes, limits, *doc, false);
    reader.Reserve(objects, values, arrays);
    if (reader.Run()) {
        // Only after a successful Run, as the reader works on the vector behind `bytes` until
        // then. Moving the pointer passes on ownership and leaves the vector where it is.
        reader.Keep(std::move(bytes));
        return {std::move(doc), {}};
    }
    ReadError error = reader.error;
    if (reader.located != ReaderImpl::Fault::None) {
        // The fault was found by position after the last record: read again, noting where that
        // object or value came from. Only failing streams pay for this.
        doc.reset();
        Document scratch;
        // A counting pass is enough to find the offset, since it numbers objects and values as the
        // storing pass did.
        ReaderImpl again(*bytes, limits, scratch, true);
        (reader.located == ReaderImpl::Fault::Object ? again.watch_object : again.watch_value) =
            reader.fault_index;
        // The result does not matter: the same bytes have been through a counting pass already,
        // and only watched_offset is wanted.
        again.Run();
        error.offset = again.watched_offset;
    }
    return {nullptr, std::move(error)};
}

// Reads in a single pass and stores no objects. Faults in ids and references are found only after
// the last record, so the handler may have received the whole stream before an error is returned;
// what it has gathered counts only once nullopt comes back.
std::optional<ReadError> Scan(std::span<const std::uint8_t> bytes, Handler& handler,
                              const ReadLimits& limits) {
    Document scratch;  // class layouts and libraries: one per class and library, not per object
    ReaderImpl reader(bytes, limits, scratch, handler, false);
    if (reader.Run()) return std::nullopt;
    return std::move(reader.error);
}

// For bytes that Scan has already accepted, unchanged. It leaves out the UTF-8 checks and those on
// duplicate ids, the root and references; bounds, counts, type bytes and limits are still checked,
// so it can still return an error.
std::optional<ReadError> Rescan(std::span<const std::uint8_t> bytes, Handler& handler,
                                const ReadLimits& limits) {
    Document scratch;
    ReaderImpl reader(bytes, limits, scratch, handler, true);
    if (reader.Run()) return std::nullopt;
    return std::move(reader.error);
}

}  // namespace nrbf
