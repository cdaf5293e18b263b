#pragma once
// AndroidPermissionsManager: asks the user for the scene's list of runtime permissions, explains
// the request in a native alert, sends the user to the settings page when a permission was refused
// for good, and remembers each permission's refusal in the settings store under its name. The
// flow loops through alerts, requests and settings visits until every permission is granted.
// A request's answer comes when the app resumes; so does the return from the settings page.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/client/singleton.h"

namespace BrasskeepApp {

class AndroidPermissionsManager final : public SingletonOneScene<AndroidPermissionsManager> {
  public:
    enum class AndroidPermission : std::int32_t {
        ACCESS_COARSE_LOCATION = 0,
        ACCESS_FINE_LOCATION = 1,
        ADD_VOICEMAIL = 2,
        BODY_SENSORS = 3,
        CALL_PHONE = 4,
        CAMERA = 5,
        GET_ACCOUNTS = 6,
        PROCESS_OUTGOING_CALLS = 7,
        READ_CALENDAR = 8,
        READ_CALL_LOG = 9,
        READ_CONTACTS = 10,
        READ_EXTERNAL_STORAGE = 11,
        READ_PHONE_STATE = 12,
        READ_SMS = 13,
        RECEIVE_MMS = 14,
        RECEIVE_SMS = 15,
        RECEIVE_WAP_PUSH = 16,
        RECORD_AUDIO = 17,
        SEND_SMS = 18,
        USE_SIP = 19,
        WRITE_CALENDAR = 20,
        WRITE_CALL_LOG = 21,
        WRITE_CONTACTS = 22,
        WRITE_EXTERNAL_STORAGE = 23,
        NONE = 24,
    };
    // 0 never refused, 1 refused (may be asked again), 2 refused for good.
    struct PermissionState {
        AndroidPermission id = AndroidPermission::NONE;
        std::int32_t state = 0;
    };
    using Action = std::function<void()>;

    // Scene data: the permissions to ask for, in asking order.
    std::vector<PermissionState> nesessaryPermissions;

    void AskForNecessaryPermissions(Action successCallback);
    bool HasNecessaryPermissions() const;
    static bool IsPermitted(AndroidPermission permission);
    static bool ShouldShowRequestPermissionRationale(AndroidPermission permission);
    static void GotoSettings(Action onReturn);
    void RequestPermission(AndroidPermission permission, Action onPermit, Action notPermit);
    static std::string GetPermissionStr(AndroidPermission permission);

    AndroidPermission CurrentAskedPermission() const { return _currentAskedPermission; }
    // Tests: a fresh process.
    static void ResetForTests();

    void Awake() override;
    void OnApplicationPause(bool paused) override;
    void Update() override;

  private:
    void ShowSimpleMessage();
    void ShowSettingsMessage();
    void ShowMessage(std::string_view textKey, std::string_view buttonKey, Action onOk);
    void Walk();
    void OnPermitionDenied(AndroidPermission permission);
    static void Succeed();

    AndroidPermission _currentAskedPermission = AndroidPermission::NONE;
    static inline Action _onSuccessCallback;
    static inline Action _permitCallBack;
    static inline Action _notPermitCallBack;
    static inline Action _onOkButtonPressed;
    static inline Action _onReturnFromSettings;
};

std::string_view EnumName(AndroidPermissionsManager::AndroidPermission permission);

}  // namespace BrasskeepApp
