// Scan: the objects of a stream handed out as they are read, with the checks of Read.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/nrbf/ReferenceFile.h"

namespace nrbf::test {
namespace {

// Writes down what it is handed, a line per call.
class Recorder : public Handler {
public:
    std::vector<std::string> lines;
    void Header(ObjectId root) override { lines.push_back("header " + std::to_string(root)); }
    // in_slot tells whether the object is the value of a member or element of the object still
    // open, or stands by itself at the top level.
    void BeginClass(ObjectId id, const ClassLayout& layout, bool in_slot) override {
        lines.push_back("class " + std::to_string(id) + " " + layout.name + Where(in_slot));
    }
    void BeginArray(ObjectId id, const ArrayInfo& info, bool in_slot) override {
        lines.push_back("array " + std::to_string(id) + " of " + std::to_string(info.lengths.at(0)) +
                        Where(in_slot));
    }
    // Strings come complete in one call, so no End follows them as it does for classes and arrays.
    void String(ObjectId id, std::string_view text, bool in_slot) override {
        lines.push_back("string " + std::to_string(id) + " " + std::string(text) + Where(in_slot));
    }
    // Whatever is not a reference is printed as an Int32. The exact-line test writes no other
    // primitive; for the reference file, with its DateTime and Single, only the object lines are
    // counted.
    void Slot(const Value& v) override {
        lines.push_back(v.kind == Value::Kind::Reference ? "ref " + std::to_string(v.ref)
                                                         : "int " + std::to_string(v.primitive.AsInt32()));
    }
    void Nulls(std::uint32_t n) override { lines.push_back("nulls " + std::to_string(n)); }
    void End() override { lines.push_back("end"); }

private:
    static std::string Where(bool in_slot) { return in_slot ? " in slot" : " at top"; }
};

TEST(Scan, HandsOutObjectsInStreamOrder) {
    Writer w;
    w.Header(1);
    w.ClassWithMembersAndTypes(1, ClassLayout{"R",
                                              kSystemLibrary,
                                              {"a", "b", "c", "d", "e"},
                                              {Str(), Obj(), Obj(), Obj(), Prim(PrimitiveType::Int32)}});
    w.String(2, "x");
    w.MemberReference(5);
    w.ArraySinglePrimitive(3, PrimitiveType::Int32, 2);
    w.Int32(7);
    w.Int32(8);
    // 300 slots: a run of 299 nulls, handed out as one call, then the reference.
    w.ArraySingleObject(4, 300);
    w.Nulls(299);
    w.MemberReference(2);
    w.Int32(9);
    // Defines the id that member b referred to ahead. The 9 above completed class 1, so this one
    // is at top level, and having no members it ends at once.
    w.ClassWithMembersAndTypes(5, ClassLayout{"E", kSystemLibrary, {}, {}});
    w.MessageEnd();
    Recorder r;
    ASSERT_FALSE(Scan(w.bytes(), r).has_value());
    EXPECT_THAT(r.lines, ::testing::ElementsAre("header 1", "class 1 R at top", "string 2 x in slot", "ref 5",
                                                "array 3 of 2 in slot", "int 7", "int 8", "end",
                                                "array 4 of 300 in slot", "nulls 299", "ref 2", "end",
                                                "int 9", "end", "class 5 E at top", "end"));
}

TEST(Scan, ReadsTheReferenceFileAsReadDoes) {
    Recorder r;
    EXPECT_FALSE(Scan(ReferenceFile(), r).has_value());
    const auto doc = ReadBytes(ReferenceFile());
    ASSERT_TRUE(doc.ok());
    // rfind with position 0 can match only at the start, so this is a prefix test and text later
    // in a line does not count.
    const auto strings = std::count_if(r.lines.begin(), r.lines.end(),
                                       [](const std::string& l) { return l.rfind("string", 0) == 0; });
    const auto objects = std::count_if(r.lines.begin(), r.lines.end(), [](const std::string& l) {
        return l.rfind("string", 0) == 0 || l.rfind("class", 0) == 0 || l.rfind("array", 0) == 0;
    });
    EXPECT_EQ(static_cast<std::size_t>(objects), doc.document->objects().size());
    // Counted apart from the total, so that a string reported as another kind does not go
    // unnoticed.
    EXPECT_EQ(strings, std::count_if(doc.document->objects().begin(), doc.document->objects().end(),
                                     [](const Object& o) { return o.kind == Object::Kind::String; }));
}

TEST(Scan, FindsWhatReadFindsAfterTheLastRecord) {
    struct Case {
        const char* name;
        std::function<void(Writer&)> write;
        const char* message;
        // Defaults to the id of the class written for each case; only the last case names another.
        ObjectId root = 1;
    };
    const Case cases[] = {
        {"a reference to nothing", [](Writer& w) { w.MemberReference(9); },
         "reference to object id 9, which no record defines"},
        {"an id twice", [](Writer& w) { w.String(1, "again"); }, "object id 1 appears twice"},
        {"an id twice beyond the tables",
         [](Writer& w) {
             // The string fills member v and the array, with no elements to follow, is a top-level
             // record. The clash is thus between two kinds of object, with an id close to the
             // Int32 maximum of 2147483647.
             w.String(2000000000, "a");
             w.ArraySingleString(2000000000, 0);
         },
         "object id 2000000000 appears twice"},
        {"a root that is no object",
         [](Writer& w) {
             // Fills v, so that the string becomes a top-level object; the stream then defines ids
             // 1 and 32767, but not 77.
             w.Null();
             w.String(0x7fff, "not the root");
         },
         "root id 77 names no object", 77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Writer w;
        w.Header(c.root);
        w.ClassWithMembersAndTypes(1, ClassLayout{"R", kSystemLibrary, {"v"}, {Obj()}});
        c.write(w);
        w.MessageEnd();
        // The base class can be used as it is, which leaves just Scan's own checks at work.
        Handler nothing;
        const auto scanned = Scan(w.bytes(), nothing);
        const auto read = ReadBytes(w.bytes());
        ASSERT_TRUE(scanned.has_value());
        ASSERT_FALSE(read.ok());
        // The substring pins the wording, and the equality below holds Scan and Read to the same
        // full message.
        EXPECT_THAT(scanned->message, ::testing::HasSubstr(c.message));
        EXPECT_EQ(scanned->message, read.error.message);
    }
}

}  // namespace
}  // namespace nrbf::test
