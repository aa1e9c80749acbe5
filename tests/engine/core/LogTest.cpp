/*
 * Checks where Log sends a line: to the sinks and captures alive at that moment, or to the
 * fallback stream when there are none. Both are reached through static calls and so are shared
 * between tests, which is why each test removes its sinks, lets its captures go out of scope and
 * ends with stderr as the fallback.
 */
#include "engine/core/Log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace engine {
namespace {

using ::testing::ElementsAre;

std::vector<std::string> Texts(const LogCapture& capture) {
    std::vector<std::string> out;
    for (const LogLine& l : capture.lines())
        out.push_back(l.text);
    return out;
}

TEST(LogTest, CaptureCollectsLinesWithTheirLevel) {
    LogCapture capture;
    Log::Info("Checkpoint saved");
    Log::Warning("no profile found");
    ASSERT_EQ(capture.lines().size(), 2u);
    EXPECT_EQ(capture.lines()[0].level, LogLevel::Info);
    EXPECT_EQ(capture.lines()[1].level, LogLevel::Warning);
    EXPECT_TRUE(capture.Contains("profile"));
    EXPECT_FALSE(capture.Contains("Profile"));
    EXPECT_EQ(capture.Count("Checkpoint saved"), 1);
    EXPECT_EQ(capture.Count("Checkpoint"), 0) << "Count matches whole lines";
    capture.Clear();
    EXPECT_TRUE(capture.lines().empty());
}

TEST(LogTest, EveryCaptureAliveSeesTheLine) {
    LogCapture outer;
    {
        LogCapture inner;
        Log::Info("both");
        EXPECT_THAT(Texts(inner), ElementsAre("both"));
    }
    Log::Info("outer only");
    EXPECT_THAT(Texts(outer), ElementsAre("both", "outer only"));
}

TEST(LogTest, WithoutSinksLinesGoToTheFallbackStream) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    Log::SetFallback(file);
    Log::Info("plain");
    Log::Warning("careful");
    {
        LogCapture capture;
        Log::Info("captured, not written");
    }
    // With no sink and a null fallback the next line goes nowhere. This also detaches the file
    // before it is closed below.
    Log::SetFallback(nullptr);
    Log::Info("dropped");
    Log::SetFallback(stderr);

    std::rewind(file);
    std::string text(256, '\0');
    // Shrinks the 256-byte buffer to what was read. An Info line is written bare and a Warning
    // gets a prefix, 23 characters in all.
    text.resize(std::fread(text.data(), 1, text.size(), file));
    std::fclose(file);
    EXPECT_EQ(text, "plain\nwarning: careful\n");
}

TEST(LogTest, SinkMayRemoveItselfOrAddAnotherWhileALineIsDelivered) {
    LogCapture capture;
    auto seen = std::make_shared<std::vector<std::string>>();
    int self = 0;
    int added = 0;
    // The id is known only after AddSink returns, so the lambda takes self by reference and reads
    // it when a line arrives. On "first" this sink removes itself and adds another; the new one
    // misses that line and gets "second".
    self = Log::AddSink([seen, &self, &added](LogLevel, std::string_view text) {
        Log::RemoveSink(self);
        added = Log::AddSink(
            [seen](LogLevel, std::string_view t) { seen->push_back("added " + std::string(t)); });
        seen->push_back("once " + std::string(text));  // still usable after removing itself
    });
    Log::Info("first");
    Log::Info("second");
    Log::RemoveSink(added);
    EXPECT_THAT(*seen, ElementsAre("once first", "added second"));
    EXPECT_THAT(Texts(capture), ElementsAre("first", "second"));
}

}  // namespace
}  // namespace engine
