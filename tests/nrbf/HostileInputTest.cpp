// Streams made to break the reader: each must fail cleanly with a message naming the fault and the
// byte offset where it was found, without allocating what the stream merely claims.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

#include "tests/nrbf/ReferenceFile.h"

namespace nrbf::test {
namespace {

using ::testing::HasSubstr;

// `message` needs to be just a part of the reader's message, while `offset` must match exactly.
struct Case {
    std::string name;
    Bytes bytes;
    std::string message;
    std::size_t offset;
};

/// Header and a root class "R" with one member of `type`; the member's value follows.
Writer Rooted(MemberType type) {
    // The stream is left open: object 1 still waits for its one value, so whatever the caller
    // writes next is read as that value, and anything after it as a new top-level record.
    Writer w;
    w.Header(1);
    w.ClassWithMembersAndTypes(1, ClassLayout{"R", kSystemLibrary, {"v"}, {type}});
    return w;
}

// Taken before a record is written, this is the offset at which that record will start.
std::size_t Here(Writer& w) {
    return w.bytes().size();
}

std::vector<Case> Cases() {
    std::vector<Case> cases;
    // The bytes are copied at the call, so a case must be written completely before it is added.
    auto add = [&](std::string name, Writer& w, std::string message, std::size_t offset) {
        cases.push_back({std::move(name), w.bytes(), std::move(message), offset});
    };
    {
        Writer w;
        w.String(1, "x");
        add("no stream header", w, "not a stream header", 0);
    }
    {
        Writer w;
        w.Header(1);
        // The header is a type byte, the root id and the header id, then the version: 1 + 4 + 4 =
        // 9. Integers are little-endian, so this is the low byte.
        w.bytes()[9] = 2;  // major version
        add("version 2.0", w, "stream version 2.0, not 1.0", 9);
    }
    {
        Writer w;
        w.Header(1);
        const std::size_t at = Here(w);
        w.bytes().push_back(42);
        add("unknown record type", w, "unknown record type 42", at);
    }
    {
        Writer w;
        w.Header(1);
        const std::size_t at = Here(w);
        // A reference is a value and needs an object or array to hold it.
        w.MemberReference(1);
        add("reference at the top level", w, "MemberReference record outside of any object", at);
    }
    {
        Writer w;
        w.Header(1);
        const std::size_t at = Here(w);
        w.Header(1);
        add("second header", w, "a second stream header", at);
    }
    {
        Writer w = Rooted(Str());
        const std::size_t at = Here(w);
        w.MessageEnd();
        add("MessageEnd inside an object", w, "MessageEnd while object 1 waits for 1 more values", at);
    }
    {
        Writer w = Rooted(Str());
        w.String(2, "x");
        // The member is filled, so the reader looks for another record and finds the end of the
        // bytes there.
        add("missing MessageEnd", w, "stream ends inside a record type", w.bytes().size());
    }
    // Lengths.
    {
        Writer w = Rooted(Str());
        // Type 6 is a string record. It is built by hand, with id 2, because the length prefix
        // that follows has to be malformed.
        w.bytes().push_back(6);
        AppendI32(w.bytes(), 2);
        const std::size_t at = Here(w);
        // Each byte carries 7 bits and its top bit says that another follows. The fifth one still
        // has that bit set.
        Append(w.bytes(), {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01});
        add("varint of 6 bytes", w, "length prefix longer than 5 bytes", at);
    }
    {
        Writer w = Rooted(Str());
        w.bytes().push_back(6);
        AppendI32(w.bytes(), 2);
        const std::size_t at = Here(w);
        // Four bytes give 28 set bits and 0x0F adds four more, which makes 4294967295.
        Append(w.bytes(), {0xFF, 0xFF, 0xFF, 0xFF, 0x0F});
        add("length above INT32_MAX", w, "length above 2147483647", at);
    }
    {
        Writer w = Rooted(Str());
        w.bytes().push_back(6);
        AppendI32(w.bytes(), 2);
        const std::size_t at = Here(w);
        // With 0x07 in the fifth byte the length is exactly INT32_MAX, so the prefix itself is
        // valid and the check against the remaining bytes has to catch it.
        Append(w.bytes(), {0xFF, 0xFF, 0xFF, 0xFF, 0x07, 'a', 'b'});
        add("huge string length", w, "length 2147483647 exceeds the 2 bytes left", at);
    }
    {
        Writer w = Rooted({BinaryType::ObjectArray, {}, {}, 0});
        w.ArraySingleObject(2, -1);
        // The length is the last field of the record, hence 4 bytes before the end.
        add("negative array length", w, "array length -1", w.bytes().size() - 4);
    }
    {
        Writer w = Rooted({BinaryType::ObjectArray, {}, {}, 0});
        const std::size_t at = Here(w);
        w.BinaryArray(2, ArrayInfo{ArrayShape::Rectangular, Obj(), {65536, 65536}, {}});
        // 65536 * 65536 is 2^32. The fault is placed at the second length, where the product
        // overflows: type 1, id 4, shape 1, rank 4 and first length 4 make 14.
        add("rectangular lengths overflow", w, "array of more than 2147483647 elements", at + 14);
    }
    {
        Writer w = Rooted({BinaryType::ObjectArray, {}, {}, 0});
        const std::size_t at = Here(w);
        w.BinaryArray(2, ArrayInfo{ArrayShape::Single, Obj(), {1, 1}, {}});
        // The rank follows the type byte, the id and the shape byte: 1 + 4 + 1 = 6.
        add("rank 2 of a single array", w, "array rank 2", at + 6);
    }
    {
        Writer w = Rooted({BinaryType::PrimitiveArray, PrimitiveType::Int32, {}, 0});
        const std::size_t at = Here(w);
        // 1000 values need 4000 bytes, but one Int32 and the MessageEnd leave 5.
        w.ArraySinglePrimitive(2, PrimitiveType::Int32, 1000);
        w.Int32(1);
        w.MessageEnd();
        add("primitive count beyond the bytes", w, "array of 1000 primitives exceeds the 5 bytes left", at);
    }
    {
        Writer w;
        w.Header(1);
        // Type 4 is a system class with members and types. It is spelled out by hand so that the
        // count can differ from the names that follow.
        w.bytes().push_back(4);
        AppendI32(w.bytes(), 1);
        w.LengthPrefixedString("R");
        const std::size_t at = Here(w);
        AppendI32(w.bytes(), 1000000);
        w.LengthPrefixedString("a");
        add("member count beyond the bytes", w, "member count 1000000", at);
    }
    {
        // The attack: the longest array, all of it one null run of 5 bytes.
        Writer w = Rooted({BinaryType::ObjectArray, {}, {}, 0});
        const std::size_t at = Here(w);
        w.ArraySingleObject(2, std::numeric_limits<std::int32_t>::max());
        w.Nulls(std::numeric_limits<std::int32_t>::max());
        w.MessageEnd();
        // The 6 bytes left are the run and the MessageEnd. The default budget for null runs, 2^22
        // slots, is far too small to make up the rest.
        add("max-length array of one null run", w, "declares 2147483647 values, more than the 6 bytes left",
            at);
    }
    {
        Writer w = Rooted({BinaryType::ObjectArray, {}, {}, 0});
        const std::size_t at = Here(w);
        // The same claim through the other array record, which must be checked as well.
        w.BinaryArray(2, std::numeric_limits<std::int32_t>::max(), Obj());
        w.Nulls(std::numeric_limits<std::int32_t>::max());
        w.MessageEnd();
        add("max-length BinaryArray of one null run", w, "declares 2147483647 values", at);
    }
    {
        Writer w = Rooted({BinaryType::ObjectArray, {}, {}, 0});
        w.ArraySingleObject(2, 3);
        const std::size_t at = Here(w);
        w.Nulls(4);
        add("null run overruns the array", w, "null run of 4 overruns the 3 slots left in object 2", at);
    }
    {
        Writer w = Rooted(Obj());
        const std::size_t at = Here(w);
        w.Nulls(2);
        add("null run overruns the members", w, "null run of 2 overruns the 1 slots left in object 1", at);
    }
    {
        Writer w = Rooted({BinaryType::ObjectArray, {}, {}, 0});
        w.ArraySingleObject(2, 3);
        const std::size_t at = Here(w);
        // Type 13 is the null run with a one-byte count, here set to 0.
        Append(w.bytes(), {0x0D, 0x00});
        add("null run of 0", w, "null run of 0", at);
    }
    // Ids and references.
    {
        Writer w = Rooted(Obj());
        // The reference fills the member before id 2 exists, which is allowed. Both strings then
        // stand at the top level, and the second one is the fault.
        w.MemberReference(2);
        w.String(2, "a");
        const std::size_t at = Here(w);
        w.String(2, "b");
        w.MessageEnd();
        add("duplicate string id", w, "object id 2 appears twice", at);
    }
    {
        Writer w = Rooted({BinaryType::ObjectArray, {}, {}, 0});
        w.ArraySingleObject(2, 2);
        w.ClassWithMembersAndTypes(-5, ClassLayout{"S", kSystemLibrary, {"x"}, {Prim(PrimitiveType::Int32)}});
        w.Int32(1);
        const std::size_t at = Here(w);
        // Negative ids are valid, both for an object and as the layout it borrows, so the repeated
        // id is the one fault here.
        w.ClassWithId(-5, -5);
        w.Int32(2);
        w.MessageEnd();
        add("duplicate negative id", w, "object id -5 appears twice", at);
    }
    {
        Writer w = Rooted(Obj());
        w.Null();
        const std::size_t at = Here(w);
        // The layout has no members, so the record is complete in itself and nothing but its id
        // can be wrong.
        w.ClassWithMembersAndTypes(1, ClassLayout{"R", kSystemLibrary, {}, {}});
        w.MessageEnd();
        add("duplicate layout id", w, "object id 1 appears twice", at);
    }
    {
        Writer w = Rooted(Obj());
        const std::size_t at = Here(w);
        w.MemberReference(99);
        w.MessageEnd();
        // Whether an id is missing shows only once the stream has ended, but the reader still
        // reports the place of the reference.
        add("dangling reference", w, "reference to object id 99, which no record defines", at);
    }
    {
        Writer w = Rooted(Obj());
        w.MemberReference(0);
        add("reference to id 0", w, "reference to object id 0", w.bytes().size() - 4);
    }
    {
        Writer w = Rooted(Obj());
        const std::size_t at = Here(w);
        w.String(0, "x");
        add("string id 0", w, "object id 0", at + 1);
    }
    {
        Writer w = Rooted(Obj());
        w.String(2, "x");
        // Id 2 does exist, but a string has no layout to borrow. The metadata id is the last field
        // of the record.
        w.ClassWithId(3, 2);
        add("metadata id of a string", w, "metadata id 2 names no earlier class record with members",
            w.bytes().size() - 4);
    }
    {
        Writer w = Rooted(Obj());
        // References may point forward, but a layout must have been read before it is used, since
        // it tells how to read the values.
        w.ClassWithId(3, 4);
        add("metadata id of a later class", w, "metadata id 4 names no earlier class record",
            w.bytes().size() - 4);
    }
    {
        Writer w;
        w.Header(3);
        w.ClassWithMembersAndTypes(1, ClassLayout{"R", kSystemLibrary, {"v"}, {Obj()}});
        w.String(3, "x");
        const std::size_t at = Here(w);
        w.String(2, "y");
        // Root 2 is a string written at top level.
        w.MessageEnd();
        Bytes bytes = w.bytes();
        // Byte 1 is the low byte of the root id, so the header now names the string instead of
        // object 3.
        bytes[1] = 2;
        cases.push_back({"root is a string", bytes, "root object 2 is not a class object", at});
    }
    {
        Writer w;
        w.Header(9);
        w.ClassWithMembersAndTypes(1, ClassLayout{"R", kSystemLibrary, {}, {}});
        w.MessageEnd();
        // The fault is placed at the root id in the header, right behind its type byte.
        add("root missing", w, "root id 9 names no object", 1);
    }
    {
        Writer w;
        w.Header(1);
        const std::size_t at = Here(w);
        w.ClassWithMembersAndTypes(1, ClassLayout{"R", 2, {}, {}});
        // The library id comes last in the record: type 1, id 4, the name "R" with its prefix 2,
        // member count 4.
        add("library used before defined", w, "library id 2 is used before its BinaryLibrary record",
            at + 1 + 4 + 2 + 4);
    }
    {
        Writer w;
        w.Header(1);
        w.ClassWithMembersAndTypes(
            1, ClassLayout{"R", kSystemLibrary, {"v"}, {{BinaryType::Class, {}, "C", 7}}});
        // The library id closes the type information of the only member, so it is the last 4
        // bytes.
        add("member type of an undefined library", w, "library id 7 is used before", w.bytes().size() - 4);
    }
    {
        Writer w;
        w.Header(1);
        w.Library(0, "L");
        // The header takes 17 bytes and the record's type byte one more.
        add("library id 0", w, "library id 0 (must be positive)", 18);
    }
    {
        Writer w;
        w.Header(1);
        w.Library(2, "L");
        const std::size_t at = Here(w);
        w.Library(2, "M");
        add("library defined twice", w, "library id 2 defined twice", at + 1);
    }
    // Text.
    const std::pair<const char*, std::string> bad_text[] = {
        {"overlong slash", "ab\xC0\xAF"},
        {"overlong 3-byte", "ab\xE0\x80\xAF"},
        {"CESU-8 surrogate", "ab\xED\xA0\x80\xED\xB0\x80"},
        {"above U+10FFFF", "ab\xF4\x90\x80\x80"},
        {"lone continuation", "ab\x80"},
        {"truncated sequence", "ab\xE2\x82"}};
    for (const auto& [name, text] : bad_text) {
        Writer w = Rooted(Str());
        const std::size_t at = Here(w);
        w.String(2, text);
        w.MessageEnd();
        // The offset is that of the first bad byte: type 1, id 4, a one-byte length prefix and the
        // two good letters "ab".
        add(std::string("invalid UTF-8: ") + name, w, "a string: invalid UTF-8", at + 1 + 4 + 1 + 2);
    }
    {
        Writer w = Rooted(Prim(PrimitiveType::Char));
        const std::size_t at = Here(w);
        // A primitive member is stored without record type or id, so the bad byte stands right at
        // the start of the value.
        w.RawText(PrimitiveType::Char, "\xFF");
        w.MessageEnd();
        add("invalid Char", w, "Char: invalid UTF-8", at);
    }
    // Values of the wrong kind for their slot.
    {
        Writer w = Rooted(Str());
        const std::size_t at = Here(w);
        w.MemberPrimitiveTyped(Primitive::Int32(1));
        add("boxed primitive in a string member", w,
            "MemberPrimitiveTyped record cannot fill a slot of type String", at);
    }
    {
        Writer w = Rooted(Str());
        const std::size_t at = Here(w);
        w.ClassWithMembersAndTypes(2, ClassLayout{"X", kSystemLibrary, {}, {}});
        add("class in a string member", w, "cannot fill a slot of type String", at);
    }
    {
        Writer w = Rooted(Prim(PrimitiveType::DateTime));
        const std::size_t at = Here(w);
        // One tick more than the largest DateTime, 3155378975999999999.
        w.RawPrimitive({PrimitiveType::DateTime, 3155378976000000000ull});
        add("DateTime ticks above the maximum", w, "DateTime ticks above the maximum", at);
    }
    {
        Writer w;
        w.Header(1);
        w.ClassWithMembersAndTypes(1, ClassLayout{"R", kSystemLibrary, {"v"}, {Prim(PrimitiveType::Null)}});
        // The code of the primitive type is the last byte of the class record, so the fault is
        // found before any value is read.
        add("member of primitive type Null", w, "primitive type 17", w.bytes().size() - 1);
    }
    return cases;
}

TEST(HostileInput, EachCaseFailsWithItsMessageAndOffset) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        const auto result = ReadBytes(c.bytes);
        ASSERT_FALSE(result.ok());
        EXPECT_THAT(result.error.message, HasSubstr(c.message));
        EXPECT_EQ(result.error.offset, c.offset) << result.error.Describe();
        // A scan finds the same fault; one that only the whole stream shows it places at the end.
        Handler nothing;
        const auto scanned = Scan(c.bytes, nothing);
        ASSERT_TRUE(scanned.has_value());
        EXPECT_EQ(scanned->message, result.error.message);
        if (scanned->offset != c.offset) {
            // Type 11 is MessageEnd. A scan may differ from the reader in place just by pointing
            // there, and the message must still be the same.
            EXPECT_EQ(c.bytes[scanned->offset], 11) << scanned->Describe();
        }
    }
}

