/*
 * Reads and writes the settings store through key descriptors, so the key text, the default and
 * the save policy come from the descriptor and not from the caller. Fixed keys are used as they
 * are; families first build their key from a name with KeyFor.
 */
#include "foundation/client/settings_keys.h"

#include <array>

#include "platform/settings/settings_store.h"

namespace SettingsKeys {

// For HelpSeen, the name "shop" gives "shop_help_seen".
std::string IntKeyFamily::KeyFor(std::string_view name) const {
    std::string key(prefix);
    key += name;
    key += suffix;
    return key;
}

std::span<const std::string_view> AllFixedKeys() {
    // Static storage keeps the returned span valid after the call. The list is maintained by hand,
    // so a new fixed key must be added here too; family keys are absent because they depend on a
    // run-time name.
    static constexpr std::array keys{
        GraphicsQualityLevel.key,  ShowFps.key,
        GameCameraIndex.key,       ControlsScheme.key,
        EnableSound.key,           EnableMusic.key,
        SelectedLanguage.key,      AutoLanguage.key,
        UserAcceptedEula.key,      Blood.key,
        InstallDeviceId.key,       RateAppTrackingVersion.key,
        RateAppFirstLaunch.key,    RateAppCurrentLaunch.key,
        RateAppUseCount.key,       RateAppIsVersionRated.key,
        RateAppIsUserDeclined.key, RateAppReminderDate.key,
    };
    return keys;
}

int Read(const Platform::SettingsStore& store, const IntKey& key) {
    return store.GetInt(std::string(key.key), key.defaultValue);
}

void Write(Platform::SettingsStore& store, const IntKey& key, int value) {
    store.SetInt(std::string(key.key), value);
    if (key.saveAtOnce) {
        store.Save();
    }
}

bool IsOn(const Platform::SettingsStore& store, const IntKey& key) {
    // Any other number counts as off, even 2 or -1. With nothing stored the key's default decides,
    // so EnableSound starts on.
    return Read(store, key) == 1;
}

std::string Read(const Platform::SettingsStore& store, const StringKey& key) {
    return store.GetString(std::string(key.key), std::string(key.defaultValue));
}

std::string Read(const Platform::SettingsStore& store, const StringKey& key,
                 const std::string& defaultValue) {
    return store.GetString(std::string(key.key), defaultValue);
}

void Write(Platform::SettingsStore& store, const StringKey& key, const std::string& value) {
    store.SetString(std::string(key.key), value);
    if (key.saveAtOnce) {
        store.Save();
    }
}

int Read(const Platform::SettingsStore& store, const IntKeyFamily& family, std::string_view name) {
    return store.GetInt(family.KeyFor(name), family.defaultValue);
}

void Write(Platform::SettingsStore& store, const IntKeyFamily& family, std::string_view name, int value) {
    store.SetInt(family.KeyFor(name), value);
    if (family.saveAtOnce) {
        store.Save();
    }
}

}  // namespace SettingsKeys
