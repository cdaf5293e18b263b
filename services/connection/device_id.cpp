/*
 * Returns the stored id when it is well formed, and otherwise makes one and writes it back before
 * returning it.
 */
#include "services/connection/device_id.h"

#include "foundation/client/settings_keys.h"
#include "foundation/core/log.h"
#include "platform/device/install_id.h"
#include "platform/settings/settings_store.h"

namespace BrasskeepServer {

std::string DeviceId::OfThisInstall(Platform::SettingsStore& settings) {
    const std::string key(SETTINGS_KEY);
    std::string id = SettingsKeys::Read(settings, SettingsKeys::InstallDeviceId);
    if (Platform::InstallId::IsWellFormed(id)) {
        return id;
    }
    // A first start, with no key, passes silently; a key holding an empty value still counts as
    // damage.
    if (!id.empty() || settings.HasKey(key)) {
        Log::Warning("DeviceId: the stored device id is damaged; a new one replaces it");
    }
    id = Platform::InstallId::Make();
    SettingsKeys::Write(settings, SettingsKeys::InstallDeviceId, id);
    return id;
}

}  // namespace BrasskeepServer