TEST(HostileInput, EveryTruncationFailsCleanly) {
    for (const Bytes& full : {SmallStream(), ReferenceFile()}) {
        // The complete stream has to be valid, or the failures of its prefixes would prove nothing
        // about the cut.
        ASSERT_TRUE(ReadBytes(full).ok());
        // Starts with the empty stream and ends with the one that lacks just its last byte.
        for (std::size_t n = 0; n < full.size(); ++n) {
            const auto result = ReadBytes(Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n)));
            ASSERT_FALSE(result.ok()) << "prefix of " << n << " bytes";
            // The fault is the field that the cut runs through: a fixed-size field ends early, or a
            // length claims more bytes than are left.
            EXPECT_THAT(result.error.message,
                        ::testing::AnyOf(HasSubstr("stream ends inside"), HasSubstr("bytes left")))
                << n;
            // The offset may equal `n` when the cut falls between two fields, but it must not lie
            // beyond the bytes given.
            EXPECT_LE(result.error.offset, n) << result.error.Describe();
        }
    }
}

/// A chain of `depth` inline objects, each the only member of the one before.
Bytes Nested(int depth) {
    Writer w;
    w.Header(1);
    w.ClassWithMembersAndTypes(1, ClassLayout{"Node", kSystemLibrary, {"next"}, {Obj()}});
    // Every record is 9 bytes, type, id and metadata id, and fills the open member of the object
    // before it with the layout of object 1.
    for (int i = 2; i <= depth; ++i)
        w.ClassWithId(i, 1);
    // Fills the innermost member, and with it the whole chain is complete.
    w.Null();
    w.MessageEnd();
    return w.bytes();
}

