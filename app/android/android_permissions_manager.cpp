/*
 * Runs the permission flow as a chain of one-shot callbacks kept in static members, where each
 * step stores the next one and returns. AskForNecessaryPermissions picks an alert, the alert's
 * button starts Walk or a settings visit, and Walk requests one missing permission at a time. The
 * answer is read in OnApplicationPause on resume, by checking the permission again, and leads back
 * to Walk or through OnPermitionDenied to a new alert. The success callback stays stored through
 * all these rounds until Succeed runs it. Awake has to load the stored refusal states before the
 * flow starts, as they decide which alert is shown.
 */
#include "app/android/android_permissions_manager.h"

#include <array>
#include <utility>

#include "app/android/android_native_functions.h"
#include "foundation/core/log.h"
#include "platform/core/engine.h"
#include "platform/settings/settings_store.h"
#include "platform/ui/localization_table.h"

namespace BrasskeepApp {

using BrasskeepServer::Log;
using AndroidPermission = AndroidPermissionsManager::AndroidPermission;

namespace {

// Indexed by the enum's value, so the order must match AndroidPermission exactly: CAMERA is 5 and
// kNames[5] is "CAMERA". The spelling matters twice, as the end of the Android permission string
// and as the settings key, so a renamed entry would no longer find its saved state.
constexpr std::array<std::string_view, 25> kNames{"ACCESS_COARSE_LOCATION",
                                                  "ACCESS_FINE_LOCATION",
                                                  "ADD_VOICEMAIL",
                                                  "BODY_SENSORS",
                                                  "CALL_PHONE",
                                                  "CAMERA",
                                                  "GET_ACCOUNTS",
                                                  "PROCESS_OUTGOING_CALLS",
                                                  "READ_CALENDAR",
                                                  "READ_CALL_LOG",
                                                  "READ_CONTACTS",
                                                  "READ_EXTERNAL_STORAGE",
                                                  "READ_PHONE_STATE",
                                                  "READ_SMS",
                                                  "RECEIVE_MMS",
                                                  "RECEIVE_SMS",
                                                  "RECEIVE_WAP_PUSH",
                                                  "RECORD_AUDIO",
                                                  "SEND_SMS",
                                                  "USE_SIP",
                                                  "WRITE_CALENDAR",
                                                  "WRITE_CALL_LOG",
                                                  "WRITE_CONTACTS",
                                                  "WRITE_EXTERNAL_STORAGE",
                                                  "NONE"};

// Runs a one-shot callback: cleared before it runs, so it may store a new one.
void RunOnce(AndroidPermissionsManager::Action& callback) {
    if (AndroidPermissionsManager::Action run = std::exchange(callback, nullptr)) {
        run();
    }
}

}  // namespace

// The cast to an unsigned type turns a negative value into a huge index, so one comparison covers
// both ends of the range: 24 gives "NONE", while 25 and -1 give "?".
std::string_view EnumName(AndroidPermission permission) {
    const auto index = static_cast<std::size_t>(permission);
    return index < kNames.size() ? kNames[index] : std::string_view("?");
}

std::string AndroidPermissionsManager::GetPermissionStr(AndroidPermission permission) {
    return "android.permission." + std::string(EnumName(permission));
}

void AndroidPermissionsManager::ResetForTests() {
    _onSuccessCallback = nullptr;
    _permitCallBack = nullptr;
    _notPermitCallBack = nullptr;
    _onOkButtonPressed = nullptr;
    _onReturnFromSettings = nullptr;
}

// A permission with no saved entry gets state 0, never refused. This overwrites whatever state the
// scene data carried.
void AndroidPermissionsManager::Awake() {
    _currentAskedPermission = AndroidPermission::NONE;
    Platform::SettingsStore& settings = engine().settings();
    for (PermissionState& permission : nesessaryPermissions) {
        permission.state = settings.GetInt(std::string(EnumName(permission.id)), 0);
    }
}

bool AndroidPermissionsManager::IsPermitted(AndroidPermission permission) {
    return AndroidNativeFunctions::IsPermitted(GetPermissionStr(permission));
}

bool AndroidPermissionsManager::ShouldShowRequestPermissionRationale(AndroidPermission permission) {
    return AndroidNativeFunctions::ShouldShowRequestPermissionRationale(GetPermissionStr(permission));
}

// Asks the system each time and ignores the saved states, so a grant made on the settings page
// counts at once. An empty list counts as fully permitted.
bool AndroidPermissionsManager::HasNecessaryPermissions() const {
    for (const PermissionState& permission : nesessaryPermissions) {
        if (!IsPermitted(permission.id)) {
            return false;
        }
    }
    return true;
}

void AndroidPermissionsManager::Succeed() {
    RunOnce(_onSuccessCallback);
}

void AndroidPermissionsManager::AskForNecessaryPermissions(Action successCallback) {
    // Stored before the check because Succeed runs the stored callback, not the parameter. When
    // everything is already granted, the callback therefore runs inside this call and no alert
    // appears.
    _onSuccessCallback = std::move(successCallback);
    if (HasNecessaryPermissions()) {
        Succeed();
        return;
    }
    // One entry refused for good is enough to choose the settings alert, wherever it stands in the
    // list: states 1 and 2 give the settings alert, states 0 and 1 the simple one.
    for (const PermissionState& permission : nesessaryPermissions) {
        if (permission.state == 2) {
            ShowSettingsMessage();
            return;
        }
    }
    ShowSimpleMessage();
}

void AndroidPermissionsManager::ShowMessage(std::string_view textKey, std::string_view buttonKey,
                                            Action onOk) {
    const Platform::LocalizationTable& texts = Platform::LocalizationTable::Current();
    // The listener captures nothing and looks up _onOkButtonPressed when it is called, so it runs
    // whichever action is stored at that moment. RunOnce empties the member first, which lets the
    // action open another alert with its own action.
    AndroidNativeFunctions::ShowAlert(texts.Get(textKey), "", texts.Get(buttonKey), "", "",
                                      [](DialogInterface) { RunOnce(_onOkButtonPressed); });
    _onOkButtonPressed = std::move(onOk);
}

void AndroidPermissionsManager::ShowSimpleMessage() {
    ShowMessage("perm_storage", "perm_ok", [this] { Walk(); });
}

void AndroidPermissionsManager::ShowSettingsMessage() {
    // Two steps are nested here: the button opens the settings page, and the return from it starts
    // the whole check again. The success callback is read from the static member on return, so it
    // is not captured.
    ShowMessage("perm_msg_add", "perm_settings",
                [this] { GotoSettings([this] { AskForNecessaryPermissions(_onSuccessCallback); }); });
}

// Starts from the top of the list on each call and requests the first permission still missing,
// then returns to wait for the answer. With two entries and the first granted, it requests the
// second; once that is granted, the next Walk finds nothing missing and succeeds.
void AndroidPermissionsManager::Walk() {
    Log::Debug("Permission Granted: ");
    for (const PermissionState& permission : nesessaryPermissions) {
        if (IsPermitted(permission.id)) {
            continue;
        }
        if (permission.state > 1) {
            ShowSettingsMessage();
            return;
        }
        // Copied by value because the denial callback runs long after this loop and its reference
        // are gone.
        const AndroidPermission id = permission.id;
        RequestPermission(
            id, [this] { Walk(); }, [this, id] { OnPermitionDenied(id); });
        return;
    }
    Succeed();
}

void AndroidPermissionsManager::GotoSettings(Action onReturn) {
    // The return action is stored only when the call reports true. Otherwise nothing new waits for
    // the next resume.
    if (AndroidNativeFunctions::GotoSettings()) {
        _onReturnFromSettings = std::move(onReturn);
    }
}

// Only starts the request. The outcome is not taken from the native call: the asked permission and
// both callbacks are kept for OnApplicationPause, and a second request replaces those of the
// first.
void AndroidPermissionsManager::RequestPermission(AndroidPermission permission, Action onPermit,
                                                  Action notPermit) {
    AndroidNativeFunctions::RequestPermission(GetPermissionStr(permission));
    _permitCallBack = std::move(onPermit);
    _notPermitCallBack = std::move(notPermit);
    _currentAskedPermission = permission;
}

void AndroidPermissionsManager::OnPermitionDenied(AndroidPermission permission) {
    Log::Debug("Permission Denied: " + std::string(EnumName(permission)));
    for (PermissionState& entry : nesessaryPermissions) {
        if (entry.id != permission) {
            continue;
        }
        // Android also reports no rationale for a permission that was never asked for, but here
        // the question follows a refusal, so false is taken as refused for good. The result is
        // saved at once, so the next run's Awake starts from it.
        entry.state = ShouldShowRequestPermissionRationale(permission) ? 1 : 2;
        engine().settings().SetInt(std::string(EnumName(permission)), entry.state);
        // The parameter is taken by value, so the stored callback is copied before
        // AskForNecessaryPermissions assigns it back to the same member. State 1 leads to the
        // simple alert again, state 2 to the settings alert.
        AskForNecessaryPermissions(_onSuccessCallback);
        return;
    }
    Log::Debug("Permission Denied: not found! " + std::string(EnumName(permission)));
}

void AndroidPermissionsManager::OnApplicationPause(bool paused) {
    if (paused) {
        return;
    }
    if (_currentAskedPermission != AndroidPermission::NONE) {
        // The request's state is taken out before either callback runs. Walk may start the next
        // request from inside permit, and clearing the members afterwards would wipe that new
        // request.
        const AndroidPermission asked = std::exchange(_currentAskedPermission, AndroidPermission::NONE);
        Action permit = std::exchange(_permitCallBack, nullptr);
        Action notPermit = std::exchange(_notPermitCallBack, nullptr);
        if (IsPermitted(asked)) {
            Log::Debug("OnPermit");
            if (permit) {
                permit();
            }
        } else {
            Log::Debug("NotPermit");
            if (notPermit) {
                notPermit();
            }
        }
    }
    // Reached on every resume, and does nothing unless a settings visit stored an action.
    RunOnce(_onReturnFromSettings);
}

void AndroidPermissionsManager::Update() {
    AndroidNativeFunctions::RunMainThreadQueue();
}

}  // namespace BrasskeepApp
