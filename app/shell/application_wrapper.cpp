/*
 * Answers questions about the app and device from the current engine's state, and passes scene
 * loads on to its scene manager. The build's scene list feeds registration, which fixes the
 * indexes that loads by number use. Screen tests work from the aspect ratio or from a diagonal in
 * inches. The connectivity check is a routine spread over frames that leaves its outcome in static
 * fields, which the status getters read until the next check.
 */
#include "app/shell/application_wrapper.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <span>

#include "app/shell/settings_asset.h"
#include "foundation/core/log.h"
#include "platform/core/engine.h"
#include "platform/net/http_get.h"

namespace BrasskeepApp {

using BrasskeepServer::Log;

namespace {

Platform::Engine& Engine() {
    return Platform::Engine::Current();
}

// Width over height, cast before dividing so the fraction survives: 1920 by 1080 gives about 1.78,
// where integer division would give 1.
float Aspect() {
    const Platform::ScreenState& screen = Engine().screen();
    return static_cast<float>(screen.width) / static_cast<float>(screen.height);
}

// Turns "Levels/old_canal" into "Assets/Scenes/Levels/old_canal.json", keeping the order given.
std::vector<std::string> ProjectPaths(std::span<const std::string_view> scenes) {
    std::vector<std::string> paths;
    for (std::string_view scene : scenes) {
        paths.push_back("Assets/Scenes/" + std::string(scene) + ".json");
    }
    return paths;
}

}  // namespace

// Every scene of the project but the bootstrap, which only the build holds.
constexpr std::string_view kProjectScenes[] = {
    "LaunchGameScene",     "ConnectionScene",      "Lobby",
    "LoadingScreen",       "PvpLoadingScreen",     "Levels/coal_yards",
    "Levels/foundry_gate", "Levels/old_canal",     "Levels/pump_station",
    "Levels/signal_tower", "Levels/smelter_heart", "Levels/pvp_arena",
};

// Built once, on first use. The bootstrap path goes in front of the project's list, so it takes
// index 0 and LaunchGameScene index 1; reordering either table shifts the indexes used by numeric
// loads.
const std::vector<std::string>& ApplicationWrapper::inBuildScenes() {
    static const std::vector<std::string> scenes = [] {
        constexpr std::string_view bootstrap[] = {"BundlesLoadingScene"};
        std::vector<std::string> build = ProjectPaths(bootstrap);
        const std::vector<std::string>& rest = Scenes();
        build.insert(build.end(), rest.begin(), rest.end());
        return build;
    }();
    return scenes;
}

const std::vector<std::string>& ApplicationWrapper::Scenes() {
    static const std::vector<std::string> scenes = ProjectPaths(kProjectScenes);
    return scenes;
}

// "Assets/Scenes/Levels/old_canal.json" becomes "old_canal". A path without a slash is taken
// whole, and a name without a dot keeps its full length.
std::string ApplicationWrapper::SceneName(std::string_view projectPath) {
    const std::size_t slash = projectPath.rfind('/');
    std::string_view name = slash == std::string_view::npos ? projectPath : projectPath.substr(slash + 1);
    if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos) {
        name = name.substr(0, dot);
    }
    return std::string(name);
}

// Folders are dropped from both the name and the packaged file, so "Levels/old_canal" registers as
// "old_canal" from "Scenes/old_canal.json". Two scenes in different folders must therefore not
// share a last part.
void ApplicationWrapper::RegisterBuildScenes(Platform::SceneManager& scenes) {
    for (const std::string& path : inBuildScenes()) {
        const std::string name = SceneName(path);
        scenes.RegisterSceneFile(name, "Scenes/" + name + ".json");
    }
}

void ApplicationWrapper::LoadConnectionScene() {
    LoadLevel(std::string(CONNECTION_SCENE));
}

void ApplicationWrapper::LoadLevel(const std::string& name) {
    Engine().scenes().LoadScene(name);
}

void ApplicationWrapper::LoadLevel(int buildIndex) {
    Engine().scenes().LoadScene(buildIndex);
}

// Single mode replaces the loaded scenes, while the additive variant below keeps them; the
// returned operation lets the caller follow the load.
std::shared_ptr<const Platform::LoadOperation> ApplicationWrapper::LoadLevelAsync(
    const std::string& sceneName) {
    return Engine().scenes().LoadSceneAsync(sceneName, Platform::LoadSceneMode::Single);
}

