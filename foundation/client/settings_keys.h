#pragma once
// Every key the client keeps in the engine's settings store, with its kind and its default, in one
// table; the client reads and writes them only through it, so no two pieces can use one key for
// different things. A switch is on only when its stored integer is exactly 1. Keys whose value
// matters at once after a crash are saved as soon as they are written.
//
// Keys made at run time are families: a fixed part before and/or after a name ("<frame>_help_seen").

#include <span>
#include <string>
#include <string_view>

namespace Platform {
class SettingsStore;
}

namespace SettingsKeys {

struct IntKey {
    std::string_view key;
    int defaultValue;
    bool saveAtOnce;
};

struct StringKey {
    std::string_view key;
    std::string_view defaultValue;  // "selected_language"'s real default is the device's language
    bool saveAtOnce;
};

struct IntKeyFamily {
    std::string_view prefix;
    std::string_view suffix;
    int defaultValue;
    bool saveAtOnce;
    std::string KeyFor(std::string_view name) const;
};

inline constexpr IntKey GraphicsQualityLevel{"gr_quality_level", -1, false};
inline constexpr IntKey ShowFps{"show_fps", 0, false};
inline constexpr IntKey GameCameraIndex{"game_camera_index", 0, false};
inline constexpr IntKey ControlsScheme{"controls_scheme", 0, false};
inline constexpr IntKey EnableSound{"enable_sound", 1, true};
inline constexpr IntKey EnableMusic{"enable_music", 1, true};
inline constexpr StringKey SelectedLanguage{"selected_language", "", false};
inline constexpr IntKey AutoLanguage{"auto_language", 0, false};
inline constexpr IntKey UserAcceptedEula{"user_accepted_eula", 0, false};
inline constexpr StringKey Blood{"blood", "", true};
// This install's random id, the login and device id of the connection flow.
inline constexpr StringKey InstallDeviceId{"device_id", "", false};
// The refusal state of one runtime permission, keyed by the permission's member name.
inline constexpr IntKeyFamily PermissionRefusal{"", "", 0, false};
inline constexpr IntKeyFamily HelpSeen{"", "_help_seen", 0, true};
inline constexpr IntKeyFamily TutorialComplete{"", "_tutorial", 0, true};

// Declared for the rate-the-app hook, which reads none of them.
inline constexpr IntKey RateAppTrackingVersion{"RateApp_tracking_version", 0, false};
inline constexpr IntKey RateAppFirstLaunch{"RateApp_first_launch", 0, false};
inline constexpr IntKey RateAppCurrentLaunch{"RateApp_curr_launch", 0, false};
inline constexpr IntKey RateAppUseCount{"RateApp_use_count", 0, false};
inline constexpr IntKey RateAppIsVersionRated{"RateApp_is_version_rated", 0, false};
inline constexpr IntKey RateAppIsUserDeclined{"RateApp_is_user_declined", 0, false};
inline constexpr IntKey RateAppReminderDate{"RateApp_reminder_date", 0, false};

// Every fixed key above, in table order.
std::span<const std::string_view> AllFixedKeys();

int Read(const Platform::SettingsStore& store, const IntKey& key);
void Write(Platform::SettingsStore& store, const IntKey& key, int value);
// Stored exactly 1.
bool IsOn(const Platform::SettingsStore& store, const IntKey& key);
std::string Read(const Platform::SettingsStore& store, const StringKey& key);
// With the default a caller works out at run time.
std::string Read(const Platform::SettingsStore& store, const StringKey& key, const std::string& defaultValue);
void Write(Platform::SettingsStore& store, const StringKey& key, const std::string& value);
int Read(const Platform::SettingsStore& store, const IntKeyFamily& family, std::string_view name);
void Write(Platform::SettingsStore& store, const IntKeyFamily& family, std::string_view name, int value);

}  // namespace SettingsKeys
