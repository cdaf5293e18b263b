/*
 * Turns messages and exceptions into text and hands them, with a level, to the platform's log
 * output. The Debug, Warning and Error methods reach it through the Write helper, and the
 * exception overloads describe the exception with ToString first. GetCurrentTimeStrPrefix stands
 * apart: it only returns a time prefix, which the writing methods do not add.
 */
#include "foundation/core/log.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>

namespace BrasskeepServer {

namespace {
void Write(LogLevel level, std::string_view text) {
    Platform::LogOutput::Write(level, text);
}
}  // namespace

void Log::Debug(std::string_view message) {
    // Debug messages go out at Info level.
    Write(LogLevel::Info, message);
}

void Log::Warning(std::string_view message) {
    Write(LogLevel::Warning, message);
}

void Log::Error(std::string_view message) {
    Write(LogLevel::Error, message);
}

void Log::Error(const std::exception& e) {
    Write(LogLevel::Error, "\nBrasskeepServer: ERROR: " + ToString(e));
}

void Log::Error(std::string_view message, const std::exception* e) {
    if (e == nullptr) {
        Error(message);
        return;
    }
    std::string text(message);
    text += ":: ";
    text += e->what();
    text += "\n";
    text += ToString(*e);
    Write(LogLevel::Error, text);
}

std::string Log::ToString(const std::exception& e) {
    // typeid on a reference to a polymorphic type gives the dynamic type, so a FormatException
    // caught as std::exception is still named as such.
    return TypeName(typeid(e)) + ": " + e.what();
}

std::string Log::GetCurrentTimeStrPrefix() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    // Taken from the same reading as the seconds, so the two parts cannot straddle a tick.
    const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d.%03d: ", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(millis));
    return buffer;
}

}  // namespace BrasskeepServer