std::shared_ptr<const Platform::LoadOperation> ApplicationWrapper::LoadLevelAdditiveAsync(
    const std::string& name) {
    return Engine().scenes().LoadSceneAsync(name, Platform::LoadSceneMode::Additive);
}

std::string ApplicationWrapper::loadedLevelName() {
    return Engine().scenes().GetSceneAt(0).name();
}

bool ApplicationWrapper::IsSmallScreen() {
    const Platform::ScreenState& screen = Engine().screen();
    // Summed as 32-bit integers, as the device's own test does.
    const std::int32_t squares = screen.width * screen.width + screen.height * screen.height;
    // Diagonal in pixels over dots per inch: 1920 by 1080 at 400 dpi is about 2203 / 400, or 5.5
    // inches, hence small. A very wide screen counts as small at any size.
    const float inches = std::sqrt(static_cast<float>(squares)) / screen.dpi;
    return inches <= 6.0f || Aspect() > VERY_WIDE_ASPECT;
}

bool ApplicationWrapper::IsNarrowScreen() {
    return Aspect() < 1.6f;
}

bool ApplicationWrapper::IsIphoneX() {
    return Aspect() > VERY_WIDE_ASPECT;
}

bool ApplicationWrapper::IsDeviceHDCompatible() {
    return Engine().device().systemMemorySize >= 1024;
}

// Strictly above 1536, unlike the inclusive test for compatibility: a device reporting exactly
// 1536 can use HD but doesn't start with it.
bool ApplicationWrapper::IsDeviceHDDefault() {
    return Engine().device().systemMemorySize > 1536;
}

// Moves side anchors inwards on very wide screens, left ones by +100 and right ones by -100. At
// 2400 by 1080 the aspect is about 2.22, above 2.16, so the offset applies; top, bottom and centre
// anchors stay put.
int ApplicationWrapper::GetAnchorPixelOffsetX(AnchorSide side) {
    if (Aspect() <= VERY_WIDE_ASPECT) {
        return 0;
    }
    switch (side) {
        case AnchorSide::BottomLeft:
        case AnchorSide::Left:
        case AnchorSide::TopLeft:
            return VERY_WIDE_ANCHOR_OFFSET;
        case AnchorSide::TopRight:
        case AnchorSide::Right:
        case AnchorSide::BottomRight:
            return -VERY_WIDE_ANCHOR_OFFSET;
        case AnchorSide::Top:
        case AnchorSide::Bottom:
        case AnchorSide::Center:
            return 0;
    }
    return 0;
}

// The cache has two levels: an empty optional means not tried yet, while one holding a null
// pointer means the asset was looked for and is missing, so it isn't searched for again. If
// reading throws, nothing is cached and the next call tries afresh.
const BuildSettings* BuildSettings::Instance() {
    if (!_instance) {
        std::unique_ptr<BuildSettings> settings;
        if (const std::optional<nlohmann::json> asset = LoadSettingsAsset("BuildSettings")) {
            settings = std::make_unique<BuildSettings>();
            settings->BundlesVersionCode = AssetInt(*asset, "BundlesVersionCode");
            settings->BuildType = AssetString(*asset, "BuildType");
            settings->ConnectivityCheckUrl = AssetString(*asset, "ConnectivityCheckUrl");
        }
        _instance = std::move(settings);
    }
    return _instance->get();
}

void BuildSettings::ResetForTests() {
    _instance.reset();
}

// Measures once and then answers from the cached flag. A direct call to IsHighDPI measures again
// and updates that same flag.
bool DeviceInfo::NeedIncreaseUiSize() {
    if (firstRunGetDPI) {
        IsHighDPI();
        firstRunGetDPI = false;
    }
    return isHighDPI;
}

// True when the physical diagonal is under 6 inches, whatever the density itself is. 1920 by 1080
// at 400 dpi gives 4.8 by 2.7 inches, about 5.5, so true; 1280 by 720 at 160 dpi gives 8 by 4.5,
// about 9.2, so false.
bool DeviceInfo::IsHighDPI() {
    std::optional<DisplayMetrics> metrics;
    if (displayMetrics) {
        metrics = displayMetrics();
    } else {
        const Platform::ScreenState& screen = Engine().screen();
        metrics = DisplayMetrics{static_cast<float>(screen.width), static_cast<float>(screen.height),
                                 screen.dpi, screen.dpi};
    }
    float inches = std::nanf("");
    if (metrics) {
        const float w = metrics->widthPixels / metrics->xdpi;
        const float h = metrics->heightPixels / metrics->ydpi;
        inches = std::sqrt(w * w + h * h);
    }
    // Not a number (no metrics, a zero density) counts as small.
    isHighDPI = !(inches >= SMALL_DEVICE_INCHES);
    return isHighDPI;
}

