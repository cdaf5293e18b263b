/*
 * Applies the stored graphics level to the engine and measures the frame rate. On Awake the
 * manager reads the level from the settings store; SetQualityLevel checks it, records it in a
 * static that all managers share, then hands it to the engine and back to the store. FPSCounter
 * works apart from that: its caller polls UpdateCounter once a frame and reads the new rate when
 * it returns true.
 */
#include "app/quality/quality_manager.h"

#include <algorithm>
#include <string>

#include "foundation/client/hierarchy_utils.h"
#include "foundation/core/log.h"
#include "platform/core/engine.h"
#include "platform/settings/settings_store.h"

namespace BrasskeepApp {

using BrasskeepServer::Log;

std::string_view EnumName(QualityManager::EQualityLevel level) {
    switch (level) {
        case QualityManager::EQualityLevel::Low:
            return "Low";
        case QualityManager::EQualityLevel::Medium:
            return "Medium";
        case QualityManager::EQualityLevel::High:
            return "High";
    }
    return "?";
}

int QualityManager::GetStoredQualityLevel() {
    Platform::Engine& engine = Platform::Engine::Current();
    const int stored = engine.settings().GetInt(std::string(SETTINGS_KEY), -1);
    // -1 stands for nothing stored. Any other value comes back unchecked, since the range test is
    // in SetQualityLevel.
    if (stored != -1) {
        return stored;
    }
    const int level = engine.quality().qualityLevel;
    StoreQualityLevel(level);
    return level;
}

void QualityManager::StoreQualityLevel(int level) {
    Platform::Engine::Current().settings().SetInt(std::string(SETTINGS_KEY), level);
}

void QualityManager::SetQualityLevel(int newQualityLevel) {
    if (newQualityLevel == _currentQualityLevel) {
        return;
    }
    // Checked first, so a refused level changes neither the engine nor the store.
    if (newQualityLevel < 0 || newQualityLevel >= Platform::QualitySettings::LEVEL_COUNT ||
        static_cast<std::size_t>(newQualityLevel) >= renderPipelineAssets.size()) {
        Log::Error("QualityManager: no quality level " + std::to_string(newQualityLevel) + " (levels 0 to " +
                   std::to_string(std::min<std::size_t>(Platform::QualitySettings::LEVEL_COUNT,
                                                        renderPipelineAssets.size()) -
                                  1) +
                   ")");
        return;
    }
    _currentQualityLevel = newQualityLevel;
    Log::Debug("SetQualityLevel = " + std::to_string(newQualityLevel));
    Platform::QualitySettings& quality = engine().quality();
    quality.qualityLevel = newQualityLevel;
    quality.renderPipeline = renderPipelineAssets[static_cast<std::size_t>(newQualityLevel)];
    StoreQualityLevel(newQualityLevel);
}

void QualityManager::UpdateQuality() {
    SetQualityLevel(GetStoredQualityLevel());
}

void QualityManager::Awake() {
    UpdateQuality();
}

bool FPSCounter::UpdateCounter() {
    const Platform::Clock& clock = engine().time();
    const float frameTime = clock.unscaledDeltaTime();
    timeleft_ -= frameTime;
    if (frameTime > 0.0f) {
        // The result is the mean of per-frame rates: frames of 0.01 s and 0.03 s at time scale 1
        // give (100 + 33.3) / 2, kept as 66. A frame of zero length is skipped here to avoid
        // dividing by zero, but still counts in frames_.
        accum_ += clock.timeScale() / frameTime;
    }
    ++frames_;
    // timeleft_ starts at 0, so the very first call closes a window of one frame.
    if (timeleft_ > 0.0f) {
        return false;
    }
    currentFps_ = static_cast<std::int32_t>(accum_ / static_cast<float>(frames_));
    accum_ = 0.0f;
    frames_ = 0;
    timeleft_ = updateInterval;
    return true;
}

void FPSCounter::Awake() {
    Utils::UpdateTargetFPS();
}

}  // namespace BrasskeepApp
