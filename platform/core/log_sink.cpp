/*
 * Sends each log line to one process-wide sink while holding one mutex, which also covers
 * replacing the sink. The mutex is not recursive, so a sink must not log through LogOutput itself.
 */
#include "platform/core/log_sink.h"

#include <cstdio>
#include <mutex>

namespace Platform {

namespace {

class StdioSink final : public LogSink {
  public:
    void Write(LogLevel level, std::string_view text) override {
        std::FILE* out = level == LogLevel::Info ? stdout : stderr;
        std::fwrite(text.data(), 1, text.size(), out);
        std::fputc('\n', out);
        std::fflush(out);
    }
};

struct SinkHolder {
    std::mutex mutex;
    std::unique_ptr<LogSink> sink = std::make_unique<StdioSink>();
};

// Built on first use, so other static initialisers can already log.
SinkHolder& Holder() {
    static SinkHolder holder;
    return holder;
}

}  // namespace

void LogOutput::Write(LogLevel level, std::string_view text) {
    SinkHolder& holder = Holder();
    std::lock_guard lock(holder.mutex);
    holder.sink->Write(level, text);
}

std::unique_ptr<LogSink> LogOutput::SetSink(std::unique_ptr<LogSink> sink) {
    SinkHolder& holder = Holder();
    std::lock_guard lock(holder.mutex);
    // Write calls the sink unchecked, so the holder must never be left with null.
    if (!sink) {
        sink = std::make_unique<StdioSink>();
    }
    std::swap(holder.sink, sink);
    return sink;
}

}  // namespace Platform
