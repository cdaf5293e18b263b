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
    int antiAliasing = 2;  // samples; 0 is off
    int vSyncCount = 1;    // 0 is off
    int targetFrameRate = -1;
    int qualityLevel = 0;
};

}  // namespace Platform
