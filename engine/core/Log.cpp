#include "engine/core/Log.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace engine {
namespace {
struct SinkEntry {
    int id;
    // Shared, so that a line being delivered keeps a sink alive that removes itself meanwhile.
    std::shared_ptr<Log::Sink> sink;
};
struct LogState {
    std::vector<SinkEntry> sinks;
    int next_id = 1;
    std::FILE* fallback = stderr;
};
LogState& State() {
    static LogState state;
    return state;
}
}  // namespace

void Log::Write(LogLevel level, std::string_view text) {
    LogState& s = State();
    if (s.sinks.empty()) {
        if (s.fallback) {
            std::fprintf(s.fallback, "%s%.*s\n", level == LogLevel::Warning ? "warning: " : "",
                         static_cast<int>(text.size()), text.data());
        }
        return;
    }
    // A sink may add or remove sinks, itself included; deliver to the ones present when the line was
    // written that are still attached when their turn comes.
    const std::vector<SinkEntry> sinks = s.sinks;
    for (const SinkEntry& e : sinks) {
        const bool attached =
            std::any_of(s.sinks.begin(), s.sinks.end(), [&](const SinkEntry& x) { return x.id == e.id; });
        if (attached) (*e.sink)(level, text);
    }
}

int Log::AddSink(Sink sink) {
    LogState& s = State();
    s.sinks.push_back({s.next_id, std::make_shared<Sink>(std::move(sink))});
    return s.next_id++;
}

void Log::RemoveSink(int id) {
    auto& sinks = State().sinks;
    std::erase_if(sinks, [id](const SinkEntry& e) { return e.id == id; });
}

void Log::SetFallback(std::FILE* stream) {
    State().fallback = stream;
}

LogCapture::LogCapture()
    : id_(Log::AddSink([this](LogLevel level, std::string_view text) {
          lines_.push_back({level, std::string(text)});
      })) {}

LogCapture::~LogCapture() {
    Log::RemoveSink(id_);
}

bool LogCapture::Contains(std::string_view fragment) const {
    return std::any_of(lines_.begin(), lines_.end(),
                       [&](const LogLine& l) { return l.text.find(fragment) != std::string::npos; });
}

int LogCapture::Count(std::string_view text) const {
    return static_cast<int>(
        std::count_if(lines_.begin(), lines_.end(), [&](const LogLine& l) { return l.text == text; }));
}

}  // namespace engine
