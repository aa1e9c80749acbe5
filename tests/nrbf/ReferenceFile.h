/*
 * Builds type-name strings and class layouts, then streams records into one Writer in file order
 * and returns its bytes. Object ids are chosen by hand: a class or array often stores a reference
 * to an id whose record follows later, so the numbers in MemberReference calls and in the record
 * calls must be changed together. After a class record come its member values in layout order,
 * with nested strings and structs written in place. Since the tests check fixed offsets and the
 * total size, moving a call or altering a name's length shifts what they compare.
 */
#pragma once
// The 7,434-byte save file of the reference formatter that the save-file anatomy notes walk through
// byte by byte, rebuilt record by record with the Writer: one history entry, one entry in the
// string→int map and in the string→string map, the other maps empty.
#include <string>

#include "tests/nrbf/TestStreams.h"

namespace nrbf::test {

inline const std::string kScriptLibrary =
    "Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
// Has to stay above kComparerName, whose initializer calls SystemType and so reads this string at
// start-up.
inline const std::string kCoreLibrary =
    "mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089";

inline std::string SystemType(const std::string& name) {
    return "[System." + name + ", " + kCoreLibrary + "]";
}
// The key type is fixed to String, so MapName("Int32") names a dictionary with the bracketed
// arguments System.String and System.Int32, each qualified with its assembly.
inline std::string MapName(const std::string& value) {
    return "System.Collections.Generic.Dictionary`2[" + SystemType("String") + "," + SystemType(value) + "]";
}
inline std::string PairName(const std::string& value) {
    return "System.Collections.Generic.KeyValuePair`2[" + SystemType("String") + "," + SystemType(value) +
           "]";
}
inline const std::string kComparerName =
    "System.Collections.Generic.GenericEqualityComparer`1[" + SystemType("String") + "]";
inline const std::string kListName =
    "System.Collections.Generic.List`1[[Yarnwick.DialogueMessageData, " + kScriptLibrary + "]]";

inline MemberType SystemClass(const std::string& name) {
    return {BinaryType::SystemClass, PrimitiveType::None, name, 0};
}

inline Bytes ReferenceFile() {
    Writer w;
    w.Header(1);
    w.Library(2, kScriptLibrary);

    ClassLayout root{
        "Yarnwick.NarrativeData",
        2,
        {"filename", "version", "last_save", "time", "dialogue_history", "trigger_counts", "trigger_interval",
         "quests_status", "quests_progress", "custom_values_int", "custom_values_float", "custom_values_str",
         "actor_values"},
        {Str(), Str(), Prim(PrimitiveType::DateTime), Prim(PrimitiveType::Single), SystemClass(kListName),
         SystemClass(MapName("Int32")), SystemClass(MapName("Single")), SystemClass(MapName("Int32")),
         SystemClass(MapName("Int32")), SystemClass(MapName("Int32")), SystemClass(MapName("Single")),
         SystemClass(MapName("String")), SystemClass(MapName("Int32"))}};
    w.ClassWithMembersAndTypes(1, root);
    w.String(3, "slot1");
    w.String(4, "1.0");
    w.RawPrimitive(Primitive::DateTime(638500000000000000, 1));
    w.Single(1.5f);
    // Ids 5 to 13 fill the nine members from dialogue_history to actor_values: 5 is the list, 6
    // trigger_counts, 11 custom_values_float, 12 custom_values_str. Their records follow below in
    // the same order.
    for (ObjectId id = 5; id <= 13; ++id)
        w.MemberReference(id);

    ClassLayout list{kListName,
                     kSystemLibrary,
                     {"_items", "_size", "_version"},
                     {{BinaryType::Class, PrimitiveType::None, "Yarnwick.DialogueMessageData[]", 2},
                      Prim(PrimitiveType::Int32),
                      Prim(PrimitiveType::Int32)}};
    w.ClassWithMembersAndTypes(5, list);
    w.MemberReference(14);
    w.Int32(1);
    w.Int32(1);

    auto map = [](const std::string& value, bool filled) {
        ClassLayout layout{
            MapName(value),
            kSystemLibrary,
            {"Version", "Comparer", "HashSize"},
            {Prim(PrimitiveType::Int32), SystemClass(kComparerName), Prim(PrimitiveType::Int32)}};
        // An empty map has no KeyValuePairs member at all rather than a null one, so the flag must
        // agree with the values written after the record: four for a filled map, three otherwise.
        if (filled) {
            layout.member_names.push_back("KeyValuePairs");
            layout.member_types.push_back(SystemClass(PairName(value) + "[]"));
        }
        return layout;
    };
    auto empty_map = [&w](ObjectId id, const ClassLayout& layout) {
        w.ClassWithMembersAndTypes(id, layout);
        w.Int32(0);
        w.MemberReference(15);
        w.Int32(0);
    };
    w.ClassWithMembersAndTypes(6, map("Int32", true));
    w.Int32(1);
    w.MemberReference(15);
    w.Int32(3);
    w.MemberReference(16);
    empty_map(7, map("Single", false));
    empty_map(8, map("Int32", false));
    empty_map(9, map("Int32", false));
    empty_map(10, map("Int32", false));
    // Map 11 has the Single layout already given by map 7, so its record names that id and only
    // the values follow. Maps 9, 10 and 13 repeat the layout of 8 in full, as the outline's type
    // bytes demand.
    w.ClassWithId(11, 7);
    w.Int32(0);
    w.MemberReference(15);
    w.Int32(0);
    w.ClassWithMembersAndTypes(12, map("String", true));
    w.Int32(1);
    w.MemberReference(15);
    w.Int32(3);
    w.MemberReference(18);
    empty_map(13, map("Int32", false));

    w.BinaryArray(14, 4, {BinaryType::Class, PrimitiveType::None, "Yarnwick.DialogueMessageData", 2});
    w.MemberReference(20);
    // Slots 1 to 3 of the four-slot array; the list's _size of 1 counts just the entry in slot 0.
    w.Nulls(3);

    // Shared by all eight maps through reference 15; with no members, no values follow the record.
    w.ClassWithMembersAndTypes(15, ClassLayout{kComparerName, kSystemLibrary, {}, {}});

    w.BinaryArray(16, 1, SystemClass(PairName("Int32")));
    w.ClassWithMembersAndTypes(
        -21, ClassLayout{
                 PairName("Int32"), kSystemLibrary, {"key", "value"}, {Str(), Prim(PrimitiveType::Int32)}});
    w.String(22, "t1");
    w.Int32(2);

    w.BinaryArray(18, 1, SystemClass(PairName("String")));
    w.ClassWithMembersAndTypes(
        -23, ClassLayout{PairName("String"), kSystemLibrary, {"key", "value"}, {Str(), Str()}});
    w.String(24, "k");
    w.String(25, "v");

    w.ClassWithMembersAndTypes(
        20,
        ClassLayout{
            "Yarnwick.DialogueMessageData", 2, {"actor_id", "actor_title", "text"}, {Str(), Str(), Str()}});
    w.String(26, "hero");
    w.String(27, "Hero");
    w.String(28, "Hi");
    w.MessageEnd();
    return w.bytes();
}

}  // namespace nrbf::test
