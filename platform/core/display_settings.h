#pragma once
// Screen and quality settings: plain state that the app reads and sets.

#include <string>

namespace Platform {

struct ScreenState {
    int width = 1280;
    int height = 720;
    float dpi = 160.0f;
};

struct QualitySettings {
    // The engine's quality levels, by index.
    static constexpr int LEVEL_COUNT = 3;  // Low, Medium, High

    int antiAliasing = 2;  // samples; 0 is off
    int vSyncCount = 1;    // 0 is off
    int targetFrameRate = -1;
    int qualityLevel = LEVEL_COUNT - 1;
    // The active render pipeline asset's name; empty for the engine's built-in one.
    std::string renderPipeline;
};

}  // namespace Platform
