/*
 * Records opened addresses in one process-wide list, with one mutex guarding each access.
 */
#include "platform/device/url_opener.h"

#include <mutex>

namespace Platform {

namespace {

struct Record {
    std::mutex lock;
    std::vector<std::string> opened;
};

Record& Shared() {
    static Record record;
    return record;
}

}  // namespace

void UrlOpener::Open(const std::string& url) {
    const std::lock_guard guard(Shared().lock);
    Shared().opened.push_back(url);
}

std::vector<std::string> UrlOpener::Opened() {
    const std::lock_guard guard(Shared().lock);
    // The copy is finished before the guard unlocks, so later calls do not change the caller's
    // list.
    return Shared().opened;
}

void UrlOpener::Clear() {
    const std::lock_guard guard(Shared().lock);
    Shared().opened.clear();
}

}  // namespace Platform