TEST(HostileInput, DeepNestingStopsAtTheLimitWithoutRecursion) {
    const Bytes deep = Nested(10000);
    const auto refused = ReadBytes(deep);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error.message, "objects nest deeper than 64");
    // The header takes 17 bytes and the root record 20: type 1, id 4, "Node" 5, count 4, "next" 5,
    // member type 1. Objects 2 to 64 follow with 9 bytes each, so the refused one starts at 604.
    EXPECT_EQ(refused.error.offset, 17u + 20u + 63u * 9u);  // the 65th object
    // With the limit raised, the same chain reads: the depth lives on the reader's own stack.
    ReadLimits generous;
    generous.max_depth = 20000;
    const auto read = ReadBytes(deep, generous);
    ASSERT_TRUE(read.ok()) << read.error.Describe();
    const Document& doc = *read.document;
    const Object* node = doc.Root();
    int length = 0;
    // A loop, so that the test does not recurse either. It ends at the null in the last object.
    while (node) {
        ++length;
        node = doc.Deref(doc.ValuesOf(*node)[0]);
    }
    EXPECT_EQ(length, 10000);
}

TEST(HostileInput, SelfAndMutualReferencesAreData) {
    Writer w;
    w.Header(1);
    w.ClassWithMembersAndTypes(1, ClassLayout{"Node", kSystemLibrary, {"a", "b"}, {Obj(), Obj()}});
    w.MemberReference(1);
    // Object 2 is not defined yet. It follows at the top level once both members of object 1 are
    // filled.
    w.MemberReference(2);
    w.ClassWithId(2, 1);
    w.MemberReference(1);
    w.MemberReference(2);
    w.MessageEnd();
    const auto result = ReadBytes(w.bytes());
    ASSERT_TRUE(result.ok()) << result.error.Describe();
    const Document& doc = *result.document;
    // Pointers are compared, so a reference must lead to the same object and not to an equal one.
    EXPECT_EQ(doc.Deref(doc.ValuesOf(*doc.Root())[0]), doc.Root());
    EXPECT_EQ(doc.Deref(doc.ValuesOf(*doc.Find(2))[1]), doc.Find(2));
}

