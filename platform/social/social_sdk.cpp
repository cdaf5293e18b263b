/*
 * Holds the process-wide SDK state behind one mutex and appends app events to a file. Configure
 * sets the folder and the outcome that the next Init takes on; until an Init succeeds, activations
 * and events are dropped silently. Callbacks are invoked with the mutex released.
 */
#include "platform/social/social_sdk.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/core/log_sink.h"

namespace Platform {

SocialSdk& SocialSdk::Instance() {
    static SocialSdk sdk;
    return sdk;
}

bool SocialSdk::IsInitialized() const {
    const std::lock_guard lock(mutex_);
    return initialized_;
}

void SocialSdk::Init(std::function<void()> onInitComplete,
                     std::function<void(bool isGameShown)> onHideUnity) {
    {
        const std::lock_guard lock(mutex_);
        initialized_ = initSucceeds_;
        onHide_ = std::move(onHideUnity);
    }
    // Called outside the lock because the mutex isn't recursive: a callback that asks
    // IsInitialized() would otherwise deadlock. It runs after a failed initialisation too, so the
    // callback has to check.
    if (onInitComplete) {
        onInitComplete();
    }
}

void SocialSdk::ActivateApp() {
    const std::lock_guard lock(mutex_);
    if (initialized_) {
        ++activations_;
    }
}

void SocialSdk::LogAppEvent(const std::string& name, std::optional<float> valueToSum,
                            const AppEventParameters& parameters) {
    nlohmann::ordered_json line;
    line["event"] = name;
    if (valueToSum) {
        line["value_to_sum"] = *valueToSum;
    }
    nlohmann::ordered_json values = nlohmann::ordered_json::object();
    for (const auto& [key, value] : parameters) {
        // The visit keeps each value's own JSON type, so a bool or a number isn't written as a
        // string. For a repeated key the last value wins.
        std::visit([&values, &key](const auto& v) { values[key] = v; }, value);
    }
    line["parameters"] = std::move(values);
    const std::lock_guard lock(mutex_);
    if (!initialized_ || dataFolder_.empty()) {
        return;
    }
    std::ofstream file(dataFolder_ / EVENTS_FILE, std::ios::app);
    file << line.dump() << '\n';
    // Also reached when the file couldn't be opened, as writing to a failed stream does nothing.
    if (!file) {
        LogOutput::Write(LogLevel::Error, "SocialSdk: the app event " + name + " could not be written");
    }
}

// Leaves initialized_ as it is; a changed initSucceeds counts from the next Init.
void SocialSdk::Configure(std::filesystem::path dataFolder, bool initSucceeds) {
    const std::lock_guard lock(mutex_);
    dataFolder_ = std::move(dataFolder);
    initSucceeds_ = initSucceeds;
}

void SocialSdk::ShowOverlay(bool isGameShown) {
    std::function<void(bool)> onHide;
    {
        const std::lock_guard lock(mutex_);
        // Copied under the lock and called after it, so the handler may call back into the SDK or
        // even replace itself through Init.
        onHide = onHide_;
    }
    if (onHide) {
        onHide(isGameShown);
    }
}

void SocialSdk::Reset() {
    const std::lock_guard lock(mutex_);
    dataFolder_.clear();
    initSucceeds_ = true;
    initialized_ = false;
    activations_ = 0;
    onHide_ = nullptr;
}

int SocialSdk::Activations() const {
    const std::lock_guard lock(mutex_);
    return activations_;
}

std::filesystem::path SocialSdk::EventsFile() const {
    const std::lock_guard lock(mutex_);
    return dataFolder_.empty() ? std::filesystem::path() : dataFolder_ / EVENTS_FILE;
}

}  // namespace Platform
