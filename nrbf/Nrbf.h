#pragma once
// A reader and a writer of the .NET Remoting Binary Format (MS-NRBF): the records of the format, not
// the types of any program. The reader never creates a type by a name it reads; it returns a
// Document: every object of the stream with its class name, member names and values, and references
// resolved by object id.
//
// The reader is made for files from outside: every length and count is checked against the bytes
// that remain before anything is allocated, nesting is handled without recursion, and an error says
// what was wrong and at which byte offset.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nrbf {

enum class RecordType : std::uint8_t {
    SerializedStreamHeader = 0,
    ClassWithId = 1,
    SystemClassWithMembers = 2,
    ClassWithMembers = 3,
    SystemClassWithMembersAndTypes = 4,
    ClassWithMembersAndTypes = 5,
    BinaryObjectString = 6,
    BinaryArray = 7,
    MemberPrimitiveTyped = 8,
    MemberReference = 9,
    ObjectNull = 10,
    MessageEnd = 11,
    BinaryLibrary = 12,
    ObjectNullMultiple256 = 13,
    ObjectNullMultiple = 14,
    ArraySinglePrimitive = 15,
    ArraySingleObject = 16,
    ArraySingleString = 17,
};

enum class PrimitiveType : std::uint8_t {
    None = 0,
    Boolean = 1,
    Byte = 2,
    Char = 3,
    Decimal = 5,
    Double = 6,
    Int16 = 7,
    Int32 = 8,
    Int64 = 9,
    SByte = 10,
    Single = 11,
    TimeSpan = 12,
    DateTime = 13,
    UInt16 = 14,
    UInt32 = 15,
    UInt64 = 16,
    Null = 17,
    String = 18,
};

enum class BinaryType : std::uint8_t {
    Primitive = 0,
    String = 1,
    Object = 2,
    SystemClass = 3,
    Class = 4,
    ObjectArray = 5,
    StringArray = 6,
    PrimitiveArray = 7,
};

enum class ArrayShape : std::uint8_t {
    Single = 0,
    Jagged = 1,
    Rectangular = 2,
    SingleOffset = 3,
    JaggedOffset = 4,
    RectangularOffset = 5,
};

using ObjectId = std::int32_t;
/// Position of no object (Document's dense id table).
inline constexpr std::uint32_t kNoObject = 0xFFFFFFFFu;
/// The library id of classes of the system library (which has no library record).
inline constexpr std::int32_t kSystemLibrary = -1;

/// The declared type of a member or an array element: a binary type and its additional information.
struct MemberType {
    BinaryType binary = BinaryType::Object;
    PrimitiveType primitive = PrimitiveType::None;  // Primitive, PrimitiveArray
    std::string class_name;                         // SystemClass, Class
    std::int32_t library_id = 0;                    // Class

    friend bool operator==(const MemberType&, const MemberType&) = default;
};

/// A primitive value as its raw little-endian bits (Decimal and Char keep their text: see Value).
/// Packed (9 bytes, `bits` first) so that a Value takes 16 bytes with `bits` 8-aligned: a Document
/// holds one Value per member and element. A Primitive of its own may sit unaligned: copy `bits` out
/// rather than binding a reference to it.
struct [[gnu::packed]] Primitive {
    std::uint64_t bits = 0;
    PrimitiveType type = PrimitiveType::None;

    constexpr Primitive() = default;
    constexpr Primitive(PrimitiveType t, std::uint64_t b) : bits(b), type(t) {}

    bool AsBool() const { return bits != 0; }
    std::int32_t AsInt32() const { return static_cast<std::int32_t>(static_cast<std::uint32_t>(bits)); }
    std::int64_t AsInt64() const { return static_cast<std::int64_t>(bits); }
    float AsSingle() const;
    double AsDouble() const;
    /// DateTime: the 62-bit tick count and the kind in the top two bits.
    std::int64_t Ticks() const { return static_cast<std::int64_t>(bits & 0x3FFFFFFFFFFFFFFFull); }
    int Kind() const { return static_cast<int>(bits >> 62); }

    static Primitive Int32(std::int32_t v) { return {PrimitiveType::Int32, static_cast<std::uint32_t>(v)}; }
    static Primitive Single(float v);
    static Primitive DateTime(std::int64_t ticks, int kind);
};

/// A member value or array element: nothing, a primitive, or a reference to an object of the
/// Document (strings and inline objects are objects too).
struct alignas(8) Value {
    enum class Kind : std::uint8_t { Null, Primitive, Reference };
    Primitive primitive;  // Kind::Primitive
    Kind kind = Kind::Null;
    ObjectId ref = 0;  // Kind::Reference
    // A Decimal is written as text and a Char as UTF-8: their bits hold the text's offset in the
    // stream (low 32 bits) and length (high 32 bits); Document::Text reads them.

