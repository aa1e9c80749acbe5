// Writes the seed corpus of the stream reader's fuzzer: small valid streams that together use every
// record kind, primitive type and array shape; and, given a second folder, the content fuzzer's seed
// of binary assets (textures.content: PNG files, their settings and sprites; sounds.content: a good WAV
// file and a lying one, their clips and a scene that plays one).
//   nrbf_fuzz_corpus <folder> [<content folder>]
#include <cstdio>
#include <string>

#include "tests/engine/content/SoundBundle.h"
#include "tests/engine/content/TextureBundle.h"
#include "tests/nrbf/ReferenceFile.h"

namespace {

using namespace nrbf;
using namespace nrbf::test;

// A single object with 16 members: 13 numeric-style primitives written from a bit pattern, then a
// Char, a Decimal and a boxed value. The stream holds the values without names, so they must be
// written in the order in which the layout declares the members.
Bytes Primitives() {
    const PrimitiveType types[] = {PrimitiveType::Boolean,  PrimitiveType::Byte,   PrimitiveType::Double,
                                   PrimitiveType::Int16,    PrimitiveType::Int32,  PrimitiveType::Int64,
                                   PrimitiveType::SByte,    PrimitiveType::Single, PrimitiveType::TimeSpan,
                                   PrimitiveType::DateTime, PrimitiveType::UInt16, PrimitiveType::UInt32,
                                   PrimitiveType::UInt64};
    ClassLayout typed{"Typed", kSystemLibrary, {}, {}};
    for (PrimitiveType t : types) {
        // The name is built before it is added, so numbering starts at m0 and ends at m12.
        typed.member_names.push_back("m" + std::to_string(typed.member_names.size()));
        typed.member_types.push_back(Prim(t));
    }
    typed.member_names.insert(typed.member_names.end(), {"c", "d", "boxed"});
    typed.member_types.insert(typed.member_types.end(),
                              {Prim(PrimitiveType::Char), Prim(PrimitiveType::Decimal), Obj()});
    Writer w;
    w.Header(1);
    w.ClassWithMembersAndTypes(1, typed);
    // DateTime gets only the low 16 bits of the pattern, 0x0708; the other types are given all of
    // it.
    for (PrimitiveType t : types)
        w.RawPrimitive({t, 0x0102030405060708ull & (t == PrimitiveType::DateTime ? 0xFFFF : ~0ull)});
    // One character in two UTF-8 bytes, so a Char wider than one byte is covered.
    w.RawText(PrimitiveType::Char, "\xC3\xA9");
    w.RawText(PrimitiveType::Decimal, "1.5");
    // The member is declared as an object, so its value has to carry its own primitive type.
    w.MemberPrimitiveTypedText(PrimitiveType::Char, "x");
    w.MessageEnd();
    return w.bytes();
}

// One object whose six members are six arrays, ids 3 to 8, each written in place as the member's
// value. The number of elements after each array must match its declared lengths, or later records
// would be taken for the wrong member.
Bytes Arrays() {
    Writer w;
    w.Header(1);
    w.Library(2, "L");
    w.ClassWithMembers(1, ClassLayout{"A", 2, {"a", "b", "c", "d", "e", "f"}, {}});
    // 2 × 2 makes four elements: one string, a run of two nulls and a reference back to that
    // string.
    w.BinaryArray(3, ArrayInfo{ArrayShape::Rectangular, Str(), {2, 2}, {}});
    w.String(10, "s");
    w.Nulls(2);
    w.MemberReference(10);
    // An array of arrays with length 1 and lower bound 3; its only element is the Int16 array that
    // follows.
    w.BinaryArray(
        4,
        ArrayInfo{
            ArrayShape::JaggedOffset, {BinaryType::PrimitiveArray, PrimitiveType::Int16, {}, 0}, {1}, {3}});
    w.ArraySinglePrimitive(11, PrimitiveType::Int16, 2);
    w.RawPrimitive({PrimitiveType::Int16, 1});
    w.RawPrimitive({PrimitiveType::Int16, 2});
    w.BinaryArray(5, ArrayInfo{ArrayShape::RectangularOffset, Obj(), {1, 1}, {1, 1}});
    // Reuses the layout of object 1 under a negative id; the six nulls after it fill that layout's
    // six members.
    w.ClassWithId(-12, 1);
    w.Nulls(6);
    // 300 nulls are more than a one-byte count can hold, unlike the short runs above, so the wider
    // null record is needed.
    w.ArraySingleString(6, 300);
    w.Nulls(300);
    w.ArraySingleObject(7, 1);
    w.MemberPrimitiveTyped(Primitive::Int32(5));
    w.BinaryArray(8, 2, {BinaryType::Class, PrimitiveType::None, "C", 2});
    w.Null();
    // Points back at the root object, whose last member is this array, so the graph holds a cycle.
    w.MemberReference(1);
    w.MessageEnd();
    return w.bytes();
}

// Classes written without member types, so the reader learns what each member is only from the
// record that follows. The second library record comes where the value of member a is expected,
// just before the object that needs it. That object's x refers back to the root, and System.W then
// fills member b.
Bytes Untyped() {
    Writer w;
    w.Header(1);
    w.Library(5, "Lib");
    w.ClassWithMembers(1, ClassLayout{"U", 5, {"a", "b"}, {}});
    w.Library(6, "Other");
    w.ClassWithMembers(2, ClassLayout{"V", 6, {"x"}, {}});
    w.MemberReference(1);
    w.ClassWithMembers(3, ClassLayout{"System.W", kSystemLibrary, {"y"}, {}});
    w.String(4, "w");
    w.MessageEnd();
    return w.bytes();
}

}  // namespace

