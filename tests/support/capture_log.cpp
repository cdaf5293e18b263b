/*
 * Swaps a sink that appends to a vector into the process-wide log output and swaps the earlier one
 * back on destruction; the queries then scan the collected lines.
 */
#include "tests/support/capture_log.h"

namespace BrasskeepTest {

namespace {

class VectorSink final : public Platform::LogSink {
  public:
    explicit VectorSink(std::vector<LogLine>& lines) : lines_(lines) {}
    void Write(Platform::LogLevel level, std::string_view text) override {
        lines_.push_back({level, std::string(text)});
    }

  private:
    // Borrowed from the CaptureLog, so the vector must outlive this sink.
    std::vector<LogLine>& lines_;
};

}  // namespace

CaptureLog::CaptureLog() : lines_(std::make_unique<std::vector<LogLine>>()) {
    previous_ = Platform::LogOutput::SetSink(std::make_unique<VectorSink>(*lines_));
}

CaptureLog::~CaptureLog() {
    // The destructor body runs before the members are destroyed, so the sink is replaced while its
    // vector still exists.
    Platform::LogOutput::SetSink(std::move(previous_));
}

std::vector<std::string> CaptureLog::Errors() const {
    std::vector<std::string> errors;
    for (const LogLine& line : *lines_) {
        if (line.level == Platform::LogLevel::Error) {
            errors.push_back(line.text);
        }
    }
    return errors;
}

bool CaptureLog::Contains(std::string_view fragment) const {
    for (const LogLine& line : *lines_) {
        if (line.text.find(fragment) != std::string::npos) {
            return true;
        }
    }
    return false;
}

}  // namespace BrasskeepTest
