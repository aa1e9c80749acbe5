// Encodes records exactly as the format lays them out: little-endian integers, 7-bit lengths.
#include <bit>
#include <cassert>
#include <cstring>

#include "nrbf/Nrbf.h"

namespace nrbf {

namespace {

// Writes the one-byte record tag. The record methods of Writer call this before anything else,
// because the tag tells a reader how to interpret the fields that follow.
void Put(std::vector<std::uint8_t>& out, RecordType type) {
    out.push_back(static_cast<std::uint8_t>(type));
}

// Decides between the System and the library form of a class record. The two differ in tag and in
// whether a library id is written, so both choices must rest on this same test.
bool IsSystem(const ClassLayout& layout) {
    return layout.library_id == kSystemLibrary;
}

}  // namespace

// Little-endian, appended in one step: a save file is mostly ids and lengths.
void Writer::U32(std::uint32_t v) {
    // The old size is taken before growing and the pointer only afterwards, since resize may move
    // the buffer. For example, 0x01020304 is appended as 04 03 02 01.
    const std::size_t at = out_.size();
    out_.resize(at + 4);
    std::uint8_t* p = out_.data() + at;
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

// Low half first, so that the two little-endian words together form one little-endian 64-bit
// value.
void Writer::U64(std::uint64_t v) {
    U32(static_cast<std::uint32_t>(v));
    U32(static_cast<std::uint32_t>(v >> 32));
}

void Writer::Header(ObjectId root_id) {
    Put(out_, RecordType::SerializedStreamHeader);
    U32(static_cast<std::uint32_t>(root_id));
    U32(0xFFFFFFFFu);  // header id -1, as the reference formatter writes it
    U32(1);            // major version
    U32(0);            // minor version
}

// Classes and member types refer to a library by this id alone, so it must match the library_id in
// their layouts.
void Writer::Library(std::int32_t library_id, std::string_view name) {
    Put(out_, RecordType::BinaryLibrary);
    U32(static_cast<std::uint32_t>(library_id));
    LengthPrefixedString(name);
}

// The part shared by both class records that carry names. The member count comes before the names
// because nothing marks where the list ends.
void Writer::WriteClassInfo(ObjectId id, const ClassLayout& layout) {
    U32(static_cast<std::uint32_t>(id));
    LengthPrefixedString(layout.name);
    U32(static_cast<std::uint32_t>(layout.member_names.size()));
    for (const std::string& name : layout.member_names)
        LengthPrefixedString(name);
}

// Writes what the type byte alone leaves open: which primitive, or which class and, outside the
// system library, which library. Other kinds, such as strings, need nothing more and add no bytes.
void Writer::WriteAdditionalInfo(const MemberType& type) {
    switch (type.binary) {
        case BinaryType::Primitive:
        case BinaryType::PrimitiveArray:
            U8(static_cast<std::uint8_t>(type.primitive));
            break;
        case BinaryType::SystemClass:
            LengthPrefixedString(type.class_name);
            break;
        case BinaryType::Class:
            LengthPrefixedString(type.class_name);
            U32(static_cast<std::uint32_t>(type.library_id));
            break;
        default:
            break;
    }
}

// Runs in two passes because the format puts all the type bytes ahead of all the extra details. An
// Int32 member followed by a String member gives two type bytes, then a single byte naming the
// primitive.
void Writer::WriteMemberTypes(const ClassLayout& layout) {
    assert(layout.member_types.size() == layout.member_names.size());
    for (const MemberType& type : layout.member_types)
        U8(static_cast<std::uint8_t>(type.binary));
    for (const MemberType& type : layout.member_types)
        WriteAdditionalInfo(type);
}

void Writer::ClassWithMembersAndTypes(ObjectId id, const ClassLayout& layout) {
    Put(out_,
        IsSystem(layout) ? RecordType::SystemClassWithMembersAndTypes : RecordType::ClassWithMembersAndTypes);
    WriteClassInfo(id, layout);
    WriteMemberTypes(layout);
    // The library id closes the record, after the member types. A system class has none, and its
    // tag tells the reader not to expect one.
    if (!IsSystem(layout)) U32(static_cast<std::uint32_t>(layout.library_id));
}

void Writer::ClassWithMembers(ObjectId id, const ClassLayout& layout) {
    Put(out_, IsSystem(layout) ? RecordType::SystemClassWithMembers : RecordType::ClassWithMembers);
    WriteClassInfo(id, layout);
    if (!IsSystem(layout)) U32(static_cast<std::uint32_t>(layout.library_id));
}

// Reuses the layout of an earlier class record, whose object id is metadata_id, so names and types
// are not repeated. The record takes 9 bytes however many members the class has.
void Writer::ClassWithId(ObjectId id, ObjectId metadata_id) {
    Put(out_, RecordType::ClassWithId);
    U32(static_cast<std::uint32_t>(id));
    U32(static_cast<std::uint32_t>(metadata_id));
}

void Writer::String(ObjectId id, std::string_view utf8) {
    Put(out_, RecordType::BinaryObjectString);
    U32(static_cast<std::uint32_t>(id));
    LengthPrefixedString(utf8);
}

void Writer::MemberReference(ObjectId id) {
    Put(out_, RecordType::MemberReference);
    U32(static_cast<std::uint32_t>(id));
}

void Writer::Null() {
    Put(out_, RecordType::ObjectNull);
}

// Picks the shortest record for a run of nulls: 1 byte for one null, 2 bytes for 2 to 255, and 5
// bytes above that. A count of zero or less writes nothing.
void Writer::Nulls(std::int32_t count) {
    if (count <= 0) return;
    if (count == 1) {
        Null();
    } else if (count <= 255) {
        Put(out_, RecordType::ObjectNullMultiple256);
        U8(static_cast<std::uint8_t>(count));
    } else {
        Put(out_, RecordType::ObjectNullMultiple);
        U32(static_cast<std::uint32_t>(count));
    }
}

void Writer::MessageEnd() {
    Put(out_, RecordType::MessageEnd);
}

// Shorthand for a one-dimensional array without lower bounds; the single entry in lengths makes
// the rank 1.
void Writer::BinaryArray(ObjectId id, std::int32_t length, const MemberType& element_type) {
    ArrayInfo info;
    info.shape = ArrayShape::Single;
    info.element_type = element_type;
    info.lengths = {length};
    BinaryArray(id, info);
}

void Writer::BinaryArray(ObjectId id, const ArrayInfo& info) {
    Put(out_, RecordType::BinaryArray);
    U32(static_cast<std::uint32_t>(id));
    U8(static_cast<std::uint8_t>(info.shape));
    // The rank is the number of lengths, and it tells the reader how many lengths, and bounds if
    // present, to read.
    U32(static_cast<std::uint32_t>(info.lengths.size()));
    for (std::int32_t length : info.lengths)
        U32(static_cast<std::uint32_t>(length));
    // Only the offset shapes carry lower bounds, one per dimension. For the others the element
    // type follows the lengths directly.
    const bool offset = info.shape == ArrayShape::SingleOffset || info.shape == ArrayShape::JaggedOffset ||
                        info.shape == ArrayShape::RectangularOffset;
    if (offset) {
        assert(info.lower_bounds.size() == info.lengths.size());
        for (std::int32_t bound : info.lower_bounds)
            U32(static_cast<std::uint32_t>(bound));
    }
    U8(static_cast<std::uint8_t>(info.element_type.binary));
    WriteAdditionalInfo(info.element_type);
}

// Only the array's head is written here. The elements follow as bare values without tags, which is
// why the element type is stored once in the head.
void Writer::ArraySinglePrimitive(ObjectId id, PrimitiveType type, std::int32_t length) {
    Put(out_, RecordType::ArraySinglePrimitive);
    U32(static_cast<std::uint32_t>(id));
    U32(static_cast<std::uint32_t>(length));
    U8(static_cast<std::uint8_t>(type));
}

void Writer::ArraySingleObject(ObjectId id, std::int32_t length) {
    Put(out_, RecordType::ArraySingleObject);
    U32(static_cast<std::uint32_t>(id));
    U32(static_cast<std::uint32_t>(length));
}

void Writer::ArraySingleString(ObjectId id, std::int32_t length) {
    Put(out_, RecordType::ArraySingleString);
    U32(static_cast<std::uint32_t>(id));
    U32(static_cast<std::uint32_t>(length));
}

void Writer::MemberPrimitiveTyped(Primitive value) {
    Put(out_, RecordType::MemberPrimitiveTyped);
    U8(static_cast<std::uint8_t>(value.type));
    RawPrimitive(value);
}

// Counterpart of MemberPrimitiveTyped for Char and Decimal, whose values are text and not bits.
void Writer::MemberPrimitiveTypedText(PrimitiveType type, std::string_view text) {
    Put(out_, RecordType::MemberPrimitiveTyped);
    U8(static_cast<std::uint8_t>(type));
    RawText(type, text);
}

void Writer::Int32(std::int32_t v) {
    U32(static_cast<std::uint32_t>(v));
}

// Copies the bit pattern unchanged, so negative zero and NaN payloads survive.
void Writer::Single(float v) {
    U32(std::bit_cast<std::uint32_t>(v));
}

// Writes only as many low bytes as the type is wide, with no tag. An Int16 of -2 has the low bits
// 0xFFFE and goes out as FE FF.
void Writer::RawPrimitive(Primitive v) {
    const std::uint64_t bits = v.bits;
    switch (v.type) {
        case PrimitiveType::Boolean:
        case PrimitiveType::Byte:
        case PrimitiveType::SByte:
            U8(static_cast<std::uint8_t>(bits));
            break;
        case PrimitiveType::Int16:
        case PrimitiveType::UInt16:
            U8(static_cast<std::uint8_t>(bits));
            U8(static_cast<std::uint8_t>(bits >> 8));
            break;
        case PrimitiveType::Int32:
        case PrimitiveType::UInt32:
        case PrimitiveType::Single:
            U32(static_cast<std::uint32_t>(bits));
            break;
        case PrimitiveType::Int64:
        case PrimitiveType::UInt64:
        case PrimitiveType::Double:
        case PrimitiveType::TimeSpan:
        case PrimitiveType::DateTime:
            U64(bits);
            break;
        default:
            // Char and Decimal carry text (RawText); None, Null and String are no raw values.
            assert(false && "RawPrimitive of a type without raw bits");
            break;
    }
}

// A Decimal varies in length and needs a prefix. A Char has none, as the first byte of its UTF-8
// sequence already tells its length.
void Writer::RawText(PrimitiveType type, std::string_view text) {
    if (type == PrimitiveType::Decimal) {
        LengthPrefixedString(text);
    } else {
        assert(type == PrimitiveType::Char);
        out_.insert(out_.end(), text.begin(), text.end());
    }
}

// The prefix counts bytes, not characters, in groups of 7 bits, lowest first, with the high bit
// set on every byte but the last. A length of 300 becomes AC 02, and an empty string is a single
// 00.
void Writer::LengthPrefixedString(std::string_view utf8) {
    std::uint32_t length = static_cast<std::uint32_t>(utf8.size());
    while (length >= 0x80) {
        U8(static_cast<std::uint8_t>(length | 0x80));
        length >>= 7;
    }
    U8(static_cast<std::uint8_t>(length));
    const std::size_t at = out_.size();
    out_.resize(at + utf8.size());
    // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (!utf8.empty()) std::memcpy(out_.data() + at, utf8.data(), utf8.size());
}

}  // namespace nrbf
