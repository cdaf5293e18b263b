/*
 * Holds the collected lines and the displaced sink together, so that a test's scope decides how
 * long logging is diverted; nested captures must end in reverse order.
 */
#pragma once
// Captures everything logged while it lives, then puts the previous sink back.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/log_sink.h"

namespace BrasskeepTest {

struct LogLine {
    Platform::LogLevel level;
    std::string text;
};

class CaptureLog {
  public:
    CaptureLog();
    ~CaptureLog();
    // A copy would put the previous sink back a second time.
    CaptureLog(const CaptureLog&) = delete;
    CaptureLog& operator=(const CaptureLog&) = delete;

    const std::vector<LogLine>& Lines() const { return *lines_; }
    std::vector<std::string> Errors() const;
    bool Contains(std::string_view fragment) const;
    void Clear() { lines_->clear(); }

  private:
    std::unique_ptr<std::vector<LogLine>> lines_;
    std::unique_ptr<Platform::LogSink> previous_;
};

}  // namespace BrasskeepTest
