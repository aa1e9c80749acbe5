// Writer → Read: every record kind and primitive type comes back as written.
#include <gtest/gtest.h>

#include <bit>
#include <limits>

#include "tests/nrbf/TestStreams.h"

namespace nrbf::test {
namespace {

// Nulls(0) writes nothing, one null is the bare record 0x0A, 2 to 255 take 0x0D with a one-byte
// count, and from 256 on 0x0E carries a four-byte little-endian count: 511 is 0x1FF, hence FF 01
// 00 00. The cases sit on both sides of each switch.
TEST(WriterBytes, NullRunsTakeTheShortestForm) {
    const std::pair<std::int32_t, Bytes> cases[] = {{0, {}},
                                                    {1, {0x0A}},
                                                    {2, {0x0D, 0x02}},
                                                    {255, {0x0D, 0xFF}},
                                                    {256, {0x0E, 0x00, 0x01, 0x00, 0x00}},
                                                    {511, {0x0E, 0xFF, 0x01, 0x00, 0x00}}};
    for (const auto& [count, expected] : cases) {
        Writer w;
        w.Nulls(count);
        EXPECT_EQ(w.bytes(), expected) << count;
    }
}

// Seven bits per byte, lowest first, with the top bit set while more bytes follow. Length 128
// leaves 0 in the low seven bits and 1 above them, giving 80 01; 16383 is the largest length that
// fits two bytes, and 16384 needs a third.
TEST(WriterBytes, LengthPrefixesAreSevenBitVarints) {
    const std::pair<std::size_t, Bytes> cases[] = {
        {0, {0x00}}, {127, {0x7F}}, {128, {0x80, 0x01}}, {16383, {0xFF, 0x7F}}, {16384, {0x80, 0x80, 0x01}}};
    for (const auto& [length, prefix] : cases) {
        Writer w;
        w.LengthPrefixedString(std::string(length, 'x'));
        // Stops before the slice below, which would run past the end of a shorter buffer.
        ASSERT_EQ(w.bytes().size(), prefix.size() + length);
        EXPECT_EQ(Bytes(w.bytes().begin(), w.bytes().begin() + static_cast<std::ptrdiff_t>(prefix.size())),
                  prefix);
    }
}

// One member of every primitive type, raw inside a typed class, and the same again as
// MemberPrimitiveTyped records in Object members of a type-less class.
TEST(RoundTrip, EveryPrimitiveType) {
    struct Case {
        PrimitiveType type;
        // The value's bit pattern, zero-extended to 64 bits: Int32 0xFFFFFFFE is -2 and SByte 0x80
        // is -128, and the reader must hand both back without sign extension for the comparison
        // below to hold.
        std::uint64_t bits;
        std::string text;  // Char, Decimal
    };
    // Positions matter: entry i is member i in both classes, and the last two checks address
    // Double as 4 and DateTime as 11.
    const Case cases[] = {
        {PrimitiveType::Boolean, 1, ""},
        {PrimitiveType::Byte, 0xFE, ""},
        {PrimitiveType::Char, 0, "\xE2\x82\xAC"},  // €, three bytes
        {PrimitiveType::Decimal, 0, "-12.3450"},
        {PrimitiveType::Double, std::bit_cast<std::uint64_t>(-2.5), ""},
        {PrimitiveType::Int16, 0x8001, ""},
        {PrimitiveType::Int32, 0xFFFFFFFE, ""},
        {PrimitiveType::Int64, 0x8000000000000001ull, ""},
        {PrimitiveType::SByte, 0x80, ""},
        {PrimitiveType::Single, std::bit_cast<std::uint32_t>(0.25f), ""},
        {PrimitiveType::TimeSpan, 123456789, ""},
        {PrimitiveType::DateTime, Primitive::DateTime(638500000000000000, 2).bits, ""},
        {PrimitiveType::UInt16, 0xFFFF, ""},
        {PrimitiveType::UInt32, 0xFFFFFFFF, ""},
        {PrimitiveType::UInt64, 0xFFFFFFFFFFFFFFFFull, ""},
    };
    ClassLayout typed{"Typed", kSystemLibrary, {}, {}};
    ClassLayout boxed{"Boxed", kSystemLibrary, {}, {}};
    for (const Case& c : cases) {
        typed.member_names.push_back("m" + std::to_string(typed.member_names.size()));
        typed.member_types.push_back(Prim(c.type));
        boxed.member_names.push_back(typed.member_names.back());
    }
    // Goes in last, so that the fifteen boxed values fill the earlier slots and the record of
    // class 2 lands in this one. It also keeps index i of the root equal to index i of cases.
    boxed.member_names.push_back("typed");
    Writer w;
    w.Header(1);
    // With no member types in the record, each value has to bring its own type, which is why the
    // loop below writes tagged records.
    w.ClassWithMembers(1, boxed);
    for (const Case& c : cases) {
        // An empty text picks the bits path; Char and Decimal are written from their text, and
        // their bits field of 0 is not looked at.
        if (c.text.empty()) {
            w.MemberPrimitiveTyped({c.type, c.bits});
        } else {
            w.MemberPrimitiveTypedText(c.type, c.text);
        }
    }
    w.ClassWithMembersAndTypes(2, typed);
    // No type byte precedes these values; the reader knows what to take only from
    // typed.member_types, so the order has to match.
    for (const Case& c : cases) {
        if (c.text.empty()) {
            w.RawPrimitive({c.type, c.bits});
        } else {
            w.RawText(c.type, c.text);
        }
    }
    w.MessageEnd();

    const auto result = ReadBytes(w.bytes());
    ASSERT_TRUE(result.ok()) << result.error.Describe();
    const Document& doc = *result.document;
    const Object* root = doc.Root();
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(doc.Layout(*root)->member_types.empty());
    const Object* inner = doc.Deref(*doc.Member(*root, "typed"));
    ASSERT_NE(inner, nullptr);
    for (const Object* object : {root, inner}) {
        const auto values = doc.ValuesOf(*object);
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            const Case& c = cases[i];
            ASSERT_EQ(values[i].kind, Value::Kind::Primitive) << i;
            const Primitive& p = values[i].primitive;
            EXPECT_EQ(p.type, c.type) << i;
            if (c.text.empty()) {
                EXPECT_EQ(p.bits, c.bits) << i;
            } else {
                EXPECT_EQ(doc.Text(p), c.text) << i;
            }
        }
    }
    EXPECT_EQ(doc.ValuesOf(*inner)[11].primitive.Kind(), 2);
    EXPECT_EQ(doc.ValuesOf(*inner)[4].primitive.AsDouble(), -2.5);
}

TEST(RoundTrip, ClassRecordsStringsReferencesAndNulls) {
    Writer v;
    v.Header(1);
    v.Library(3, "Lib, Version=1");
    v.ClassWithMembers(1, ClassLayout{"Untyped", 3, {"a", "b", "c", "d", "e", "f"}, {}});
    v.String(2, "ünïcödé 𝄞");
    v.MemberReference(2);
    v.MemberReference(1);
    // One run covers two members, d and e: a null run counts slots of a class just as it does
    // array elements.
    v.Nulls(2);
    // Fills f, the last slot of the root; x and y follow inside it, and once y is read both
    // classes are complete.
    v.ClassWithMembersAndTypes(5, ClassLayout{"System.Pair", kSystemLibrary, {"x", "y"}, {Obj(), Str()}});
    v.Null();
    v.String(6, "");
    v.ClassWithId(7, 5);  // a top-level object of the layout of 5
    v.MemberReference(5);
    v.Null();
    v.ClassWithMembers(8, ClassLayout{"System.Empty", kSystemLibrary, {}, {}});
    v.MessageEnd();
    const auto result = ReadBytes(v.bytes());
    ASSERT_TRUE(result.ok()) << result.error.Describe();
    const Document& doc = *result.document;
    const Object* root = doc.Root();
    ASSERT_EQ(doc.Layout(*root)->library_id, 3);
    const auto values = doc.ValuesOf(*root);
    ASSERT_EQ(values.size(), 6u);
    EXPECT_EQ(doc.Text(*doc.Deref(values[0])), "ünïcödé 𝄞");
    EXPECT_EQ(doc.Deref(values[1]), doc.Deref(values[0]));
    EXPECT_EQ(doc.Deref(values[2]), root);
    EXPECT_EQ(values[3].kind, Value::Kind::Null);
    EXPECT_EQ(values[4].kind, Value::Kind::Null);
    const Object* pair = doc.Deref(values[5]);
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(doc.Layout(*pair)->name, "System.Pair");
    // An empty string is an object with an id of its own, distinct from null.
    EXPECT_EQ(doc.Text(*doc.Deref(*doc.Member(*pair, "y"))), "");
    const Object* again = doc.Find(7);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(doc.Layout(*again), doc.Layout(*pair));
    EXPECT_EQ(doc.Deref(*doc.Member(*again, "x")), pair);
    EXPECT_TRUE(doc.ValuesOf(*doc.Find(8)).empty());
    EXPECT_EQ(doc.Member(*root, "missing"), nullptr);
    EXPECT_EQ(doc.Find(99), nullptr);
}

TEST(RoundTrip, EveryArrayShape) {
    Writer w;
    w.Header(1);
    // Nine members for the nine arrays 2 to 10, each written in place as the next member's value;
    // array 22 is the exception, nested in array 5.
    w.ClassWithMembers(
        1, ClassLayout{"Arrays", kSystemLibrary, {"a", "b", "c", "d", "e", "f", "g", "h", "i"}, {}});
    // Single of Int32 (raw elements).
    w.BinaryArray(2, 3, Prim(PrimitiveType::Int32));
    for (int i : {10, 20, 30})
        w.Int32(i);
    // Rectangular 2x3 of String.
    w.BinaryArray(3, ArrayInfo{ArrayShape::Rectangular, Str(), {2, 3}, {}});
    w.String(20, "r0");
    w.Nulls(4);
    w.String(21, "r5");
    // SingleOffset with lower bound 5.
    w.BinaryArray(4, ArrayInfo{ArrayShape::SingleOffset, Obj(), {2}, {5}});
    w.MemberPrimitiveTyped(Primitive::Int32(-1));
    w.Null();
    // Jagged: an array of Int32 arrays, the inner one inline.
    w.BinaryArray(
        5, ArrayInfo{ArrayShape::Jagged, {BinaryType::PrimitiveArray, PrimitiveType::Int32, {}, 0}, {2}, {}});
    w.ArraySinglePrimitive(22, PrimitiveType::Int32, 1);
    w.Int32(5);
    // Second slot of array 5; array 22 is already full after its single Int32.
    w.Null();
    w.BinaryArray(6, ArrayInfo{ArrayShape::JaggedOffset, {BinaryType::ObjectArray, {}, {}, 0}, {1}, {-3}});
    w.MemberReference(7);
    w.BinaryArray(7, ArrayInfo{ArrayShape::RectangularOffset, Prim(PrimitiveType::Byte), {1, 2}, {1, 1}});
    w.RawPrimitive({PrimitiveType::Byte, 9});
    w.RawPrimitive({PrimitiveType::Byte, 8});
    w.ArraySingleString(8, 300);
    w.String(23, "first");
    // 1 + 298 + 1 makes 300, and 298 exceeds 255, so this run uses the four-byte count.
    w.Nulls(298);
    w.MemberReference(23);
    w.ArraySingleObject(9, 0);
    w.ArraySinglePrimitive(10, PrimitiveType::Char, 2);
    w.RawText(PrimitiveType::Char, "a");
    // Takes four UTF-8 bytes where the element before took one, so Char elements cannot be read at
    // a fixed width.
    w.RawText(PrimitiveType::Char, "\xF0\x9D\x84\x9E");
    w.MessageEnd();

    const auto result = ReadBytes(w.bytes());
    ASSERT_TRUE(result.ok()) << result.error.Describe();
    const Document& doc = *result.document;
    auto array = [&](ObjectId id) {
        const Object* o = doc.Find(id);
        EXPECT_NE(o, nullptr) << id;
        EXPECT_EQ(o->kind, Object::Kind::Array) << id;
        return o;
    };
    EXPECT_EQ(doc.ValuesOf(*array(2))[2].primitive.AsInt32(), 30);
    EXPECT_EQ(doc.Array(*array(3))->lengths, (std::vector<std::int32_t>{2, 3}));
    EXPECT_EQ(doc.Array(*array(3))->shape, ArrayShape::Rectangular);
    EXPECT_EQ(doc.Text(*doc.Deref(doc.ValuesOf(*array(3))[5])), "r5");
    EXPECT_EQ(doc.Array(*array(4))->lower_bounds, (std::vector<std::int32_t>{5}));
    EXPECT_EQ(doc.ValuesOf(*array(4))[0].primitive.AsInt32(), -1);
    EXPECT_EQ(doc.ValuesOf(*doc.Deref(doc.ValuesOf(*array(5))[0]))[0].primitive.AsInt32(), 5);
    EXPECT_EQ(doc.Array(*array(6))->shape, ArrayShape::JaggedOffset);
    EXPECT_EQ(doc.Deref(doc.ValuesOf(*array(6))[0]), array(7));
    EXPECT_EQ(doc.ValuesOf(*array(7))[1].primitive.bits, 8u);
    const auto strings = doc.ValuesOf(*array(8));
    ASSERT_EQ(strings.size(), 300u);
    EXPECT_EQ(strings[1].kind, Value::Kind::Null);
    EXPECT_EQ(strings[298].kind, Value::Kind::Null);
    EXPECT_EQ(doc.Text(*doc.Deref(strings[299])), "first");
    EXPECT_TRUE(doc.ValuesOf(*array(9)).empty());
    EXPECT_EQ(doc.Text(doc.ValuesOf(*array(10))[1].primitive), "\xF0\x9D\x84\x9E");
}

TEST(RoundTrip, TrailingBytesAfterMessageEndAreIgnored) {
    // The two extra bytes must cause neither an error nor a change to the objects read before
    // them.
    Bytes bytes = SmallStream();
    bytes.push_back(0xFF);
    bytes.push_back(0x00);
    const auto result = ReadBytes(bytes);
    ASSERT_TRUE(result.ok()) << result.error.Describe();
    EXPECT_EQ(result.document->Text(*result.document->Find(5)), "later");
}

}  // namespace
}  // namespace nrbf::test