    static Value Null() { return {}; }
    static Value Of(Primitive p) { return {p, Kind::Primitive, 0}; }
    static Value Ref(ObjectId id) { return {{}, Kind::Reference, id}; }
};
static_assert(sizeof(Value) == 16, "a Document holds one Value per member and element");

/// The layout of a class: shared by every object of the class in a stream.
struct ClassLayout {
    std::string name;
    std::int32_t library_id = kSystemLibrary;
    std::vector<std::string> member_names;
    std::vector<MemberType> member_types;  // empty when the record carried no types
};

/// The shape of an array object.
struct ArrayInfo {
    ArrayShape shape = ArrayShape::Single;
    MemberType element_type;
    std::vector<std::int32_t> lengths;
    std::vector<std::int32_t> lower_bounds;
};

/// One object of the stream. Kept small (a stream may hold millions); its details are reached
/// through the Document.
struct Object {
    enum class Kind : std::uint8_t { Class, String, Array };
    ObjectId id = 0;
    Kind kind = Kind::Class;
    std::uint32_t a = 0, b = 0, c = 0;  // by kind: layout / first value / value count; text offset / length;
                                        // array info / first value / value count
};
static_assert(sizeof(Object) <= 24, "a stream may hold millions of objects");

/// Everything a stream held.
class Document {
public:
    ObjectId root_id = 0;
    /// Library ids and names, in stream order.
    std::vector<std::pair<std::int32_t, std::string>> libraries;

    const Object* Find(ObjectId id) const;
    const Object* Root() const { return Find(root_id); }
    /// Class objects: the layout (class name, library, member names and types).
    const ClassLayout* Layout(const Object& object) const;
    /// String objects: the UTF-8 text.
    std::string_view Text(const Object& object) const;
    /// Decimal and Char primitives: their text.
    std::string_view Text(const Primitive& primitive) const;
    /// Array objects: shape, element type and lengths.
    const ArrayInfo* Array(const Object& object) const;
    /// The values of a class object's members or an array's elements, in order.
    std::span<const Value> ValuesOf(const Object& object) const;
    /// The value of the member called `name`, or nullptr.
    const Value* Member(const Object& object, std::string_view name) const;
    /// The object a value refers to (nullptr for Null, a primitive or a missing id).
    const Object* Deref(const Value& value) const;
    const std::string* LibraryName(std::int32_t id) const;

    const std::vector<Object>& objects() const { return objects_; }

private:
    friend class ReaderImpl;
    std::vector<Object> objects_;
    std::vector<Value> values_;
    std::vector<std::unique_ptr<ClassLayout>> layouts_;
    std::vector<ArrayInfo> arrays_;
    // id → position in objects_: a dense table for the positive ids when they are dense enough to cost
    // less than a sorted pair per object (the usual case: writers count ids up from 1), and a sorted
    // vector for the rest (negative ids of value types, scattered ids).
    std::vector<std::uint32_t> dense_;                        // index = id; kNoObject when missing
    std::vector<std::pair<ObjectId, std::uint32_t>> index_;   // sorted by id
    std::shared_ptr<const std::vector<std::uint8_t>> bytes_;  // strings point into it
};

struct ReadError {
    std::string message;
    std::size_t offset = 0;
    /// "byte 1234: ..."
    std::string Describe() const;
};

struct ReadLimits {
    /// Deepest nesting of inline records (a class inside an array inside a class ...).
    std::size_t max_depth = 64;
    /// Slots that null-run records (ObjectNullMultiple, ObjectNullMultiple256) may fill in one stream,
    /// summed. Every other slot costs at least a byte of the stream; a null run costs 2 or 5 bytes for
    /// up to 2^31 slots, so this bounds what a short stream can make the Document hold (16 bytes a slot).
    std::size_t max_null_slots = std::size_t{1} << 22;
};

/// Reads one stream: header, records, message end. On success the Document keeps `bytes` alive
/// (its strings point into them).
struct ReadResult {
    std::unique_ptr<Document> document;  // null on error
    ReadError error;
    bool ok() const { return document != nullptr; }
};
ReadResult Read(std::shared_ptr<const std::vector<std::uint8_t>> bytes, const ReadLimits& limits = {});

