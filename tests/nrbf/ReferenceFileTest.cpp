// The reference formatter's small save file: written by our Writer it must come out byte for byte as
// the anatomy listing shows it, and our reader must see every record of it.
#include <gtest/gtest.h>

#include "tests/nrbf/ReferenceFile.h"

namespace nrbf::test {
namespace {

TEST(ReferenceFile, WriterReproducesTheListedBytes) {
    const Bytes file = ReferenceFile();
    ASSERT_EQ(file.size(), 7434u);
    // Record starts of the outline: offset and record type byte.
    const std::pair<std::size_t, int> records[] = {
        {0x0000, 0x00}, {0x0011, 0x0C}, {0x005D, 0x05}, {0x08EA, 0x06}, {0x08F5, 0x06}, {0x090A, 0x09},
        {0x0937, 0x04}, {0x0A16, 0x04}, {0x0CBD, 0x04}, {0x0E6A, 0x04}, {0x1016, 0x04}, {0x11C2, 0x04},
        {0x136E, 0x01}, {0x1384, 0x04}, {0x162D, 0x04}, {0x17D9, 0x07}, {0x1809, 0x09}, {0x180E, 0x0D},
        {0x1810, 0x04}, {0x18AD, 0x07}, {0x19A1, 0x04}, {0x1A9C, 0x06}, {0x1AA8, 0x07}, {0x1B9D, 0x04},
        {0x1CA6, 0x05}, {0x1D09, 0x0B}};
    for (const auto& [offset, type] : records)
        EXPECT_EQ(file[offset], type) << "at " << std::hex << offset;
    // Fields the listing spells out in full.
    auto at = [&](std::size_t offset, std::initializer_list<int> expected) {
        std::size_t i = offset;
        for (int b : expected)
            EXPECT_EQ(file[i++], b) << "at " << std::hex << i - 1;
    };
    at(0x0001, {0x01, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 0x01, 0, 0, 0, 0, 0, 0, 0});
    at(0x0140, {0x89, 0x01});  // a 2-byte length prefix (137)
    at(0x08FE, {0x00, 0x40, 0x16, 0xf9, 0x5d, 0x68, 0xdc, 0x48, 0x00, 0x00, 0xc0, 0x3f});
    at(0x136F, {0x0b, 0, 0, 0, 0x07, 0, 0, 0});
    at(0x17DA, {0x0e, 0, 0, 0, 0x00, 0x01, 0, 0, 0, 0x04, 0, 0, 0, 0x04, 0x1c});
    at(0x180E, {0x0d, 0x03});
    at(0x19A2, {0xeb, 0xff, 0xff, 0xff});
}

TEST(ReferenceFile, ReaderSeesEveryRecord) {
    const auto result = ReadBytes(ReferenceFile());
    ASSERT_TRUE(result.ok()) << result.error.Describe();
    const Document& doc = *result.document;
    ASSERT_EQ(doc.libraries.size(), 1u);
    EXPECT_EQ(doc.libraries[0].first, 2);
    EXPECT_EQ(*doc.LibraryName(2), kScriptLibrary);

    const Object* root = doc.Root();
    ASSERT_NE(root, nullptr);
    const ClassLayout* layout = doc.Layout(*root);
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->name, "Yarnwick.NarrativeData");
    EXPECT_EQ(layout->library_id, 2);
    ASSERT_EQ(layout->member_names.size(), 13u);
    EXPECT_EQ(layout->member_types[2], Prim(PrimitiveType::DateTime));
    EXPECT_EQ(layout->member_types[5].class_name, MapName("Int32"));

    EXPECT_EQ(doc.Text(*doc.Deref(*doc.Member(*root, "filename"))), "slot1");
    const Primitive saved = doc.Member(*root, "last_save")->primitive;
    EXPECT_EQ(saved.Ticks(), 638500000000000000);
    EXPECT_EQ(saved.Kind(), 1);
    EXPECT_EQ(doc.Member(*root, "time")->primitive.AsSingle(), 1.5f);

    // Forward references: the list and its items array come after the root, the entry after the array.
    const Object* list = doc.Deref(*doc.Member(*root, "dialogue_history"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(doc.Member(*list, "_size")->primitive.AsInt32(), 1);
    const Object* items = doc.Deref(*doc.Member(*list, "_items"));
    ASSERT_NE(items, nullptr);
    ASSERT_EQ(items->kind, Object::Kind::Array);
    EXPECT_EQ(doc.Array(*items)->element_type.class_name, "Yarnwick.DialogueMessageData");
    const auto slots = doc.ValuesOf(*items);
    ASSERT_EQ(slots.size(), 4u);
    for (std::size_t i = 1; i < 4; ++i)
        EXPECT_EQ(slots[i].kind, Value::Kind::Null);  // the null run
    const Object* entry = doc.Deref(slots[0]);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(doc.Text(*doc.Deref(*doc.Member(*entry, "text"))), "Hi");

    // ClassWithId reuse: map 11 has the layout of map 7.
    const Object* map11 = doc.Find(11);
    ASSERT_NE(map11, nullptr);
    EXPECT_EQ(doc.Layout(*map11), doc.Layout(*doc.Find(7)));
    EXPECT_EQ(doc.Deref(*doc.Member(*map11, "Comparer")), doc.Find(15));

    // The struct inside the pairs array has a negative id.
    const Object* pairs = doc.Deref(*doc.Member(*doc.Find(6), "KeyValuePairs"));
    ASSERT_NE(pairs, nullptr);
    const Object* pair = doc.Deref(doc.ValuesOf(*pairs)[0]);
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair->id, -21);
    EXPECT_EQ(doc.Text(*doc.Deref(*doc.Member(*pair, "key"))), "t1");
    EXPECT_EQ(doc.Member(*pair, "value")->primitive.AsInt32(), 2);
    EXPECT_EQ(doc.Find(-23)->kind, Object::Kind::Class);
}

}  // namespace
}  // namespace nrbf::test
