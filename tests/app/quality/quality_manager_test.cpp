// The graphics quality applied to the engine and kept across starts, and the frame-rate sampler.

#include "app/quality/quality_manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/scene/game_object.h"
#include "platform/settings/settings_store.h"
#include "tests/support/capture_log.h"
#include "tests/support/scoped_data_dir.h"

namespace BrasskeepApp {
namespace {

const std::vector<std::string> kPipelines{"pipeline-low", "pipeline-medium", "pipeline-high"};

// One start of the app: a fresh process's engine on the same data folder.
struct Start {
    explicit Start(const std::filesystem::path& data)
        : engine(Platform::EngineConfig{.packagedDir = {}, .dataDir = data, .screen = {}}) {
        QualityManager::ResetForTests();
    }
    // The scene's manager, its pipelines set before it wakes.
    QualityManager& Manager(const std::vector<std::string>& pipelines = kPipelines) {
        Platform::GameObject& object = engine.CreateObject("Quality");
        object.SetActive(false);
        QualityManager& manager = object.AddComponent<QualityManager>();
        manager.renderPipelineAssets = pipelines;
        object.SetActive(true);
        return manager;
    }
    int Stored() { return engine.settings().GetInt(std::string(QualityManager::SETTINGS_KEY), -1); }

    Platform::Engine engine;
};

TEST(QualityManagerTest, ALevelChosenOnceHoldsInTheNextStart) {
    const BrasskeepTest::TempDir data;
    {
        Start first(data.Path());
        first.Manager();
        // Nothing stored: the engine's own level is stored and applied with its pipeline.
        EXPECT_EQ(first.Stored(), 2);
        EXPECT_EQ(first.engine.quality().renderPipeline, "pipeline-high");
        QualityManager::Instance()->SetQualityLevel(0);
        EXPECT_EQ(first.Stored(), 0);
        EXPECT_EQ(first.engine.quality().qualityLevel, 0);
        EXPECT_EQ(first.engine.quality().renderPipeline, "pipeline-low");
    }
    Start next(data.Path());
    EXPECT_EQ(next.engine.quality().qualityLevel, 2);  // the engine's default until the manager wakes
    BrasskeepTest::CaptureLog log;
    QualityManager& manager = next.Manager();
    EXPECT_EQ(next.engine.quality().qualityLevel, 0);
    EXPECT_EQ(next.engine.quality().renderPipeline, "pipeline-low");
    EXPECT_TRUE(log.Contains("SetQualityLevel = 0"));

    // The level already applied changes nothing, not even a line.
    log.Clear();
    manager.SetQualityLevel(0);
    EXPECT_TRUE(log.Lines().empty());
}

TEST(QualityManagerTest, ALevelOutOfRangeIsRefusedBeforeAnythingChanges) {
    const BrasskeepTest::TempDir data;
    Start start(data.Path());
    QualityManager& manager = start.Manager({"pipeline-low", "pipeline-medium"});
    // The stored default (2) has no pipeline here: refused, nothing applied.
    EXPECT_EQ(QualityManager::CurrentQualityLevel(), -1);
    manager.SetQualityLevel(1);
    for (const int level : {-1, 2, 3, 100}) {
        SCOPED_TRACE(level);
        BrasskeepTest::CaptureLog log;
        manager.SetQualityLevel(level);
        EXPECT_EQ(log.Errors().size(), 1u);
        EXPECT_EQ(start.Stored(), 1);
        EXPECT_EQ(start.engine.quality().qualityLevel, 1);
        EXPECT_EQ(start.engine.quality().renderPipeline, "pipeline-medium");
        EXPECT_EQ(QualityManager::CurrentQualityLevel(), 1);
    }
}

TEST(FPSCounterTest, WindowsReportGameTimeFramesAndTheFirstClosesAtOnce) {
    struct Case {
        float timeScale;
        int expected;
    };
    // Frames of 1/32 s, exact in binary: 32 a second, 16 to a window of 0.5 s.
    for (const Case c : {Case{1.0f, 32}, Case{0.5f, 16}, Case{0.0f, 0}}) {
        SCOPED_TRACE(c.timeScale);
        const BrasskeepTest::TempDir data;
        Platform::Engine engine(
            Platform::EngineConfig{.packagedDir = {}, .dataDir = data.Path(), .screen = {}});
        FPSCounter& counter = engine.CreateObject("Fps").AddComponent<FPSCounter>();
        EXPECT_EQ(engine.quality().targetFrameRate, 60);
        EXPECT_EQ(engine.quality().vSyncCount, 0);
        EXPECT_EQ(engine.quality().antiAliasing, 0);
        engine.time().SetTimeScale(c.timeScale);
        std::vector<int> closed;  // the frames at which a window closed
        for (int frame = 0; frame < 33; ++frame) {
            engine.Step(1.0f / 32.0f);
            if (counter.UpdateCounter()) {
                closed.push_back(frame);
                EXPECT_EQ(counter.GetCurrentFPS(), c.expected);
            }
        }
        // A one-frame window, then windows of 0.5 s.
        EXPECT_EQ(closed, (std::vector<int>{0, 16, 32}));
    }
}

}  // namespace
}  // namespace BrasskeepApp