TEST(HostileInput, NullRunsAreBoundedAcrossTheStream) {
    // Five arrays of 1,000,000 slots, each one null run of 5 bytes: the first four fit the default
    // budget of 2^22 null slots, the fifth cannot be filled and is refused before it is allocated.
    Writer w;
    w.Header(1);
    w.ClassWithMembers(1, ClassLayout{"R", kSystemLibrary, {"a", "b", "c", "d", "e"}, {}});
    std::size_t fifth = 0;
    for (int i = 0; i < 5; ++i) {
        // The arrays have ids 2 to 6, so the fifth is object 6 in the message below.
        if (i == 4) fifth = Here(w);
        w.ArraySingleObject(2 + i, 1000000);
        w.Nulls(1000000);
    }
    w.MessageEnd();
    const auto refused = ReadBytes(w.bytes());
    ASSERT_FALSE(refused.ok());
    // 2^22 is 4194304, and four arrays have used 4000000 of it, which leaves 194304. The 6 bytes
    // left are the last run and the MessageEnd.
    EXPECT_THAT(refused.error.message,
                HasSubstr("object 6 declares 1000000 values, more than the 6 bytes left "
                          "(and 194304 null-run slots) can fill"));
    EXPECT_EQ(refused.error.offset, fifth);

    ReadLimits more;
    // Exactly five times 1000000: a budget may be used up to its last slot.
    more.max_null_slots = 5000000;
    const auto read = ReadBytes(w.bytes(), more);
    ASSERT_TRUE(read.ok()) << read.error.Describe();
    EXPECT_EQ(read.document->ValuesOf(*read.document->Find(6)).size(), 1000000u);

    // A run within an array that the bytes could fill, beyond a small budget.
    Writer s;
    s.Header(1);
    s.ClassWithMembers(1, ClassLayout{"R", kSystemLibrary, {"a", "b"}, {}});
    s.ArraySingleObject(2, 20);
    const std::size_t run = Here(s);
    s.Nulls(20);
    // There to supply bytes: they could fill the 20 slots, so the array itself is accepted and the
    // run has to be refused.
    s.String(3, std::string(40, 'x'));
    s.MessageEnd();
    ReadLimits small;
    small.max_null_slots = 10;
    const auto over = ReadBytes(s.bytes(), small);
    ASSERT_FALSE(over.ok());
    EXPECT_EQ(over.error.message, "null runs fill more than 10 slots");
    // The fault lies at the run, not at the array as in the case before.
    EXPECT_EQ(over.error.offset, run);
}

