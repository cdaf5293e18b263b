// The bundle tables' lookups: the bundles of a scene in order, the case-blind preload lookup, a
// name listed in two bundles, the connection manager's error callbacks.

#include "app/shell/bundles.h"

#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "tests/support/capture_log.h"

namespace {

using namespace BrasskeepApp;
using Names = std::vector<std::string>;

// BundleInfo takes its name through the constructor, while the prefab names are a plain field set
// afterwards. Both arguments are moved in, so callers can pass temporaries.
BundleInfo Bundle(std::string name, Names names) {
    BundleInfo info(std::move(name));
    info.prefabNames = std::move(names);
    return info;
}

// InitDataBase comes last because it works on the lists set above it. Nobody is listed in
// coal_yards but belongs to no unit bundle, and old_canal has units but no entry in sceneBundles,
// so both gaps are covered.
BundlesData Tables() {
    BundlesData data;
    data.sceneBundles = {Bundle("levels_a", {"coal_yards"})};
    data.unitBundles = {Bundle("units_a", {"Guard", "Sapper"}), Bundle("units_b", {"Golem"})};
    data.unitsInScenes = {Bundle("coal_yards", {"Guard", "Golem", "Sapper", "Nobody"}),
                          Bundle("old_canal", {"Sapper", "Guard"})};
    data.firstLoadBundles = {"shared", "units_a"};
    data.mandatoryBundles = {"ui"};
    data.InitDataBase();
    return data;
}

TEST(BundleTables, ASceneGetsItsUnitsBundlesOnceThenTheFirstLoadOnesThenItsOwnAndTheMandatoryOnes) {
    const BundlesData data = Tables();
    // Guard gives units_a and Golem units_b; Sapper gives units_a again, which is dropped, and
    // Nobody gives nothing. The first-load names are then appended without that check, so units_a
    // appears a second time. The scene's own levels_a and the mandatory ui close the list.
    EXPECT_EQ(data.GetBundlesForScene("coal_yards"),
              (Names{"units_a", "units_b", "shared", "units_a", "levels_a", "ui"}));
    // No bundle of its own: no mandatory bundles either.
    EXPECT_EQ(data.GetBundlesForScene("old_canal"), (Names{"units_a", "shared", "units_a"}));
    EXPECT_EQ(data.GetUnitsInScene("unknown"), Names{});
    EXPECT_EQ(data.GetSceneBundleName("unknown"), "");
}

TEST(BundleTables, ANameInTwoBundlesIsAnErrorOfTheTable) {
    EXPECT_THROW(BundlesData::InitDictionary({Bundle("a", {"Guard"}), Bundle("b", {"Guard"})}),
                 std::invalid_argument);
}

TEST(BundleTables, ThePreloadConfigFindsASceneIgnoringCase) {
    PreloadBundlesConfig config;
    config.configs = {{"Lobby", {"lobby_art"}}};
    EXPECT_EQ(config.GetBundlesForScene("lobby"), Names{"lobby_art"});
    // The whole name has to match apart from case; a name that merely begins with a configured
    // scene finds nothing.
    EXPECT_EQ(config.GetBundlesForScene("lobbyx"), Names{});
}

TEST(BundleTables, ThePackagedTablesLoad) {
    BundlesData::ResetForTests();
    Platform::Engine engine;
    EXPECT_NE(BundlesData::Instance(), nullptr);
    BundlesData::ResetForTests();
}

TEST(ConnectionManagerCallbacks, ADownloadErrorIsLoggedAndTheDialogEventRunsTheMessageCallback) {
    BrasskeepTest::CaptureLog log;
    Platform::Engine engine;
    int messages = 0;
    int downloads = 0;
    ConnectionManager::SetErrorMessageCallback([&] { ++messages; });
    ConnectionManager::SetBundleDownloadErrorCallback([&] { ++downloads; });  // ignored
    ConnectionManager::OnBundleDownloadError("units_a");
    // The download error above only writes to the log; it is this event that raises the message
    // count to 1.
    ConnectionManager::OnDialogEvent(0);
    EXPECT_EQ(log.Errors(), Names{"OnBundleDownloadError: units_a"});
    EXPECT_EQ(messages, 1);
    EXPECT_EQ(downloads, 0);
    engine.device().internetReachability = Platform::NetworkReachability::NotReachable;
    EXPECT_FALSE(ConnectionManager::InternetIsReachable());
    // The callbacks are held statically and capture this test's counters by reference, so they
    // have to be dropped before the counters go out of scope.
    ConnectionManager::ResetForTests();
}

}  // namespace