// 1920 by 1200 (1.6) needs the short collection, 1920 by 1080 (about 1.78) does not.
bool DeviceInfo::NeedShortCardCollection() {
    return Aspect() < 1.72f;
}

bool DeviceInfo::IsConnectedToInternet() {
    return currentInternetStatus == InternetStatus::InternetByWiFi ||
           currentInternetStatus == InternetStatus::InternetByCellular;
}

// Takes the callback by value so that it lives in the routine across frames. While the check runs
// the status is CheckingInProgress, so IsConnectedToInternet answers false even if an earlier
// check succeeded.
Platform::Routine DeviceInfo::CheckInternetConnection(CheckCallback callback) {
    currentInternetStatus = InternetStatus::CheckingInProgress;
    connectionError.clear();
    std::string error;
    InternetStatus result = InternetStatus::NotConnected;
    const Platform::NetworkReachability reach = Engine().device().internetReachability;
    const bool cellular = reach == Platform::NetworkReachability::ReachableViaCarrierDataNetwork;
    const InternetStatus unavailable = cellular ? InternetStatus::HasCellularButServerUnavailable
                                                : InternetStatus::HasWiFiButServerUnavailable;
    if (reach != Platform::NetworkReachability::NotReachable) {
        std::string url = checkPageUrl;
        if (url.empty()) {
            const BuildSettings* settings = BuildSettings::Instance();
            url = settings != nullptr ? settings->ConnectivityCheckUrl : std::string();
        }
        // The same limit goes to the request in milliseconds, 5.0 seconds becoming 5000, and to
        // the frame loop below, so whichever runs out first ends the wait.
        const auto timeout = std::chrono::milliseconds(static_cast<std::int64_t>(checkTimeout * 1000.0f));
        auto request = std::make_unique<Platform::Net::HttpGet>(url, timeout);
        float waited = 0.0f;
        while (!request->isDone() && waited < checkTimeout) {
            co_await Platform::NextFrame{};
            // Unscaled time keeps the wait advancing when game time is slowed or paused.
            waited += Engine().time().unscaledDeltaTime();
        }
        // From here the device has a network, so a timeout, an error or an unexpected page all end
        // as server unavailable rather than NotConnected.
        result = unavailable;
        if (request->isDone()) {
            error = request->error();
            if (!error.empty()) {
                Log::Error("ConnectionError: " + error);
            }
            const std::string body = request->body();
            // Only a body containing the success page counts as online; a different page returned
            // without an error still leaves the server unavailable.
            if (!body.empty() && body.find(SUCCESS_DOCUMENT) != std::string::npos) {
                result = cellular ? InternetStatus::InternetByCellular : InternetStatus::InternetByWiFi;
            }
        }
    }
    // Runs before the static fields are updated, so the callback should use its arguments:
    // GetCurrentInternetStatus still says CheckingInProgress here.
    if (callback) {
        callback(result, error);
    }
    currentInternetStatus = result;
    connectionError = error;
    Log::Debug("InternetStatus: " + std::string(EnumName(result)));
}

void DeviceInfo::ResetForTests() {
    checkPageUrl.clear();
    checkTimeout = 5.0f;
    displayMetrics = nullptr;
    firstRunGetDPI = true;
    isHighDPI = false;
    currentInternetStatus = InternetStatus::NotChecked;
    connectionError.clear();
    deviceWakeupFromSleep = false;
}

std::string_view EnumName(DeviceInfo::InternetStatus status) {
    using S = DeviceInfo::InternetStatus;
    switch (status) {
        case S::NotChecked:
            return "NotChecked";
        case S::CheckingInProgress:
            return "CheckingInProgress";
        case S::NotConnected:
            return "NotConnected";
        case S::HasWiFiButServerUnavailable:
            return "HasWiFiButServerUnavailable";
        case S::HasCellularButServerUnavailable:
            return "HasCellularButServerUnavailable";
        case S::InternetByWiFi:
            return "InternetByWiFi";
        case S::InternetByCellular:
            return "InternetByCellular";
        case S::ExceptionInConnectionTest:
            return "ExceptionInConnectionTest";
    }
    // Reached only by a value outside the enumeration, such as a cast integer.
    return "?";
}

}  // namespace BrasskeepApp
