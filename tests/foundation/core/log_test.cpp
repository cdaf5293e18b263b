/*
 * Checks the text and level that the Log functions deliver, by creating a CaptureLog and reading
 * back the lines it collected. Every test that logs creates its capture first, so index 0 is the
 * first line of that test. The last test logs nothing and only measures the returned time prefix.
 */
#include "foundation/core/log.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/support/capture_log.h"

namespace BrasskeepServer {
namespace {

using BrasskeepTest::CaptureLog;

TEST(Log, ErrorWithoutExceptionWritesMessageAlone) {
    CaptureLog log;
    Log::Error("plain", nullptr);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].text, "plain");
    EXPECT_EQ(log.Lines()[0].level, LogLevel::Error);
}

TEST(Log, ErrorOfExceptionStartsWithServerPrefix) {
    CaptureLog log;
    Log::Error(std::runtime_error("boom"));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].text, "\nBrasskeepServer: ERROR: std::runtime_error: boom");
}

// The exception's text comes twice: after the message and "::", then again on a second line behind
// its type.
TEST(Log, ErrorWithMessageAndExceptionJoinsBoth) {
    CaptureLog log;
    const std::logic_error e("bad");
    Log::Error("while loading", &e);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].text, "while loading:: bad\nstd::logic_error: bad");
}

TEST(Log, DebugGoesToInformationLevel) {
    CaptureLog log;
    Log::Debug("hello");
    Log::Warning("careful");
    ASSERT_EQ(log.Lines().size(), 2u);
    EXPECT_EQ(log.Lines()[0].level, LogLevel::Info);
    EXPECT_EQ(log.Lines()[1].level, LogLevel::Warning);
}

// Indexes 20 to 22, between the dot and ": ", hold the milliseconds.
TEST(Log, TimePrefixHasMillisecondsAndColon) {
    const std::string prefix = Log::GetCurrentTimeStrPrefix();
    ASSERT_EQ(prefix.size(), 25u);
    EXPECT_EQ(prefix.substr(23), ": ");
    EXPECT_EQ(prefix[19], '.');
}

}  // namespace
}  // namespace BrasskeepServer
