// The Android services over the bridge's stand-in, a scripted device: the permission flow with its
// alerts, requests and settings visits, the answers remembered across a restart, the alert's
// button reaching the main thread, and immersive mode by API level.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/android/android_native_functions.h"
#include "app/android/android_permissions_manager.h"
#include "platform/android/android_bridge.h"
#include "platform/core/engine.h"
#include "platform/scene/game_object.h"
#include "platform/settings/settings_store.h"
#include "platform/ui/localization_table.h"
#include "tests/support/scoped_data_dir.h"

namespace BrasskeepApp {
namespace {

using namespace std::chrono_literals;
using Permission = AndroidPermissionsManager::AndroidPermission;
using Platform::AndroidBridge;

// Full system names, as the device's granted set and the native calls take them. The settings
// store uses the short names instead, such as CAMERA.
constexpr const char* kStorage = "android.permission.READ_EXTERNAL_STORAGE";
constexpr const char* kCamera = "android.permission.CAMERA";
// The alert's buttons are keyed by plain integers, so the enum value is converted once here.
constexpr int kPositive = static_cast<int>(DialogInterface::Positive);

// One start of the app on the scripted device: its engine on the install's data folder and the
// scene's services.
class Start {
  public:
    // The statics are reset first because they outlive an engine, while the data folder is what
    // carries over from one start to the next. The object stays inactive until its permissions are
    // listed: activation is when the manager reads the stored refusals into their state, and a
    // list filled later would miss them.
    Start(const std::filesystem::path& data, std::vector<Permission> permissions)
        : engine(Platform::EngineConfig{.packagedDir = {}, .dataDir = data, .screen = {}}) {
        AndroidPermissionsManager::ResetForTests();
        AndroidNativeFunctions::ResetForTests();
        Platform::LocalizationTable::Current().Set("English", {{"perm_storage", "We need storage"},
                                                               {"perm_ok", "OK"},
                                                               {"perm_msg_add", "Grant it in the settings"},
                                                               {"perm_settings", "Settings"}});
        Platform::GameObject& object = engine.CreateObject("Android");
        object.SetActive(false);
        object.AddComponent<AndroidNativeFunctions>();
        manager = &object.AddComponent<AndroidPermissionsManager>();
        for (const Permission id : permissions) {
            manager->nesessaryPermissions.push_back({.id = id, .state = 0});
        }
        object.SetActive(true);
    }
    // Lets work queued on the UI thread finish before the members, the engine among them, are
    // destroyed.
    ~Start() { AndroidBridge::Instance().WaitForUiThread(); }

    // The alert the flow shows, once the UI thread has shown it.
    std::string AlertText() {
        // The alert is shown from another thread, so looking without waiting could miss it. With
        // no alert open the result is an empty string; an alert lacking a positive button makes
        // at() throw.
        AndroidBridge::Instance().WaitForUiThread();
        const auto alert = AndroidBridge::Instance().OpenAlert();
        return alert ? alert->message + " [" + alert->buttons.at(kPositive) + "]" : "";
    }
    // The user presses the alert's button; the main thread's next frame runs its action.
    void Press() {
        // The first wait makes sure the alert is open, the second that the press has been handed
        // on to the main thread; only then does the step have an action to run.
        AndroidBridge::Instance().WaitForUiThread();
        // A failed ASSERT in a helper returns from the helper alone; the test goes on with its
        // next line.
        ASSERT_TRUE(AndroidBridge::Instance().PressAlertButton(kPositive));
        AndroidBridge::Instance().WaitForUiThread();
        engine.Step(0.02f);
    }
    // The system request answered; the app resumes.
    void Answer(bool grant, bool dontAskAgain = false) {
        ASSERT_TRUE(AndroidBridge::Instance().AnswerPermissionRequest(grant, dontAskAgain));
        // The manager picks up the answer on resuming, so the pause and resume pair is what moves
        // the flow on.
        engine.NotifyPause(true);
        engine.NotifyPause(false);
    }
    // A missing key reads as 0, the same as a permission never refused for good; 2 marks such a
    // refusal.
    int Stored(const char* key) { return engine.settings().GetInt(key, 0); }

