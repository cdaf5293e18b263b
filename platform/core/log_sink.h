#pragma once
// The platform's log output: one process-wide sink with information, warning and error levels.
// Tests replace the sink to capture what was written.

#include <memory>
#include <string_view>

namespace Platform {

enum class LogLevel { Info, Warning, Error };

class LogSink {
  public:
    virtual ~LogSink() = default;
    // Called under the output's lock, so a sink need not be thread-safe itself.
    virtual void Write(LogLevel level, std::string_view text) = 0;
};

class LogOutput {
  public:
    static void Write(LogLevel level, std::string_view text);
    // Installs a sink and returns the one it replaces; nullptr restores the default sink
    // (information to stdout, warnings and errors to stderr).
    static std::unique_ptr<LogSink> SetSink(std::unique_ptr<LogSink> sink);
};

}  // namespace Platform
