#pragma once
// The scene's music and sounds: one-shots on sixteen sources in rotating order, music on two
// sources that crossfade in real (unscaled) time, step and hit sounds picked from the scene's
// schemes, and the player's sound and music switches. Clips come from the sound table by id.
//
// Nothing is heard, but the sources play their clips in time; every start is kept in the sound
// log (frame, id, source, volume).

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "battle/views/i_sound_manager.h"
#include "platform/audio/audio.h"
#include "platform/scene/component.h"
#include "presentation/sound/sound_table.h"

namespace BrasskeepClient {

class IUnit;

class SoundManager final : public Platform::Component, public ISoundManager {
  public:
    static constexpr int ONE_SHOT_BUFFER_SIZE = 16;

    enum class LocationType { Jungle = 0, Wasteland = 1, Volcanic = 2, Ruins = 3, Lobby = 4 };
    enum class TerrainType { GroundWet = 0, GroundDry = 1, Stone = 2, Metal = 3, Puddles = 4 };
    enum class UnitType {
        SpaceLancer = 0,
        Zealot = 1,
        Colossus = 2,
        Redgrasp = 3,
        Hound = 4,
        Ossyan = 5,
        OssyanLight = 6,
        OssyanMid = 7,
        OssyanHard = 8,
        Hushwarden = 9,
    };
    enum class ArmorType { Metal = 0, MetalAndFlesh = 1, Flesh = 2, OssyanMetall = 3 };
    enum class WeaponType { None = -1, Gun = 0, Melee = 1, Energy = 2, Hammer = 3, Caliver = 4 };

    struct AmbientMusic {
        LocationType type = LocationType::Jungle;
        std::string soundId;
    };
    struct DefaultStepSound {
        LocationType type = LocationType::Jungle;
        TerrainType terrainType = TerrainType::GroundWet;
    };
    struct StepSound {
        UnitType type = UnitType::SpaceLancer;
        std::vector<std::string> soundsId;
    };
    struct TerrainStepSound {
        TerrainType type = TerrainType::GroundWet;
        std::vector<StepSound> stepSounds;
    };
    struct HitSound {
        ArmorType type = ArmorType::Metal;
        std::vector<std::string> soundsId;
    };
    struct WeaponHitSound {
        WeaponType type = WeaponType::None;
        std::vector<HitSound> sounds;
    };

    // An audio source of the manager's, by the name the sound log gives it.
    struct Source {
        std::string name;                        // "one-shot 3", "music 1"
        Platform::AudioSource* audio = nullptr;  // looks only: a component of the manager's objects
    };
    struct SoundStart {
        std::int64_t frame = 0;
        std::string id;
        std::string source;
        float volume = 0.0f;
    };

    // Scene data.
    std::string m_SoundConfig;  // the sound table's text
    bool mute = false;
    LocationType locationType = LocationType::Jungle;
    float crossfadeDuration = 0.0f;
    int battleThemeFullVolumePlayCount = 2;
    float battleThemeFadeDuration = 1.0f;
    float maxBattleThemeVolume = 0.6f;
    float minBattleThemeVolume = 0.3f;
    float volumeRolloffMinDistance = 5.0f;
    std::vector<AmbientMusic> ambientMusic;
    std::vector<std::string> battleThemesId;
    std::vector<std::string> bossThemesId;
    std::string victoryThemeId;
    std::string defeatThemeId;
    std::vector<DefaultStepSound> defaultStepSounds;
    std::vector<TerrainStepSound> stepSounds;
    std::vector<WeaponHitSound> weaponHitSounds;

    void Awake() override;
    void Start() override;
    void Update() override;
    void FixedUpdate() override;

    // A table read elsewhere, in place of m_SoundConfig's.
    void SetSoundTable(SoundTable table) {
        table_ = std::move(table);
        hasTable_ = true;
    }

    // The clip's entry, or nullptr with the error line when the id is not in the table (quietly
    // in a scene given no table).
    const SoundEntry* GetAudioClip(std::string_view id);

    void PlayOneShotSoundAtPosition(std::string_view id, Platform::Vector3 position);
    void PlayFxSoundAtPosition(std::string_view id, Platform::Vector3 position, float volume,
                               float pitch) override;
    void StopOneShotSound(std::string_view id);

    bool IsPlaying(std::string_view id) const;
    bool IsPlayingOneOf(const std::vector<std::string>& ids) const;
    bool IsPlayingBattleTheme() const { return IsPlayingOneOf(battleThemesId); }
    bool IsPlayingBossTheme() const { return IsPlayingOneOf(bossThemesId); }
    // Nullptr when muted or the id has no clip.
    const SoundEntry* PlayAudio(std::string_view id, float crossfade, float volume, bool loop);

    void PlayAmbient() override;
    void PlayBattleTheme() override;
    void SetBossThemeActive(bool active);
    void PlayVictoryTheme() override;
    void PlayDefeatTheme() override;

    void UpdateSoundAndMusicSettings(bool tempMute);

    void PlayStepSound(UnitType unitType, Platform::Vector3 position);
    // At the unit's root; a unit without a UnitSounds component gets none.
    void PlayHitSound(IUnit* unit, WeaponType weaponType);
    // One of ids (not empty), not the one picked last unless it is the only one.
    const std::string& getRandom(const std::vector<std::string>& ids);

    const std::vector<SoundStart>& soundLog() const { return log_; }
    const std::deque<Source>& musicSources() const { return audioSources_; }
    const std::deque<Source>& oneShotSources() const { return oneShotSources_; }
    bool crossfading() const { return crossfade_.has_value(); }

  private:
    struct Crossfade {
        float duration = 0.0f;
        float volume = 0.0f;
        float fall = 0.0f;
        float rise = 0.0f;
        float elapsed = 0.0f;
        bool musicOff = false;
    };
    struct BattleFade {
        float delay = 0.0f;
        float target = 0.0f;
        float counter = 0.0f;
        std::optional<float> from = std::nullopt;  // set once the fade runs
        float elapsed = 0.0f;
    };

    void PlayOneShot(const std::string& id, const SoundEntry& clip, Platform::Vector3 position, float volume,
                     float pitch);
    void PutOn(Source& source, const std::string& id, const SoundEntry& clip, bool loop);
    bool CrossfadeStep(float dt);
    void BattleFadeStep(float dt);
    bool MusicOn() const;
    bool SoundOn() const;

    SoundTable table_;
    // A scene given no table at all has no sound: its lookups fail quietly.
    bool hasTable_ = false;
    std::deque<Source> audioSources_;
    std::deque<Source> oneShotSources_;
    std::optional<Crossfade> crossfade_;
    std::optional<BattleFade> battleFade_;
    bool _bossThemeActivated = false;
    bool _soundMuted = false;
    bool _musicMuted = false;
    std::string lastRnd;
    std::vector<SoundStart> log_;
};

// The sound type and armour of a unit view's object. Without animated models the step moment is
// the walk entering a cell: one footstep per cell entered.
class UnitSounds final : public Platform::Component {
  public:
    SoundManager::UnitType soundUnitType = SoundManager::UnitType::SpaceLancer;
    SoundManager::ArmorType armorType = SoundManager::ArmorType::Metal;

    void Update() override;

  private:
    std::optional<std::pair<int, int>> cell_;
};

std::string_view SoundTypeName(SoundManager::TerrainType type);
std::string_view SoundTypeName(SoundManager::UnitType type);
std::string_view SoundTypeName(SoundManager::ArmorType type);
std::string_view SoundTypeName(SoundManager::WeaponType type);

}  // namespace BrasskeepClient
