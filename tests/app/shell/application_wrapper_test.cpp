// The screen's shape, the anchor offsets of very wide screens, the device's physical size, the
// build's scene list and the packaged build settings.

#include "app/shell/application_wrapper.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/core/engine.h"

namespace {

using namespace BrasskeepApp;

// Builds an engine for a given screen, scene set or packaged folder and checks what the static
// helpers answer from it. Most of them are not handed the engine, so it has to exist before they
// are asked. DeviceInfo and BuildSettings keep answers in static state, so their tests reset it
// before and after.
Platform::EngineConfig OnScreen(int width, int height, float dpi) {
    Platform::EngineConfig config;
    config.screen = {width, height, dpi};
    return config;
}

// The size in inches is the diagonal in pixels divided by the dpi. 1920 x 1080 has a diagonal of
// about 2203 pixels, 5.5 inches at 400 dpi; 2048 x 1536 has 2560, about 9.7 inches at 264 dpi. A
// dpi of 0 gives no size to judge by.
struct ScreenCase {
    int width;
    int height;
    float dpi;
    bool small;
    bool narrow;
    int leftOffset;  // bottom-left, left and top-left; the right sides get the opposite
};

class ScreenShape : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(ScreenShape, IsSmallOrNarrowAndOffsetsVeryWideScreensAnchors) {
    const ScreenCase& c = GetParam();
    Platform::Engine engine(OnScreen(c.width, c.height, c.dpi));
    EXPECT_EQ(ApplicationWrapper::IsSmallScreen(), c.small);
    EXPECT_EQ(ApplicationWrapper::IsNarrowScreen(), c.narrow);
    for (AnchorSide side : {AnchorSide::BottomLeft, AnchorSide::Left, AnchorSide::TopLeft}) {
        EXPECT_EQ(ApplicationWrapper::GetAnchorPixelOffsetX(side), c.leftOffset);
    }
    for (AnchorSide side : {AnchorSide::TopRight, AnchorSide::Right, AnchorSide::BottomRight}) {
        EXPECT_EQ(ApplicationWrapper::GetAnchorPixelOffsetX(side), -c.leftOffset);
    }
    // Sides in the middle column stay at 0 even on a very wide screen.
    for (AnchorSide side : {AnchorSide::Top, AnchorSide::Bottom, AnchorSide::Center}) {
        EXPECT_EQ(ApplicationWrapper::GetAnchorPixelOffsetX(side), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Screens, ScreenShape,
    ::testing::Values(
        // 2.22: small whatever its size; 2.16 is not very wide.
        ScreenCase{2400, 1080, 160.0f, true, false, 100}, ScreenCase{2160, 1000, 160.0f, false, false, 0},
        // No density: small only through the aspect test.
        ScreenCase{1280, 720, 0.0f, false, false, 0}, ScreenCase{2400, 1080, 0.0f, true, false, 100},
        // A 5.5-inch phone; a tablet of 4:3.
        ScreenCase{1920, 1080, 400.0f, true, false, 0}, ScreenCase{2048, 1536, 264.0f, false, true, 0}));

TEST(DeviceInfoSize, NeedIncreaseUiSizeOnASmallPhoneIsTrueAndKeptForTheProcess) {
    DeviceInfo::ResetForTests();
    Platform::Engine engine(OnScreen(1920, 1080, 400.0f));
    EXPECT_TRUE(DeviceInfo::NeedIncreaseUiSize());
    engine.screen() = {1920, 1080, 100.0f};  // now 22 inches: the first answer stays
    EXPECT_TRUE(DeviceInfo::NeedIncreaseUiSize());
    EXPECT_FALSE(DeviceInfo::IsHighDPI());
    DeviceInfo::ResetForTests();
}

TEST(DeviceInfoSize, MetricsWithoutANumberCountAsASmallDevice) {
    DeviceInfo::ResetForTests();
    Platform::Engine engine;
    // Having no metrics and having metrics of zero both have to give the small-device answer; the
    // last set, with real numbers, shows that the answer can also be false.
    DeviceInfo::displayMetrics = [] { return std::optional<DeviceInfo::DisplayMetrics>(); };
    EXPECT_TRUE(DeviceInfo::IsHighDPI());
    DeviceInfo::displayMetrics = [] { return std::optional(DeviceInfo::DisplayMetrics{0, 0, 0, 0}); };
    EXPECT_TRUE(DeviceInfo::IsHighDPI());
    DeviceInfo::displayMetrics = [] {
        return std::optional(DeviceInfo::DisplayMetrics{1536, 2048, 200, 200});
    };
    EXPECT_FALSE(DeviceInfo::IsHighDPI());
    DeviceInfo::ResetForTests();
}

TEST(ApplicationWrapperScenes, TheBuildStartsWithTheBootstrapAndLaunchScenesAndNamesEachByItsFile) {
    const std::vector<std::string>& build = ApplicationWrapper::inBuildScenes();
    // Fatal, because the first two entries are indexed below.
    ASSERT_GE(build.size(), 6u);
    EXPECT_EQ(ApplicationWrapper::SceneName(build[0]), "BundlesLoadingScene");
    EXPECT_EQ(ApplicationWrapper::SceneName(build[1]), "LaunchGameScene");
    EXPECT_EQ(ApplicationWrapper::SceneName("Assets/Scenes/Levels/coal_yards.json"), "coal_yards");
    Platform::Engine engine;
    ApplicationWrapper::RegisterBuildScenes(engine.scenes());
    EXPECT_EQ(engine.scenes().sceneCountInBuildSettings(), static_cast<int>(build.size()));
    // Every scene of the build is packaged and loads.
    for (const std::string& path : build) {
        const std::string name = ApplicationWrapper::SceneName(path);
        EXPECT_GE(engine.scenes().BuildIndexOf(name), 0) << name;
    }
}

TEST(ApplicationWrapperScenes, TheLoadedLevelIsTheFirstSceneNotItsAdditiveGround) {
    Platform::Engine engine;
    engine.scenes().RegisterScene("Level", [](Platform::Scene&) {});
    engine.scenes().RegisterScene("Ground", [](Platform::Scene&) {});
    ApplicationWrapper::LoadLevel("Level");
    // Added after the level, so the level stays the first scene; the order of these two loads is
    // what the test depends on.
    const auto ground = ApplicationWrapper::LoadLevelAdditiveAsync("Ground");
    engine.StepFrames(2, 0.02f);
    ASSERT_TRUE(ground->isDone());
    EXPECT_EQ(ApplicationWrapper::loadedLevelName(), "Level");
}

TEST(BuildSettingsAsset, IsReadFromThePackagedFolderOnceAndMissingReadsAsNone) {
    BuildSettings::ResetForTests();
    {
        Platform::Engine engine;
        const BuildSettings* settings = BuildSettings::Instance();
        ASSERT_NE(settings, nullptr);
        EXPECT_FALSE(settings->BuildType.empty());
        // The same pointer on the second call shows that the settings are kept and not read into a
        // new object.
        EXPECT_EQ(BuildSettings::Instance(), settings);
    }
    // Without this reset the instance kept from the block above could be returned, and the missing
    // folder would never be looked at.
    BuildSettings::ResetForTests();
    {
        Platform::EngineConfig config;
        config.packagedDir = "/nonexistent-packaged";
        Platform::Engine engine(config);
        EXPECT_EQ(BuildSettings::Instance(), nullptr);
    }
    BuildSettings::ResetForTests();
}

}  // namespace