TEST(HostileInput, NestedArraysCannotClaimTheSameBytesTwice) {
    // The inner array alone fits the bytes left, but not beside the outer array's open slots.
    Writer w;
    w.Header(1);
    w.ClassWithMembers(1, ClassLayout{"R", kSystemLibrary, {"a"}, {}});
    w.ArraySingleObject(2, 12);
    const std::size_t inner = Here(w);
    w.ArraySingleObject(3, 12);
    for (int i = 0; i < 16; ++i)
        w.Null();
    w.MessageEnd();
    ReadLimits no_runs;
    // Without a budget for runs, every slot needs at least one byte of its own.
    no_runs.max_null_slots = 0;
    const auto result = ReadBytes(w.bytes(), no_runs);
    ASSERT_FALSE(result.ok());
    EXPECT_THAT(result.error.message, HasSubstr("object 3 declares 12 values, more than the 17 bytes left"));
    // The inner array has taken one of the outer 12 slots, so 11 are open. 16 nulls and the
    // MessageEnd leave 17 bytes, enough for 12 values but not for 12 + 11 = 23.
    EXPECT_THAT(result.error.message, HasSubstr("beside 11 open slots"));
    EXPECT_EQ(result.error.offset, inner);
}

}  // namespace
}  // namespace nrbf::test
