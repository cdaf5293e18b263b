#pragma once
// Numbers as the peer platform prints them by default: the shortest text that reads back to the
// same value, invariant (a point as decimal separator), switching to "E+XX" notation from
// 1E+07 (single) or 1E+15 (double) upwards and from 1E-05 downwards. Log texts and debug dumps use this.

#include <string>

namespace BrasskeepServer {

std::string SingleToString(float value);
std::string DoubleToString(double value);
inline std::string BoolToString(bool value) {
    return value ? "True" : "False";
}

}  // namespace BrasskeepServer
