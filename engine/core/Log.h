#pragma once
// The engine's log: informational lines and warnings, delivered to sinks.
// With no sink attached the lines go to standard error, so nothing is lost by default.
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning };

struct LogLine {
    LogLevel level;
    std::string text;
};

class Log {
public:
    using Sink = std::function<void(LogLevel, std::string_view)>;

    static void Info(std::string_view text) { Write(LogLevel::Info, text); }
    static void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    static void Write(LogLevel level, std::string_view text);

    /// Adds a sink; returns an id for RemoveSink. While any sink is attached, standard error gets nothing.
    static int AddSink(Sink sink);
    static void RemoveSink(int id);
    /// Where lines go when no sink is attached (standard error by default; nullptr drops them).
    static void SetFallback(std::FILE* stream);
};

/// Collects every log line written while it is alive (tests read it).
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogLine>& lines() const { return lines_; }
    /// True when some line's text contains `fragment`.
    bool Contains(std::string_view fragment) const;
    /// Number of lines whose text equals `text` exactly.
    int Count(std::string_view text) const;
    void Clear() { lines_.clear(); }

private:
    std::vector<LogLine> lines_;
    int id_;
};

}  // namespace engine
