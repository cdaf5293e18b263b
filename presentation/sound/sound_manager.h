#pragma once
// The battle's music and effect sounds. There is no audio output: the manager keeps what plays,
// which is what the battle decides.

#include <string>
#include <vector>

#include "battle/views/i_sound_manager.h"
#include "platform/scene/component.h"

namespace BrasskeepClient {

class SoundManager final : public Platform::Component, public ISoundManager {
  public:
    enum class Music { None, Ambient, Battle, Victory, Defeat };

    void PlayFxSoundAtPosition(std::string_view name, Platform::Vector3 position, float volume,
                               float pitch) override;
    void PlayVictoryTheme() override { Play(Music::Victory); }
    void PlayDefeatTheme() override { Play(Music::Defeat); }
    void PlayBattleTheme() override { Play(Music::Battle); }
    void PlayAmbient() override { Play(Music::Ambient); }

    Music CurrentMusic() const { return music_; }
    // How many times music was started (a request for what already plays starts nothing).
    int MusicStarts() const { return musicStarts_; }
    const std::vector<std::string>& PlayedFxSounds() const { return fxSounds_; }

  private:
    void Play(Music music);

    Music music_ = Music::None;
    int musicStarts_ = 0;
    std::vector<std::string> fxSounds_;
};

}  // namespace BrasskeepClient
