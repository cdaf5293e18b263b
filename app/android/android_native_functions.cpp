/*
 * Guards each Android call with a platform check and, where needed, an API level check, then
 * passes it to the bridge. Work on windows and dialogs is posted to the UI thread, and an alert's
 * answer comes back through a queue under queueLock_ that Update empties on the main thread. The
 * immersive flag remembers that the mode was requested, so that regaining focus can apply it
 * again.
 */
#include "app/android/android_native_functions.h"

#include <exception>
#include <utility>

#include "foundation/core/log.h"
#include "platform/android/android_bridge.h"

namespace BrasskeepApp {

using BrasskeepServer::Log;
using Platform::AndroidBridge;

bool AndroidNativeFunctions::OnAndroid() {
    return AndroidBridge::Instance().OnAndroid();
}

int AndroidNativeFunctions::SdkInt() {
    // Off Android the level is 0, which is below every minimum; callers that must tell this from
    // an old device test OnAndroid first.
    return OnAndroid() ? AndroidBridge::Instance().GetStaticInt("android.os.Build$VERSION", "SDK_INT") : 0;
}

void AndroidNativeFunctions::ImmersiveMode() {
    if (!OnAndroid() || SdkInt() < IMMERSIVE_MIN_API) {
        return;
    }
    // Set on the calling thread before the UI work is posted; OnApplicationFocus reads it to
    // decide whether to apply the mode again.
    immersiveMode = true;
    AndroidBridge& bridge = AndroidBridge::Instance();
    bridge.RunOnUiThread([&bridge] {
        const auto flag = [&bridge](const char* name) {
            return bridge.GetStaticInt("android.view.View", name);
        };
        bridge.GetStaticInt("android.R$id", "content");
        bridge.SetSystemUiVisibility(
            flag("SYSTEM_UI_FLAG_LAYOUT_STABLE") | flag("SYSTEM_UI_FLAG_LAYOUT_HIDE_NAVIGATION") |
            flag("SYSTEM_UI_FLAG_LAYOUT_FULLSCREEN") | flag("SYSTEM_UI_FLAG_HIDE_NAVIGATION") |
            flag("SYSTEM_UI_FLAG_FULLSCREEN") | flag("SYSTEM_UI_FLAG_IMMERSIVE_STICKY"));
    });
}

void AndroidNativeFunctions::ShowAlert(const std::string& message, const std::string& title,
                                       const std::string& positiveButton, const std::string& negativeButton,
                                       const std::string& neutralButton,
                                       std::function<void(DialogInterface)> action) {
    if (!OnAndroid()) {
        return;
    }
    AndroidBridge::Alert alert;
    alert.message = message;
    alert.title = title;
    alert.theme = DEVICE_DEFAULT_LIGHT_THEME;
    // The alert can't be dismissed with the back key, so the player has to choose a button.
    alert.cancelable = false;
    // The positive button is set even when its text is empty; the other two exist only when they
    // have a text. The keys are the negative Android button codes, -1 to -3.
    alert.buttons[static_cast<int>(DialogInterface::Positive)] = positiveButton;
    if (!negativeButton.empty()) {
        alert.buttons[static_cast<int>(DialogInterface::Negative)] = negativeButton;
    }
    if (!neutralButton.empty()) {
        alert.buttons[static_cast<int>(DialogInterface::Neutral)] = neutralButton;
    }
    // The listener runs on the UI thread: the action waits for the main thread.
    alert.onClick = [action = std::move(action)](int which) {
        // The action is copied into the queued work, so it outlives the alert; an empty action is
        // skipped when the work runs.
        PostToMainThread([action, which] {
            if (action) {
                action(static_cast<DialogInterface>(which));
            }
        });
    };
    AndroidBridge& bridge = AndroidBridge::Instance();
    // `mutable` lets the lambda move its captured alert on to the bridge; without it the capture
    // would be const and be copied.
    bridge.RunOnUiThread(
        [&bridge, alert = std::move(alert)]() mutable { bridge.ShowAlert(std::move(alert)); });
}

bool AndroidNativeFunctions::GotoSettings() {
    if (!OnAndroid()) {
        return false;
    }
    // A standard exception from the bridge is logged and becomes false, so the caller can treat a
    // settings page that did not open as an ordinary result.
    try {
        AndroidBridge& bridge = AndroidBridge::Instance();
        bridge.StartSettingsActivity("android.settings.APPLICATION_DETAILS_SETTINGS",
                                     "package:" + bridge.GetPackageName(), "android.intent.category.DEFAULT",
                                     FLAG_ACTIVITY_NEW_TASK);
        return true;
    } catch (const std::exception& e) {
        Log::Error(std::string("AndroidNativeFunctions: GotoSettings: ") + e.what());
        return false;
    }
}

bool AndroidNativeFunctions::PermissionsGrantedOnInstall() {
    // Below API 23 permissions are granted at install. The level 0 off Android also gives true
    // here, which is why the permission methods test OnAndroid before relying on it.
    return SdkInt() < RUNTIME_PERMISSIONS_MIN_API;
}

bool AndroidNativeFunctions::IsPermitted(const std::string& permissionStr) {
    if (!OnAndroid()) {
        return false;
    }
    if (PermissionsGrantedOnInstall()) {
        return true;
    }
    AndroidBridge& bridge = AndroidBridge::Instance();
    return bridge.CheckCallingOrSelfPermission(permissionStr) ==
           bridge.GetStaticInt("android.content.pm.PackageManager", "PERMISSION_GRANTED");
}

bool AndroidNativeFunctions::ShouldShowRequestPermissionRationale(const std::string& permissionStr) {
    if (!OnAndroid() || PermissionsGrantedOnInstall()) {
        return false;
    }
    return AndroidBridge::Instance().ShouldShowRequestPermissionRationale(permissionStr);
}

void AndroidNativeFunctions::RequestPermission(const std::string& permissionStr) {
    // Nothing is asked where no runtime dialog exists or the permission is already held. The call
    // returns no answer; IsPermitted tells the state afterwards.
    if (!OnAndroid() || PermissionsGrantedOnInstall() || IsPermitted(permissionStr)) {
        return;
    }
    AndroidBridge::Instance().RequestPermissions({permissionStr}, 0);
}

void AndroidNativeFunctions::PostToMainThread(std::function<void()> work) {
    const std::lock_guard lock(queueLock_);
    mainThreadQueue_.push_back(std::move(work));
}

void AndroidNativeFunctions::RunMainThreadQueue() {
    for (;;) {
        std::function<void()> work;
        {
            const std::lock_guard lock(queueLock_);
            if (mainThreadQueue_.empty()) {
                return;
            }
            // The work is taken out under the lock but run after the lock is released. Work that
            // calls PostToMainThread would otherwise lock the same non-recursive mutex twice; what
            // it posts is run in this same loop, after the work already waiting.
            work = std::move(mainThreadQueue_.front());
            mainThreadQueue_.pop_front();
        }
        work();
    }
}

void AndroidNativeFunctions::ResetForTests() {
    immersiveMode = false;
    const std::lock_guard lock(queueLock_);
    mainThreadQueue_.clear();
}

void AndroidNativeFunctions::OnApplicationFocus(bool focused) {
    // Android can show the system bars again while another window has the focus, so the flags are
    // set anew, but only if the mode was requested before.
    if (focused && immersiveMode) {
        ImmersiveMode();
    }
}

void AndroidNativeFunctions::Update() {
    RunMainThreadQueue();
}

}  // namespace BrasskeepApp
