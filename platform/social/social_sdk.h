#pragma once
// Stand-in of the social/analytics SDK: initialisation with its two callbacks, app activation and
// app events. The events go as JSON lines ({"event": name, "parameters": {key: value, ...}}, the
// keys in the order given) to a file of the persistent data folder, so a run's analytics can be
// read afterwards. Callbacks come on the caller's thread, as the real SDK's on the main thread.
// Process-wide, as the SDK is.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace Platform {

using AppEventValue = std::variant<bool, std::int64_t, double, std::string>;
using AppEventParameters = std::vector<std::pair<std::string, AppEventValue>>;

class SocialSdk {
  public:
    static constexpr const char* EVENTS_FILE = "analytics_events.jsonl";

    static SocialSdk& Instance();

    bool IsInitialized() const;
    // Initialises the SDK (as configured: it may fail), then calls `onInitComplete`.
    void Init(std::function<void()> onInitComplete, std::function<void(bool isGameShown)> onHideUnity);
    void ActivateApp();
    // One app event; `valueToSum` none for a plain event.
    void LogAppEvent(const std::string& name, std::optional<float> valueToSum,
                     const AppEventParameters& parameters);

    // The device's side, for the app's start and for tests: the data folder the events file goes
    // to, whether an initialisation succeeds, and the SDK's overlay covering or uncovering the game.
    void Configure(std::filesystem::path dataFolder, bool initSucceeds = true);
    void ShowOverlay(bool isGameShown);
    // Not initialised, nothing configured, no activations.
    void Reset();
    int Activations() const;
    std::filesystem::path EventsFile() const;

  private:
    mutable std::mutex mutex_;
    std::filesystem::path dataFolder_;
    bool initSucceeds_ = true;
    bool initialized_ = false;
    int activations_ = 0;
    std::function<void(bool)> onHide_;
};

}  // namespace Platform
