#pragma once
// Which downloadable asset bundles a scene and its units need (BundlesData, the packaged
// "BundlesData"; PreloadBundlesConfig on a scene), and the static connection manager with the
// bundle downloads' error callbacks. Nothing loads bundles today: the app runs from its packaged
// content; these give a content-download step its data and lookups.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/scene/component.h"

namespace BrasskeepApp {

struct BundleInfo {
    std::string bundleName;
    std::vector<std::string> prefabNames;
    explicit BundleInfo(std::string name = {}) : bundleName(std::move(name)) {}
};

class BundlesData {
  public:
    std::vector<BundleInfo> sceneBundles;
    std::vector<BundleInfo> unitBundles;
    std::vector<BundleInfo> unitsInScenes;
    std::vector<std::string> firstLoadBundles;
    std::vector<std::string> mandatoryBundles;
    std::vector<BundleInfo> preloadAssets;

    // Loaded on first use with its lookups built; nullptr when the asset is missing. A damaged
    // asset, or a name listed in two bundles, fails with std::invalid_argument.
    static const BundlesData* Instance();
    static void ResetForTests();

    void InitDataBase();
    // Every name of every record's list to that record's bundle; a name listed twice fails.
    static std::map<std::string, std::string> InitDictionary(const std::vector<BundleInfo>& bundles);
    std::string GetSceneBundleName(const std::string& sceneName) const;
    std::string GetUnitBundleName(const std::string& unitName) const;
    std::vector<std::string> GetUnitsInScene(const std::string& sceneName) const;
    std::vector<std::string> GetBundlesForScene(const std::string& name) const;

  private:
    std::map<std::string, std::string> _scenesDictionary;
    std::map<std::string, std::string> _unitsDictionary;
    static inline std::optional<std::unique_ptr<BundlesData>> _instance;
};

class PreloadBundlesConfig final : public Platform::Component {
  public:
    struct BundleConfig {
        std::string sceneName;
        std::vector<std::string> bundleNames;
    };
    struct PreloadAsset {
        std::string assetName;
        std::string bundleName;
    };
    std::vector<BundleConfig> configs;
    std::vector<PreloadAsset> preloadAssets;

    // The first config of that scene, ignoring letter case; empty when none.
    std::vector<std::string> GetBundlesForScene(const std::string& name) const;
};

class ConnectionManager {
  public:
    ConnectionManager() = delete;
    using Callback = std::function<void()>;

    static void SetErrorMessageCallback(Callback callback) { _errorMessageCallback = std::move(callback); }
    static void SetBundleDownloadErrorCallback(const Callback& /*callback*/) {}
    static void OnBundleDownloadError(const std::string& bundleName);
    static void OnDialogEvent(int /*e*/);
    static bool InternetIsReachable();
    static void OnRetryButtonClick() {}
    static void OnAssetSyncLoadError(const std::string& /*bundleName*/) {}
    static void ShowDialog() {}
    static void ResetForTests();

  private:
    static inline Callback _errorMessageCallback;
    static inline Callback _bundleDownloadErrorCallback;
};

}  // namespace BrasskeepApp
