#pragma once
// What the client asks about the app and the device: scene loads by name, the loaded level's name,
// the screen's shape, the build's scene lists (ApplicationWrapper); the packaged settings that name
// the build (BuildSettings); the device's physical size and the connectivity check (DeviceInfo).
// Static state for the whole process, on the engine's main thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/vector.h"
#include "platform/scene/routine.h"
#include "platform/scene/scene_manager.h"

namespace BrasskeepApp {

// The widget toolkit's anchor sides, numbered as it numbers them.
enum class AnchorSide { BottomLeft = 0, Left, TopLeft, Top, TopRight, Right, BottomRight, Bottom, Center };

class ApplicationWrapper {
  public:
    ApplicationWrapper() = delete;

    static constexpr std::string_view CONNECTION_SCENE = "ConnectionScene";
    // Screens wider than this (width / height) are very wide.
    static constexpr float VERY_WIDE_ASPECT = 2.16f;
    static constexpr int VERY_WIDE_ANCHOR_OFFSET = 100;

    // Project paths of the build's scenes in build order (the bootstrap scene first, the launch
    // scene second), and of every scene of the project.
    static const std::vector<std::string>& inBuildScenes();
    static const std::vector<std::string>& Scenes();
    // A path's scene name: its last part without the extension.
    static std::string SceneName(std::string_view projectPath);
    // Registers the build's scenes with the engine in build order, each as its packaged scene
    // file "Scenes/<name>.json".
    static void RegisterBuildScenes(Platform::SceneManager& scenes);

    static void LoadConnectionScene();
    static void LoadLevel(const std::string& name);
    static void LoadLevel(int buildIndex);
    static std::shared_ptr<const Platform::LoadOperation> LoadLevelAsync(const std::string& sceneName);
    static std::shared_ptr<const Platform::LoadOperation> LoadLevelAdditiveAsync(const std::string& name);
    // The scene at index 0 of the loaded scenes: the level, not its additive ground scene.
    static std::string loadedLevelName();

    static bool IsSmallScreen();
    static bool IsNarrowScreen();
    static Platform::Vector3 SmallScreenScale() { return smallScreenScale; }
    static bool IsIphoneX();
    static bool IsDeviceHDCompatible();
    static bool IsDeviceHDDefault();
    static int GetAnchorPixelOffsetX(AnchorSide side);

    static inline Platform::Vector3 smallScreenScale{1.2f, 1.2f, 1.2f};
};

// The packaged settings asset "BuildSettings".
class BuildSettings {
  public:
    int BundlesVersionCode = 0;
    std::string BuildType;
    // The page of the connectivity check (DeviceInfo).
    std::string ConnectivityCheckUrl;

    // Loaded on first use and kept; nullptr when the asset is missing. A damaged asset fails with
    // std::invalid_argument.
    static const BuildSettings* Instance();
    // Forgets the cached asset, for a fresh run in tests.
    static void ResetForTests();

  private:
    static inline std::optional<std::unique_ptr<BuildSettings>> _instance;
};

class DeviceInfo {
  public:
    DeviceInfo() = delete;

    enum class InternetStatus {
        NotChecked = 0,
        CheckingInProgress = 1,
        NotConnected = 2,
        HasWiFiButServerUnavailable = 3,
        HasCellularButServerUnavailable = 4,
        InternetByWiFi = 5,
        InternetByCellular = 6,
        ExceptionInConnectionTest = 7,
    };
    using CheckCallback = std::function<void(InternetStatus, const std::string& error)>;

    static constexpr std::string_view SUCCESS_DOCUMENT =
        "<HTML><HEAD><TITLE>Success</TITLE></HEAD><BODY>Success</BODY></HTML>";
    static constexpr float SMALL_DEVICE_INCHES = 6.0f;

    // The check page's address: the build setting's, or this one when it is set.
    static inline std::string checkPageUrl;
    // Seconds of frame time (and at most of real time) the check waits for the reply.
    static inline float checkTimeout = 5.0f;

    static bool NeedIncreaseUiSize();
    static bool IsHighDPI();
    static bool NeedShortCardCollection();
    static bool IsConnectedToInternet();
    static InternetStatus GetCurrentInternetStatus() { return currentInternetStatus; }
    // The routine for the caller to run on one of its components.
    static Platform::Routine CheckInternetConnection(CheckCallback callback);

    // The display's metrics as the device reports them; nothing when the device gives none.
    struct DisplayMetrics {
        float widthPixels = 0.0f;
        float heightPixels = 0.0f;
        float xdpi = 0.0f;
        float ydpi = 0.0f;
    };
    static inline std::function<std::optional<DisplayMetrics>()> displayMetrics;

    static inline bool firstRunGetDPI = true;
    static inline bool isHighDPI = false;
    static inline InternetStatus currentInternetStatus = InternetStatus::NotChecked;
    static inline std::string connectionError;
    static inline bool deviceWakeupFromSleep = false;

    static void ResetForTests();
};

std::string_view EnumName(DeviceInfo::InternetStatus status);

}  // namespace BrasskeepApp
