#pragma once
// What the listener sets for every source of one engine (audio.h).

namespace Platform {

struct AudioListenerState {
    bool pause = false;
    float volume = 1.0f;
};

}  // namespace Platform