// Returns 2 for a wrong number of arguments and 1 for the first failure, leaving files already
// written in place. The folders must exist, as fopen does not create them.
int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s <folder> [<content folder>]\n", argv[0]);
        return 2;
    }
    const std::pair<const char*, Bytes> files[] = {{"small.nrbf", SmallStream()},
                                                   {"reference.nrbf", ReferenceFile()},
                                                   {"primitives.nrbf", Primitives()},
                                                   {"arrays.nrbf", Arrays()},
                                                   {"untyped.nrbf", Untyped()}};
    for (const auto& [name, bytes] : files) {
        // Each stream has to pass the reader before it is written, so a mistake in a builder above
        // stops the run instead of entering the corpus as a broken seed.
        if (!Read(std::make_shared<const Bytes>(bytes)).ok()) {
            std::fprintf(stderr, "%s does not read\n", name);
            return 1;
        }
        const std::string path = std::string(argv[1]) + "/" + name;
        // Binary mode keeps the bytes as they are on platforms that translate line ends.
        std::FILE* out = std::fopen(path.c_str(), "wb");
        if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) return 1;
        std::fclose(out);
    }
    if (argc == 3) {
        // A bundle's files are split at lines that start "== ": no binary file of it may hold one by chance.
        for (const auto& files : {content_test::TexturesFiles(), content_test::SoundsFiles()}) {
            for (const auto& [name, bytes] : files) {
                // The first test covers a marker at the very start of a file, the second one after
                // any line break. All files are checked before either bundle is written.
                if (bytes.starts_with("== ") || bytes.find("\n== ") != std::string::npos) {
                    std::fprintf(stderr, "%s would be split in the bundle\n", name.c_str());
                    return 1;
                }
            }
        }
        const std::pair<const char*, std::string> bundles[] = {
            {"textures.content", content_test::TexturesBundle()},
            {"sounds.content", content_test::SoundsBundle()}};
        // Each bundle becomes a single seed file, since the content fuzzer takes a whole folder as
        // one input.
        for (const auto& [name, bundle] : bundles) {
            const std::string path = std::string(argv[2]) + "/" + name;
            std::FILE* out = std::fopen(path.c_str(), "wb");
            if (!out || std::fwrite(bundle.data(), 1, bundle.size(), out) != bundle.size()) return 1;
            std::fclose(out);
        }
    }
    return 0;
}
