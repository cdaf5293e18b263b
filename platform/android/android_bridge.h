#pragma once
// Stand-in of the engine's bridge to the Android runtime. Every call is recorded by its Android
// name ("android.os.Build$VERSION.SDK_INT", "android.app.AlertDialog$Builder.show", ...) with its
// arguments, and answered as a scripted device would: its API level, the granted permissions, the
// ones whose refusal the system explains, whether the settings page opens. Code given to the UI
// thread runs on a thread of the bridge's own, as on a device; so does an alert's button listener,
// which the device's user presses with PressAlertButton. Off Android (the default) the app must not
// call it at all. Process-wide, as the bridge is.

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace Platform {

class AndroidBridge {
  public:
    struct Call {
        std::string name;
        std::vector<std::string> arguments;
        friend bool operator==(const Call&, const Call&) = default;
    };
    struct Device {
        bool onAndroid = false;
        int sdkInt = 33;
        std::set<std::string> granted;
        // Refused permissions whose next request the system would explain.
        std::set<std::string> rationale;
        bool settingsPageOpens = true;
        std::string packageName = "com.brasskeep.game";
    };
    struct Alert {
        std::string message;
        std::string title;
        int theme = 0;
        bool cancelable = true;
        std::map<int, std::string> buttons;  // by the DialogInterface button code
        std::function<void(int which)> onClick;
    };

    static AndroidBridge& Instance();
    ~AndroidBridge();

    // The device's script; resets the calls, the alert and any pending permission request.
    void SetDevice(Device device);
    bool OnAndroid() const;

    // Static fields of Android classes: "android.os.Build$VERSION" "SDK_INT", "android.view.View"
    // "SYSTEM_UI_FLAG_*", "android.content.pm.PackageManager" "PERMISSION_GRANTED",
    // "android.R$id" "content". An unknown field throws std::invalid_argument, as the bridge does.
    int GetStaticInt(const std::string& className, const std::string& field);
    // Runs `work` on the UI thread; returns at once.
    void RunOnUiThread(std::function<void()> work);
    // The activity's content view's system-UI visibility.
    void SetSystemUiVisibility(int flags);
    int SystemUiVisibility() const;
    void ShowAlert(Alert alert);
    std::string GetPackageName();
    // Throws std::runtime_error when the device's settings page does not open.
    void StartSettingsActivity(const std::string& action, const std::string& uri, const std::string& category,
                               int flags);
    int CheckCallingOrSelfPermission(const std::string& permission);
    bool ShouldShowRequestPermissionRationale(const std::string& permission);
    void RequestPermissions(const std::vector<std::string>& permissions, int requestCode);

    // The device's user. The alert's button, its listener run on the UI thread (false when no
    // alert is open or it has no such button).
    bool PressAlertButton(int which);
    std::optional<Alert> OpenAlert() const;
    // The pending permission request's answer: granted, or refused (with `dontAskAgain` the
    // system will not explain it again). False when no request is pending.
    bool AnswerPermissionRequest(bool grant, bool dontAskAgain = false);
    // Every queued UI-thread work done.
    void WaitForUiThread();
    std::vector<Call> Calls() const;
    bool Called(const std::string& name) const;

  private:
    AndroidBridge() = default;
    void Record(std::string name, std::vector<std::string> arguments = {});
    void UiLoop(std::stop_token stop);

    mutable std::mutex mutex_;
    std::condition_variable_any wake_;
    std::condition_variable idle_;
    Device device_;
    std::vector<Call> calls_;
    std::optional<Alert> alert_;
    std::optional<std::string> pendingRequest_;
    int systemUiVisibility_ = 0;
    std::deque<std::function<void()>> uiWork_;
    bool uiBusy_ = false;
    std::jthread uiThread_;
};

}  // namespace Platform
