// Where a JSON pointer lands in a file's text, for the line and column of a finding.
#include "apps/check/JsonPosition.h"

#include <string>

#include <gtest/gtest.h>

namespace {

TEST(JsonPosition, APointerLandsOnTheKeyOrElementItNames) {
    const std::string text =
        "{\n"
        "  \"objects\": [\n"
        "    {\"name\": \"A\"},\n"
        "    {\"name\": \"B, \\\"quoted\\\" ]}\", \"a/b\": 1, \"t~x\": [10, [20, 30]]}\n"
        "  ],\n"
        "  \"caf\\u00e9\": true\n"
        "}\n";
    const struct {
        const char* pointer;
        int line, column;
    } cases[] = {
        {"", 1, 1},
        {"/", 1, 1},
        {"/objects", 2, 3},
        {"/objects/0", 3, 5},
        {"/objects/1/name", 4, 6},
        {"/objects/1/a~1b", 4, 34},      // '/' in a key, past a string holding brackets and quotes
        {"/objects/1/t~0x/1/1", 4, 61},  // '~' in a key, then into nested arrays
        {"/café", 6, 3},                 // a key written with an escape
        {"/objects/1/missing", 4, 5},    // a member that is not there: its object
        {"/objects/7", 2, 3},            // an element that is not there: its array
        {"/objects/01", 2, 3},           // not an index
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pointer);
        const check::TextPosition p = check::PointerPosition(text, c.pointer);
        EXPECT_EQ(p.line, c.line);
        EXPECT_EQ(p.column, c.column);
    }
}

TEST(JsonPosition, TextThatIsNotThereHasNoPosition) {
    EXPECT_EQ(check::PointerPosition("", "/a").line, 0);
    EXPECT_EQ(check::PointerPosition("  \n ", "/a").line, 0);
    // Cut short inside a string: the walk stops at the last value it could read.
    EXPECT_EQ(check::PointerPosition("{\"a\": [\"b", "/a/0/c").line, 1);
}

}  // namespace
