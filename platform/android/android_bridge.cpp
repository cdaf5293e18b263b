/*
 * Records calls and answers them from a scripted Device, with one mutex guarding the script, the
 * call log, the open alert, the pending permission request and the work queue. Queued work runs on
 * a single thread that starts with the first RunOnUiThread, and always outside the mutex, so it
 * may call the bridge again. A test sets the device, lets the app call, plays the user with
 * PressAlertButton or AnswerPermissionRequest, and waits with WaitForUiThread before it looks at
 * what the work did.
 */
#include "platform/android/android_bridge.h"

#include <stdexcept>
#include <utility>

namespace Platform {

namespace {

// Keyed by class name, a dot and the field name, just as GetStaticInt joins them. SDK_INT is not
// here because it depends on the device.
const std::map<std::string, int>& StaticInts() {
    static const std::map<std::string, int> fields{
        {"android.view.View.SYSTEM_UI_FLAG_LAYOUT_STABLE", 0x100},
        {"android.view.View.SYSTEM_UI_FLAG_LAYOUT_HIDE_NAVIGATION", 0x200},
        {"android.view.View.SYSTEM_UI_FLAG_LAYOUT_FULLSCREEN", 0x400},
        {"android.view.View.SYSTEM_UI_FLAG_HIDE_NAVIGATION", 0x2},
        {"android.view.View.SYSTEM_UI_FLAG_FULLSCREEN", 0x4},
        {"android.view.View.SYSTEM_UI_FLAG_IMMERSIVE_STICKY", 0x1000},
        {"android.content.pm.PackageManager.PERMISSION_GRANTED", 0},
        {"android.content.pm.PackageManager.PERMISSION_DENIED", -1},
        {"android.R$id.content", 0x1020002},
    };
    return fields;
}

}  // namespace

AndroidBridge& AndroidBridge::Instance() {
    static AndroidBridge bridge;
    return bridge;
}

AndroidBridge::~AndroidBridge() {
    // Assigning an empty jthread requests a stop and joins while the mutex and the queue still
    // exist. UiLoop finishes the work already queued before it returns.
    uiThread_ = {};
}

void AndroidBridge::SetDevice(Device device) {
    // Work queued for the previous device finishes first, so that its calls do not land in the new
    // log. Work on the UI thread must not call this: it would wait for itself.
    WaitForUiThread();
    const std::lock_guard lock(mutex_);
    device_ = std::move(device);
    calls_.clear();
    alert_.reset();
    pendingRequest_.reset();
    systemUiVisibility_ = 0;
}

bool AndroidBridge::OnAndroid() const {
    const std::lock_guard lock(mutex_);
    return device_.onAndroid;
}

// The caller must hold mutex_. Locking here would deadlock, as the mutex is not recursive.
void AndroidBridge::Record(std::string name, std::vector<std::string> arguments) {
    calls_.push_back({std::move(name), std::move(arguments)});
}

int AndroidBridge::GetStaticInt(const std::string& className, const std::string& field) {
    const std::lock_guard lock(mutex_);
    const std::string name = className + "." + field;
    // Recorded before the lookup, so a request for an unknown field shows up in the log too.
    Record(name);
    if (name == "android.os.Build$VERSION.SDK_INT") {
        return device_.sdkInt;
    }
    const auto found = StaticInts().find(name);
    if (found == StaticInts().end()) {
        throw std::invalid_argument("AndroidBridge: no static field " + name);
    }
    return found->second;
}

void AndroidBridge::RunOnUiThread(std::function<void()> work) {
    const std::lock_guard lock(mutex_);
    Record("android.app.Activity.runOnUiThread");
    if (!uiThread_.joinable()) {
        uiThread_ = std::jthread([this](std::stop_token stop) { UiLoop(stop); });
    }
    uiWork_.push_back(std::move(work));
    wake_.notify_all();
}

void AndroidBridge::UiLoop(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    for (;;) {
        // A stop ends the wait even with an empty queue, but work still queued keeps the loop
        // going.
        wake_.wait(lock, stop, [this] { return !uiWork_.empty(); });
        if (uiWork_.empty()) {
            return;  // stopped
        }
        std::function<void()> work = std::move(uiWork_.front());
        uiWork_.pop_front();
        // Set under the same lock as the pop, so WaitForUiThread cannot see an empty queue while
        // this work has yet to run.
        uiBusy_ = true;
        lock.unlock();
        work();
        lock.lock();
        uiBusy_ = false;
        idle_.notify_all();
    }
}

void AndroidBridge::WaitForUiThread() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return uiWork_.empty() && !uiBusy_; });
}

