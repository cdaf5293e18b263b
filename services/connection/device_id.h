#pragma once
// The id this install logs in with: made once, at random, and kept in the settings store, so
// every start of the same install is the same player and no two installs share one. An id that
// is missing or was damaged is replaced by a fresh one.

#include <string>
#include <string_view>

#include "foundation/client/settings_keys.h"

namespace Platform {
class SettingsStore;
}

namespace BrasskeepServer {

class DeviceId {
  public:
    DeviceId() = delete;

    static constexpr std::string_view SETTINGS_KEY = SettingsKeys::InstallDeviceId.key;

    static std::string OfThisInstall(Platform::SettingsStore& settings);
};

}  // namespace BrasskeepServer
