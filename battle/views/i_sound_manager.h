#pragma once
// The battle's music and effect sounds. Each theme call leaves music that already plays alone.

#include <string_view>

#include "platform/math/vector.h"

namespace BrasskeepClient {

class ISoundManager {
  public:
    virtual ~ISoundManager() = default;

    virtual void PlayFxSoundAtPosition(std::string_view name, Platform::Vector3 position, float volume,
                                       float pitch) = 0;
    virtual void PlayVictoryTheme() = 0;
    virtual void PlayDefeatTheme() = 0;
    virtual void PlayBattleTheme() = 0;
    // The location's ambience, looping.
    virtual void PlayAmbient() = 0;

  protected:
    ISoundManager() = default;
    ISoundManager(const ISoundManager&) = default;
    ISoundManager& operator=(const ISoundManager&) = default;
};

}  // namespace BrasskeepClient