    Platform::Engine engine;
    // Points at a component held by the engine's object, so it is valid only as long as the
    // engine.
    AndroidPermissionsManager* manager = nullptr;
};

AndroidBridge::Device Phone(int sdkInt = 33) {
    AndroidBridge::Device device;
    device.onAndroid = true;
    device.sdkInt = sdkInt;
    return device;
}

TEST(AndroidPermissionsTest, ARefusalForGoodIsRememberedAcrossARestartAndTheSettingsPageGrantsIt) {
    const BrasskeepTest::TempDir data;
    // The bridge is one shared instance, so a test sets its own device before anything starts on
    // it.
    AndroidBridge::Instance().SetDevice(Phone());
    int successes = 0;
    {
        // Scoped, so that the first engine is gone before the second opens the same data folder.
        Start first(data.Path(), {Permission::READ_EXTERNAL_STORAGE, Permission::CAMERA});
        first.manager->AskForNecessaryPermissions([&] { ++successes; });
        EXPECT_EQ(first.AlertText(), "We need storage [OK]");
        // Runs the alert's action in a frame, which sends the system request for the first
        // permission that is lacking.
        first.Press();
        EXPECT_EQ(first.manager->CurrentAskedPermission(), Permission::READ_EXTERNAL_STORAGE);
        first.Answer(true);
        // The walk goes on to the camera, which the user refuses with do-not-ask-again.
        EXPECT_EQ(first.manager->CurrentAskedPermission(), Permission::CAMERA);
        // Refused with do-not-ask-again: the system would not ask again, so the flow turns to the
        // settings page and stores 2 under the short name.
        first.Answer(false, true);
        EXPECT_EQ(first.Stored("CAMERA"), 2);
        // The granted permission leaves no refusal behind.
        EXPECT_EQ(first.Stored("READ_EXTERNAL_STORAGE"), 0);
        EXPECT_EQ(first.AlertText(), "Grant it in the settings [Settings]");
        EXPECT_EQ(successes, 0);
    }
    // The next start reads the refusal and goes straight to the settings message.
    AndroidBridge::Device device = Phone();
    // The device now holds the storage grant alone. That the camera was refused for good is known
    // only from the settings store in the shared folder.
    device.granted = {kStorage};
    AndroidBridge::Instance().SetDevice(device);
    Start next(data.Path(), {Permission::READ_EXTERNAL_STORAGE, Permission::CAMERA});
    // Entry 1 is the camera. It was listed with state 0, so the 2 can only come from the store,
    // and it is there before anything is asked.
    EXPECT_EQ(next.manager->nesessaryPermissions[1].state, 2);
    next.manager->AskForNecessaryPermissions([&] { ++successes; });
    EXPECT_EQ(next.AlertText(), "Grant it in the settings [Settings]");
    next.Press();
    const std::vector<AndroidBridge::Call> calls = AndroidBridge::Instance().Calls();
    // Searches the whole list, so other calls recorded around it do not matter; the arguments are
    // text, so the number is compared in its decimal form.
    EXPECT_NE(std::find(calls.begin(), calls.end(),
                        AndroidBridge::Call{
                            "android.app.Activity.startActivity",
                            {"android.settings.APPLICATION_DETAILS_SETTINGS", "package:com.brasskeep.game",
                             "android.intent.category.DEFAULT", std::to_string(0x10000000)}}),
              calls.end());
    // The user grants it on the settings page and comes back: the flow asks again and succeeds.
    device.granted.insert(kCamera);
    // Stands for the grant made on the settings page; the pause and resume that follow are the
    // user's return to the app.
    AndroidBridge::Instance().SetDevice(device);
    next.engine.NotifyPause(true);
    next.engine.NotifyPause(false);
    // Both callbacks raise the same counter. It was still 0 after the first start, so this success
    // belongs to the second.
    EXPECT_EQ(successes, 1);
}

TEST(AndroidPermissionsTest, GrantedOrEmptyListsSucceedAtOnceWithoutAnAlert) {
    const BrasskeepTest::TempDir data;
    struct Case {
        const char* name;
        int sdkInt;
        std::vector<std::string> granted;
        std::vector<Permission> permissions;
    };
    // On API 22 the granted set is empty and the camera still counts as permitted, since
    // permissions are given at install there; the request dialogs came with API 23.
    for (const Case& c : {Case{"all granted",
                               33,
                               {kStorage, kCamera},
                               {Permission::READ_EXTERNAL_STORAGE, Permission::CAMERA}},
                          Case{"an empty list", 33, {}, {}},
                          Case{"granted on install (API 22)", 22, {}, {Permission::CAMERA}}}) {
        SCOPED_TRACE(c.name);
        AndroidBridge::Device device = Phone(c.sdkInt);
        device.granted.insert(c.granted.begin(), c.granted.end());
        AndroidBridge::Instance().SetDevice(device);
        Start start(data.Path(), c.permissions);
        int successes = 0;
        start.manager->AskForNecessaryPermissions([&] { ++successes; });
        // No frame has been stepped since the call, so the callback must have run inside it.
        EXPECT_EQ(successes, 1);
        EXPECT_EQ(start.AlertText(), "");
    }
}

TEST(AndroidNativeFunctionsTest, TheAlertsButtonActionRunsOnTheMainThreadInItsNextFrame) {
    const BrasskeepTest::TempDir data;
    AndroidBridge::Instance().SetDevice(Phone());
    Start start(data.Path(), {});
    std::vector<DialogInterface> pressed;
    const std::thread::id main = std::this_thread::get_id();
    // The lambda checks its own thread, so an action run straight from the UI thread fails even if
    // the right button arrives.
    AndroidNativeFunctions::ShowAlert("Leave the battle?", "", "Yes", "No", "", [&](DialogInterface which) {
        EXPECT_EQ(std::this_thread::get_id(), main);
        pressed.push_back(which);
    });
    AndroidBridge::Instance().WaitForUiThread();
    const auto alert = AndroidBridge::Instance().OpenAlert();
    // Stops here when no alert is open, as the following lines dereference it.
    ASSERT_TRUE(alert.has_value());
    EXPECT_EQ(alert->theme, 5);
    EXPECT_FALSE(alert->cancelable);
    EXPECT_EQ(alert->buttons.size(), 2u);  // no neutral button for an empty text
    // Presses the second button, so the test also shows that the action is told which one it was.
    ASSERT_TRUE(AndroidBridge::Instance().PressAlertButton(static_cast<int>(DialogInterface::Negative)));
    AndroidBridge::Instance().WaitForUiThread();
    EXPECT_TRUE(pressed.empty());  // queued until the main thread's frame
    start.engine.Step(0.02f);
    EXPECT_EQ(pressed, std::vector<DialogInterface>{DialogInterface::Negative});
}

TEST(AndroidNativeFunctionsTest, ImmersiveModeNeedsApiNineteenAndReturnsWithTheFocus) {
    const BrasskeepTest::TempDir data;
    // The two API levels on either side of the limit: 18 must leave the system bars alone, 19 must
    // hide them.
    for (const int sdkInt : {18, 19}) {
        SCOPED_TRACE(sdkInt);
        AndroidBridge::Instance().SetDevice(Phone(sdkInt));
        Start start(data.Path(), {});
        AndroidNativeFunctions::ImmersiveMode();
        AndroidBridge::Instance().WaitForUiThread();
        EXPECT_EQ(AndroidNativeFunctions::ImmersiveModeOn(), sdkInt >= 19);
        EXPECT_EQ(AndroidBridge::Instance().SystemUiVisibility(), sdkInt >= 19 ? 0x1706 : 0);
        AndroidBridge::Instance().SetDevice(Phone(sdkInt));  // the system shows its bars again
        // The device set above starts with its visibility at 0, so the value checked next can come
        // only from the handling of the regained focus.
        start.engine.NotifyFocus(true);
        AndroidBridge::Instance().WaitForUiThread();
        EXPECT_EQ(AndroidBridge::Instance().SystemUiVisibility(), sdkInt >= 19 ? 0x1706 : 0);
    }
}

TEST(AndroidNativeFunctionsTest, OffAndroidEveryTestAnswersFalseAndNothingIsCalled) {
    // A default device has onAndroid unset, which Phone() turns on. No engine is started either,
    // so the static functions must answer without one.
    AndroidBridge::Instance().SetDevice(AndroidBridge::Device{});
    EXPECT_FALSE(AndroidNativeFunctions::IsPermitted(kCamera));
    EXPECT_FALSE(AndroidNativeFunctions::GotoSettings());
    AndroidNativeFunctions::RequestPermission(kCamera);
    // A null action has to be accepted here as well.
    AndroidNativeFunctions::ShowAlert("text", "", "OK", "", "", nullptr);
    AndroidNativeFunctions::ImmersiveMode();
    EXPECT_TRUE(AndroidBridge::Instance().Calls().empty());
}

}  // namespace
}  // namespace BrasskeepApp
