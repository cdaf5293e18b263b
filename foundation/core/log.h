#pragma once
// The logger every part of the system writes through; it keeps no state and writes to the
// platform's log sink.

#include <exception>
#include <string>
#include <string_view>
#include <typeinfo>

#include "platform/core/log_sink.h"
#include "platform/core/type_name.h"

namespace BrasskeepServer {

using Platform::LogLevel;

class Log {
  public:
    static void Debug(std::string_view message);
    static void Warning(std::string_view message);
    static void Error(std::string_view message);
    static void Error(const std::exception& e);
    // With no exception this is Error(message).
    static void Error(std::string_view message, const std::exception* e);

    // Full type name, ": " and the message; no stack frames are kept on this platform.
    static std::string ToString(const std::exception& e);
    // Local time as "yyyy-MM-dd HH:mm:ss.fff: ".
    static std::string GetCurrentTimeStrPrefix();
};

// Demangled name of a type, e.g. "BrasskeepServer::GameData::MissionData".
using Platform::TypeName;

}  // namespace BrasskeepServer
