#pragma once
// Input that is not in the form it must have: a damaged binary file or a malformed date text.
// One type for both, so a caller that reads either catches one thing.

#include <stdexcept>

namespace BrasskeepServer {

class FormatException : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace BrasskeepServer
