#pragma once
// The system's handler of addresses. This platform opens nothing: it keeps each address it was
// handed, in order, as one argument (no shell sees it), for the host or a test to read.

#include <string>
#include <vector>

namespace Platform {

class UrlOpener {
  public:
    static void Open(const std::string& url);
    static std::vector<std::string> Opened();
    static void Clear();
};

}  // namespace Platform