/// Receives the objects of a stream as Scan reads them, in stream order, with no Document built:
/// for readers that turn a large stream into their own structures. `in_slot`: the record fills the
/// next slot of the innermost open object (which then holds a reference to it); otherwise it stands
/// at the top level. That every reference names an object, that no id appears twice and that the
/// root is a class object is known only when Scan returns: a handler may meet a second object of an
/// id before Scan fails.
class Handler {
public:
    virtual ~Handler() = default;
    virtual void Header(ObjectId /*root_id*/) {}
    /// A class object; its member values follow, then End.
    virtual void BeginClass(ObjectId /*id*/, const ClassLayout& /*layout*/, bool /*in_slot*/) {}
    /// An array object; its elements follow, then End.
    virtual void BeginArray(ObjectId /*id*/, const ArrayInfo& /*info*/, bool /*in_slot*/) {}
    /// A string object; `text` is valid during the call only.
    virtual void String(ObjectId /*id*/, std::string_view /*text*/, bool /*in_slot*/) {}
    /// The next slot of the innermost open object holds a primitive or a MemberReference
    /// (Value::Ref). A Decimal's or Char's bits give its text's offset and length in the stream.
    virtual void Slot(const Value& /*value*/) {}
    /// The next `count` slots of the innermost open object are null.
    virtual void Nulls(std::uint32_t /*count*/) {}
    /// The innermost open object has all its values.
    virtual void End() {}
    /// Between two top-level records: the scan will not read the bytes before `offset` again.
    virtual void Passed(std::size_t /*offset*/) {}
};

/// Reads one stream as Read does, with every check of Read, handing its objects to `handler`
/// instead of keeping them. Nothing on success; what was wrong otherwise. It fails where Read fails,
/// with the same words, but for two things: a reference to no object is placed at the message end
/// (Read names the reference's own offset), and where several ids are at fault, each may name
/// another one.
std::optional<ReadError> Scan(std::span<const std::uint8_t> bytes, Handler& handler,
                              const ReadLimits& limits = {});

/// Scans again bytes that Scan accepted, for a handler that needs a second pass: every length, count
/// and bound is checked as ever, but not again what the first scan proved (ids that repeat,
/// references to nothing, the root, invalid UTF-8). Given bytes no scan accepted it stays as safe,
/// but may hand the handler such faults.
std::optional<ReadError> Rescan(std::span<const std::uint8_t> bytes, Handler& handler,
                                const ReadLimits& limits = {});

/// Writes a stream record by record. The caller decides the order; the writer only encodes.
class Writer {
public:
    std::vector<std::uint8_t>& bytes() { return out_; }

    void Header(ObjectId root_id);
    void Library(std::int32_t library_id, std::string_view name);
    /// A class record with member names and types (SystemClassWithMembersAndTypes when `library_id`
    /// is kSystemLibrary, else ClassWithMembersAndTypes). Member values follow with the calls below.
    void ClassWithMembersAndTypes(ObjectId id, const ClassLayout& layout);
    /// A class record without member types (SystemClassWithMembers or ClassWithMembers): every member
    /// value follows as a record.
    void ClassWithMembers(ObjectId id, const ClassLayout& layout);
    /// A further object of a class whose layout was written before under `metadata_id`.
    void ClassWithId(ObjectId id, ObjectId metadata_id);
    void String(ObjectId id, std::string_view utf8);
    void MemberReference(ObjectId id);
    void Null();
    /// `count` nulls in a row, in the shortest form (ObjectNull, ObjectNullMultiple256 or
    /// ObjectNullMultiple).
    void Nulls(std::int32_t count);
    void MessageEnd();
    /// A single-dimension BinaryArray of `length` elements of `element_type`; the elements follow.
    void BinaryArray(ObjectId id, std::int32_t length, const MemberType& element_type);
    /// A BinaryArray of any shape: rank = lengths.size(); lower bounds are written for the Offset shapes.
    void BinaryArray(ObjectId id, const ArrayInfo& info);
    void ArraySinglePrimitive(ObjectId id, PrimitiveType type, std::int32_t length);
    void ArraySingleObject(ObjectId id, std::int32_t length);
    void ArraySingleString(ObjectId id, std::int32_t length);
    void MemberPrimitiveTyped(Primitive value);

    // Raw member values (inside a class whose member type says Primitive).
    void Int32(std::int32_t v);
    void Single(float v);
    /// Every primitive type but Char and Decimal, whose bits hold no value of their own (see RawText).
    void RawPrimitive(Primitive v);
    /// A Char (`text` is the UTF-8 of one character, written as is) or a Decimal (its text, length-prefixed).
    void RawText(PrimitiveType type, std::string_view text);
    /// MemberPrimitiveTyped of a Char or a Decimal.
    void MemberPrimitiveTypedText(PrimitiveType type, std::string_view text);
    /// A length-prefixed UTF-8 string (7-bit length).
    void LengthPrefixedString(std::string_view utf8);

private:
    void U8(std::uint8_t v) { out_.push_back(v); }
    void U32(std::uint32_t v);
    void U64(std::uint64_t v);
    void WriteMemberTypes(const ClassLayout& layout);
    void WriteClassInfo(ObjectId id, const ClassLayout& layout);
    void WriteAdditionalInfo(const MemberType& type);
    std::vector<std::uint8_t> out_;
};

}  // namespace nrbf
