#pragma once
// AndroidNativeFunctions: the Android operations the app needs, over the engine's bridge to the
// Android runtime (platform/android/android_bridge.h): sticky immersive mode, a native alert with
// up to three buttons, the app's settings page and runtime permissions. Off Android every test
// answers false and every call does nothing.
//
// The alert's button listener and the immersive-mode change run on the Android UI thread; the
// button's action is queued from there to the main thread, which runs it in the next frame of an
// AndroidNativeFunctions or AndroidPermissionsManager (RunMainThreadQueue), before it touches any
// state.

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "foundation/client/singleton.h"

namespace BrasskeepApp {

// The Android alert's button codes.
enum class DialogInterface : std::int32_t { Positive = -1, Negative = -2, Neutral = -3 };

class AndroidNativeFunctions final : public SingletonOneScene<AndroidNativeFunctions> {
  public:
    static constexpr int IMMERSIVE_MIN_API = 19;
    static constexpr int RUNTIME_PERMISSIONS_MIN_API = 23;
    static constexpr int DEVICE_DEFAULT_LIGHT_THEME = 5;
    static constexpr int FLAG_ACTIVITY_NEW_TASK = 0x10000000;

    static bool OnAndroid();
    static int SdkInt();
    static void ImmersiveMode();
    static bool ImmersiveModeOn() { return immersiveMode; }
    // Posts the alert on the UI thread and returns at once; `action` runs on the main thread with
    // the pressed button.
    static void ShowAlert(const std::string& message, const std::string& title,
                          const std::string& positiveButton, const std::string& negativeButton,
                          const std::string& neutralButton, std::function<void(DialogInterface)> action);
    static bool GotoSettings();
    static bool PermissionsGrantedOnInstall();
    static bool IsPermitted(const std::string& permissionStr);
    static bool ShouldShowRequestPermissionRationale(const std::string& permissionStr);
    static void RequestPermission(const std::string& permissionStr);

    // Work for the main thread, from any thread; run in order by RunMainThreadQueue.
    static void PostToMainThread(std::function<void()> work);
    static void RunMainThreadQueue();
    // Tests: a fresh process.
    static void ResetForTests();

    void OnApplicationFocus(bool focused) override;
    void Update() override;

  private:
    static inline bool immersiveMode = false;
    static inline std::mutex queueLock_;
    static inline std::deque<std::function<void()>> mainThreadQueue_;  // under queueLock_
};

}  // namespace BrasskeepApp