void AndroidBridge::SetSystemUiVisibility(int flags) {
    const std::lock_guard lock(mutex_);
    Record("android.view.View.setSystemUiVisibility", {std::to_string(flags)});
    systemUiVisibility_ = flags;
}

int AndroidBridge::SystemUiVisibility() const {
    const std::lock_guard lock(mutex_);
    return systemUiVisibility_;
}

// Logs the message, the title and then the buttons in ascending code order, a button -1 with the
// text OK becoming "-1=OK". An alert that is already open is replaced.
void AndroidBridge::ShowAlert(Alert alert) {
    const std::lock_guard lock(mutex_);
    std::vector<std::string> arguments{alert.message, alert.title};
    for (const auto& [which, text] : alert.buttons) {
        arguments.push_back(std::to_string(which) + "=" + text);
    }
    Record("android.app.AlertDialog$Builder.show", std::move(arguments));
    alert_ = std::move(alert);
}

std::optional<AndroidBridge::Alert> AndroidBridge::OpenAlert() const {
    const std::lock_guard lock(mutex_);
    return alert_;
}

bool AndroidBridge::PressAlertButton(int which) {
    std::function<void(int)> onClick;
    {
        const std::lock_guard lock(mutex_);
        if (!alert_ || alert_->buttons.count(which) == 0) {
            return false;
        }
        onClick = alert_->onClick;
        // The alert closes before its listener runs, so the listener can show another one. The
        // block then releases the mutex, which RunOnUiThread takes itself.
        alert_.reset();
    }
    if (onClick) {
        RunOnUiThread([onClick, which] { onClick(which); });
    }
    return true;
}

std::string AndroidBridge::GetPackageName() {
    const std::lock_guard lock(mutex_);
    Record("android.app.Activity.getPackageName");
    return device_.packageName;
}

void AndroidBridge::StartSettingsActivity(const std::string& action, const std::string& uri,
                                          const std::string& category, int flags) {
    const std::lock_guard lock(mutex_);
    // Recorded before the possible throw, so a failed attempt is logged as well.
    Record("android.app.Activity.startActivity", {action, uri, category, std::to_string(flags)});
    if (!device_.settingsPageOpens) {
        throw std::runtime_error(
            "android.content.ActivityNotFoundException: No Activity found to handle Intent");
    }
}

int AndroidBridge::CheckCallingOrSelfPermission(const std::string& permission) {
    const std::lock_guard lock(mutex_);
    Record("android.content.Context.checkCallingOrSelfPermission", {permission});
    // The same values as PERMISSION_GRANTED and PERMISSION_DENIED in the table above.
    return device_.granted.count(permission) != 0 ? 0 : -1;
}

bool AndroidBridge::ShouldShowRequestPermissionRationale(const std::string& permission) {
    const std::lock_guard lock(mutex_);
    Record("android.app.Activity.shouldShowRequestPermissionRationale", {permission});
    return device_.rationale.count(permission) != 0;
}

void AndroidBridge::RequestPermissions(const std::vector<std::string>& permissions, int requestCode) {
    const std::lock_guard lock(mutex_);
    std::vector<std::string> arguments = permissions;
    arguments.push_back(std::to_string(requestCode));
    Record("android.app.Activity.requestPermissions", std::move(arguments));
    // Only a request for exactly one permission can be answered. Any other is logged and leaves an
    // earlier pending one in place.
    if (permissions.size() == 1) {
        pendingRequest_ = permissions.front();
    }
}

bool AndroidBridge::AnswerPermissionRequest(bool grant, bool dontAskAgain) {
    const std::lock_guard lock(mutex_);
    if (!pendingRequest_) {
        return false;
    }
    // Clears the request as it reads it, so a second answer returns false.
    const std::string permission = *std::exchange(pendingRequest_, std::nullopt);
    if (grant) {
        device_.granted.insert(permission);
        device_.rationale.erase(permission);
    } else if (dontAskAgain) {
        device_.rationale.erase(permission);
    } else {
        device_.rationale.insert(permission);
    }
    return true;
}

std::vector<AndroidBridge::Call> AndroidBridge::Calls() const {
    const std::lock_guard lock(mutex_);
    return calls_;
}

bool AndroidBridge::Called(const std::string& name) const {
    const std::lock_guard lock(mutex_);
    for (const Call& call : calls_) {
        if (call.name == name) {
            return true;
        }
    }
    return false;
}

}  // namespace Platform
