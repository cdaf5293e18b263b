#pragma once
// The store a build is published in; also the store a table row is for (Undefined: every store).

#include <cstdint>
#include <string_view>

namespace BrasskeepServer {

enum class Store : std::int32_t {
    Undefined = 0,
    GooglePlay = 1,
    AppStore = 2,
    Amazon = 3,
    SamsungApps = 4,
    PC = 5
};

constexpr std::string_view EnumName(Store store) {
    switch (store) {
        case Store::Undefined:
            return "Undefined";
        case Store::GooglePlay:
            return "GooglePlay";
        case Store::AppStore:
            return "AppStore";
        case Store::Amazon:
            return "Amazon";
        case Store::SamsungApps:
            return "SamsungApps";
        case Store::PC:
            return "PC";
    }
    return {};
}

}  // namespace BrasskeepServer
