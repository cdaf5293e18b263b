/*
 * Works out which asset bundles a scene needs from packaged tables, and relays download errors and
 * dialog events to callbacks. The tables are read once and indexed by prefab name; a scene's list
 * is then put together from the bundles of its units, the first-load bundles and the scene's own.
 */
#include "app/shell/bundles.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "app/shell/settings_asset.h"
#include "foundation/core/log.h"
#include "platform/core/engine.h"

namespace BrasskeepApp {

using BrasskeepServer::Log;

namespace {

std::vector<BundleInfo> Bundles(const nlohmann::json& asset, std::string_view member) {
    std::vector<BundleInfo> bundles;
    for (const nlohmann::json& entry : AssetObjects(asset, member)) {
        BundleInfo info(AssetString(entry, "bundleName"));
        info.prefabNames = AssetStrings(entry, "prefabNames");
        bundles.push_back(std::move(info));
    }
    return bundles;
}

// An empty string means the name is in no bundle; callers test for that instead of handling an
// error.
std::string Lookup(const std::map<std::string, std::string>& dictionary, const std::string& name) {
    const auto found = dictionary.find(name);
    return found != dictionary.end() ? found->second : std::string();
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        // The casts matter because tolower is undefined for negative values, which a plain char
        // can hold for non-ASCII bytes.
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

}  // namespace

// A missing asset is remembered as a null pointer and not looked for again. The data is cached
// only after InitDataBase succeeds, so a table that throws is never kept half built.
const BundlesData* BundlesData::Instance() {
    if (!_instance) {
        std::unique_ptr<BundlesData> data;
        if (const std::optional<nlohmann::json> asset = LoadSettingsAsset("BundlesData")) {
            data = std::make_unique<BundlesData>();
            data->sceneBundles = Bundles(*asset, "sceneBundles");
            data->unitBundles = Bundles(*asset, "unitBundles");
            data->unitsInScenes = Bundles(*asset, "unitsInScenes");
            data->firstLoadBundles = AssetStrings(*asset, "firstLoadBundles");
            data->mandatoryBundles = AssetStrings(*asset, "mandatoryBundles");
            data->preloadAssets = Bundles(*asset, "preloadAssets");
            data->InitDataBase();
        }
        _instance = std::move(data);
    }
    return _instance->get();
}

void BundlesData::ResetForTests() {
    _instance.reset();
}

void BundlesData::InitDataBase() {
    _scenesDictionary = InitDictionary(sceneBundles);
    _unitsDictionary = InitDictionary(unitBundles);
}

// Inverts the table from bundle-to-names into name-to-bundle. Each name may appear once across the
// table, and a repeat within a single bundle throws too, since a lookup must have one answer.
std::map<std::string, std::string> BundlesData::InitDictionary(const std::vector<BundleInfo>& bundles) {
    std::map<std::string, std::string> dictionary;
    for (const BundleInfo& bundle : bundles) {
        for (const std::string& name : bundle.prefabNames) {
            if (!dictionary.emplace(name, bundle.bundleName).second) {
                throw std::invalid_argument("Bundles table: \"" + name + "\" is listed in two bundles");
            }
        }
    }
    return dictionary;
}

std::string BundlesData::GetSceneBundleName(const std::string& sceneName) const {
    return Lookup(_scenesDictionary, sceneName);
}

std::string BundlesData::GetUnitBundleName(const std::string& unitName) const {
    return Lookup(_unitsDictionary, unitName);
}

std::vector<std::string> BundlesData::GetUnitsInScene(const std::string& sceneName) const {
    // In this table bundleName holds the scene's name and prefabNames its units. The first
    // matching entry wins.
    for (const BundleInfo& scene : unitsInScenes) {
        if (scene.bundleName == sceneName) {
            return scene.prefabNames;
        }
    }
    return {};
}

// The order is unit bundles, first-load bundles, the scene's own bundle, then the mandatory ones.
// With units u1 and u2 both in bundle A, first-load F, own bundle S and mandatory M, the result is
// A, F, S, M.
std::vector<std::string> BundlesData::GetBundlesForScene(const std::string& name) const {
    std::vector<std::string> bundles;
    for (const std::string& unit : GetUnitsInScene(name)) {
        const std::string bundle = GetUnitBundleName(unit);
        // Units without a bundle are skipped, and a bundle shared by several units is listed once.
        // The lists appended later aren't checked for repeats.
        if (!bundle.empty() && std::find(bundles.begin(), bundles.end(), bundle) == bundles.end()) {
            bundles.push_back(bundle);
        }
    }
    bundles.insert(bundles.end(), firstLoadBundles.begin(), firstLoadBundles.end());
    // Mandatory bundles come along only when the scene has a bundle of its own; otherwise the list
    // ends with the first-load ones.
    if (const std::string own = GetSceneBundleName(name); !own.empty()) {
        bundles.push_back(own);
        bundles.insert(bundles.end(), mandatoryBundles.begin(), mandatoryBundles.end());
    }
    return bundles;
}

// Matches scene names without regard to case, unlike the exact lookups in BundlesData. An unlisted
// scene gives an empty list.
std::vector<std::string> PreloadBundlesConfig::GetBundlesForScene(const std::string& name) const {
    for (const BundleConfig& config : configs) {
        if (SameIgnoringCase(config.sceneName, name)) {
            return config.bundleNames;
        }
    }
    return {};
}

void ConnectionManager::OnBundleDownloadError(const std::string& bundleName) {
    Log::Error("OnBundleDownloadError: " + bundleName);
    if (_bundleDownloadErrorCallback) {
        _bundleDownloadErrorCallback();
    }
}

void ConnectionManager::OnDialogEvent(int /*e*/) {
    if (_errorMessageCallback) {
        _errorMessageCallback();
    }
}

// Tells only whether the device reports a network; it sends no request, so a true here doesn't
// prove that a server answers.
bool ConnectionManager::InternetIsReachable() {
    return Platform::Engine::Current().device().internetReachability !=
           Platform::NetworkReachability::NotReachable;
}

void ConnectionManager::ResetForTests() {
    _errorMessageCallback = nullptr;
    _bundleDownloadErrorCallback = nullptr;
}

}  // namespace BrasskeepApp
