/*
 * Plays clips, found by id in the sound table, on two queues of audio sources. In the music queue
 * the front is the current source and the back the one it replaced, which is what a crossfade
 * works on; one-shots take the front source and put it back at the end. Starts from both queues go
 * through PutOn, which also writes the log. Update moves the crossfade and then the battle fade,
 * and both write the front volume. Awake has to run before anything is played, because it fills
 * the queues. UnitSounds drives the step sounds from outside by watching its unit's cell.
 */
#include "presentation/sound/sound_manager.h"

#include <algorithm>
#include <array>
#include <string>

#include "battle/cells/cell.h"
#include "battle/cells/cell_map.h"
#include "battle/views/i_unit.h"
#include "foundation/client/settings_keys.h"
#include "platform/core/engine.h"
#include "platform/core/log_sink.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"
#include "presentation/units/unit_animation.h"

namespace BrasskeepClient {

namespace {

using Platform::LogLevel;
using Platform::LogOutput;

// first is the enum's lowest value, which maps to index 0; a value outside the list gives "?"
// instead of reading past it.
template <class Enum, std::size_t N>
std::string_view NameOf(Enum value, const std::array<std::string_view, N>& names, int first = 0) {
    const int index = static_cast<int>(value) - first;
    return index >= 0 && index < static_cast<int>(N) ? names[static_cast<std::size_t>(index)] : "?";
}

// With duplicate types the first record wins. The result points into the vector, so it holds only
// while the vector is unchanged.
template <class Record, class Key>
const Record* FirstOfType(const std::vector<Record>& records, Key type) {
    const auto it =
        std::find_if(records.begin(), records.end(), [&](const Record& r) { return r.type == type; });
    return it == records.end() ? nullptr : &*it;
}

// An id is recognised by the clip's name, which ClipOf takes from the path: the entry for
// "Music/Theme1" is found playing under the id "Theme1".
bool Holds(const SoundManager::Source& source, std::string_view id) {
    return source.audio->clip != nullptr && source.audio->clip->name == id;
}

// A loaded clip is named after the last component of its path.
std::shared_ptr<const Platform::AudioClip> ClipOf(const SoundEntry& entry) {
    // A path without a slash works too: npos + 1 wraps to 0, so the whole path becomes the name.
    auto clip = std::make_shared<Platform::AudioClip>();
    clip->name = entry.path.substr(entry.path.find_last_of('/') + 1);
    clip->length = entry.length;
    return clip;
}

void Release(Platform::AudioSource& source) {
    source.clip.reset();
}

}  // namespace

std::string_view SoundTypeName(SoundManager::TerrainType type) {
    static constexpr std::array<std::string_view, 5> kNames{"GroundWet", "GroundDry", "Stone", "Metal",
                                                            "Puddles"};
    return NameOf(type, kNames);
}

std::string_view SoundTypeName(SoundManager::UnitType type) {
    static constexpr std::array<std::string_view, 10> kNames{
        "SpaceLancer", "Zealot",      "Colossus",  "Redgrasp",   "Hound",
        "Ossyan",      "OssyanLight", "OssyanMid", "OssyanHard", "Hushwarden"};
    return NameOf(type, kNames);
}

std::string_view SoundTypeName(SoundManager::ArmorType type) {
    static constexpr std::array<std::string_view, 4> kNames{"Metal", "MetalAndFlesh", "Flesh",
                                                            "OssyanMetall"};
    return NameOf(type, kNames);
}

// None is -1, so the list starts one lower than the others: Gun, value 0, is at index 0 - (-1) =
// 1.
std::string_view SoundTypeName(SoundManager::WeaponType type) {
    static constexpr std::array<std::string_view, 6> kNames{"None",   "Gun",    "Melee",
                                                            "Energy", "Hammer", "Caliver"};
    return NameOf(type, kNames, -1);
}

void SoundManager::Awake() {
    // Audio sources already on the object become the first music sources, numbered from 0 in the
    // order found.
    for (Platform::AudioSource* audio : gameObject().GetComponents<Platform::AudioSource>()) {
        audioSources_.push_back(Source{"music " + std::to_string(audioSources_.size()), audio});
    }
    // A crossfade needs a front and a different back source, so there must be at least two.
    while (audioSources_.size() < 2) {
        auto& audio = gameObject().AddComponent<Platform::AudioSource>();
        audioSources_.push_back(Source{"music " + std::to_string(audioSources_.size()), &audio});
    }
    for (int i = 0; i < ONE_SHOT_BUFFER_SIZE; ++i) {
        // Each one-shot source sits on its own child object, so placing one sound doesn't move the
        // others.
        auto& audio =
            gameObject().AddChild("OneShot_" + std::to_string(i)).AddComponent<Platform::AudioSource>();
        audio.minDistance = volumeRolloffMinDistance;
        oneShotSources_.push_back(Source{"one-shot " + std::to_string(i), &audio});
    }
    // A refused table leaves an empty one, so every id reads as missing from it.
    if (m_SoundConfig.empty()) {
        return;
    }
    // Set before parsing, so that after a refused table the lookups still report missing ids,
    // unlike in a scene with no table text, where they stay quiet.
    hasTable_ = true;
    try {
        table_ = SoundTable::Parse(m_SoundConfig);
    } catch (const SoundTableError& e) {
        LogOutput::Write(LogLevel::Error, e.what());
    }
}

void SoundManager::Start() {
    // The settings go first because music put on without a crossfade starts at whatever volume its
    // source already has, which is 0 here if music is off.
    UpdateSoundAndMusicSettings(false);
    PlayAmbient();
}

bool SoundManager::MusicOn() const {
    return SettingsKeys::IsOn(engine().settings(), SettingsKeys::EnableMusic);
}

bool SoundManager::SoundOn() const {
    return SettingsKeys::IsOn(engine().settings(), SettingsKeys::EnableSound);
}

const SoundEntry* SoundManager::GetAudioClip(std::string_view id) {
    if (id.empty() || !hasTable_) {
        return nullptr;
    }
    const SoundEntry* entry = table_.Find(id);
    if (entry == nullptr) {
        LogOutput::Write(LogLevel::Error, "Audio clip '" + std::string(id) + "', not found in config!");
    }
    return entry;
}

// The log takes the volume at the moment of the start, so callers set it on the source beforehand;
// a crossfaded clip is therefore logged with 0.
void SoundManager::PutOn(Source& source, const std::string& id, const SoundEntry& clip, bool loop) {
    Platform::AudioSource& audio = *source.audio;
    Release(audio);
    audio.clip = ClipOf(clip);
    audio.loop = loop;
    audio.Play();
    log_.push_back({engine().time().frameCount(), id, source.name, audio.volume});
}

void SoundManager::PlayOneShot(const std::string& id, const SoundEntry& clip, Platform::Vector3 position,
                               float volume, float pitch) {
    // While muted a one-shot is dropped, not played silently: it takes no source, gets no log
    // entry and is not heard later if sound comes back on.
    if (_soundMuted) {
        return;
    }
    // The front source is the one used longest ago. With sixteen sources the seventeenth sound
    // takes over the source of the first, even if that is still playing.
    Source source = std::move(oneShotSources_.front());
    oneShotSources_.pop_front();
    source.audio->transform().SetPosition(position);
    source.audio->volume = volume;
    source.audio->pitch = pitch;
    PutOn(source, id, clip, false);
    oneShotSources_.push_back(std::move(source));
}

void SoundManager::PlayOneShotSoundAtPosition(std::string_view id, Platform::Vector3 position) {
    PlayFxSoundAtPosition(id, position, 1.0f, 1.0f);
}

void SoundManager::PlayFxSoundAtPosition(std::string_view id, Platform::Vector3 position, float volume,
                                         float pitch) {
    if (const SoundEntry* clip = GetAudioClip(id)) {
        PlayOneShot(std::string(id), *clip, position, volume, pitch);
    }
}

// Stops one source at most. The queue runs from the oldest start to the newest, so among several
// copies of a sound the earliest started goes first.
void SoundManager::StopOneShotSound(std::string_view id) {
    for (Source& source : oneShotSources_) {
        if (Holds(source, id)) {
            source.audio->Stop();
            return;
        }
    }
}

// Looks at the music sources only, not the one-shots. During a crossfade both the old and the new
// clip count as playing.
bool SoundManager::IsPlaying(std::string_view id) const {
    return !id.empty() && std::any_of(audioSources_.begin(), audioSources_.end(),
                                      [&](const Source& s) { return s.audio->isPlaying() && Holds(s, id); });
}

bool SoundManager::IsPlayingOneOf(const std::vector<std::string>& ids) const {
    return std::any_of(ids.begin(), ids.end(), [&](const std::string& id) { return IsPlaying(id); });
}

// volume is the level a crossfade rises to. Without a crossfade, asked for with 0 or when the
// front source is silent, the clip goes on the front source at the volume that source has.
const SoundEntry* SoundManager::PlayAudio(std::string_view id, float crossfade, float volume, bool loop) {
    if (mute) {
        return nullptr;
    }
    const SoundEntry* clip = GetAudioClip(id);
    if (clip == nullptr) {
        if (hasTable_) {
            LogOutput::Write(LogLevel::Error, "Audio resource - " + std::string(id) + ", not found!");
        }
        return nullptr;
    }
    if (crossfade != 0.0f && audioSources_.front().audio->isPlaying()) {
        // A crossfade asked for while one runs replaces it; so does it a pending battle-theme fade.
        crossfade_.reset();
        battleFade_.reset();
        audioSources_.push_back(std::move(audioSources_.front()));
        audioSources_.pop_front();
        Source& fresh = audioSources_.front();
        fresh.audio->volume = 0.0f;
        PutOn(fresh, std::string(id), *clip, loop);
        // Both rates are per second and span the same time: going from 0.6 to a new clip at 1.0 in
        // 2 seconds gives a fall of 0.3 and a rise of 0.5.
        const float oldVolume = audioSources_.back().audio->volume;
        crossfade_ =
            Crossfade{crossfade, volume, oldVolume / crossfade, volume / crossfade, 0.0f, !MusicOn()};
        // A step of zero time changes no volume, but with music off it ends the crossfade at once:
        // the old source stops and the new clip runs on at volume 0.
        CrossfadeStep(0.0f);
    } else {
        PutOn(audioSources_.front(), std::string(id), *clip, loop);
    }
    return clip;
}

// False once the crossfade is over.
bool SoundManager::CrossfadeStep(float dt) {
    Crossfade& fade = *crossfade_;
    Platform::AudioSource& old = *audioSources_.back().audio;
    // Tested before the time is added, so the old source stops on the step after the duration is
    // reached. With a duration of 1 and steps of 0.5, the second step finishes the volumes and the
    // third stops the source.
    if (fade.elapsed >= fade.duration || fade.musicOff) {
        old.Stop();
        crossfade_.reset();
        return false;
    }
    fade.elapsed += dt;
    old.volume = std::clamp(old.volume - dt * fade.fall, 0.0f, 1.0f);
    Platform::AudioSource& fresh = *audioSources_.front().audio;
    // Capped at the goal, as a long frame would otherwise carry the new clip past it.
    fresh.volume = std::clamp(fresh.volume + dt * fade.rise, 0.0f, fade.volume);
    return true;
}

// Works in two stages, told apart by from: while it is empty the theme plays out its delay, and
// once it is set the volume moves in a straight line to the target.
void SoundManager::BattleFadeStep(float dt) {
    BattleFade& fade = *battleFade_;
    if (!fade.from) {
        fade.counter += dt;
        if (fade.counter < fade.delay) {
            return;
        }
        // If the replaced source is still playing when the delay is over, the fade is given up,
        // not postponed.
        if (audioSources_.back().audio->isPlaying()) {
            battleFade_.reset();
            return;
        }
        // The starting volume is read only now, since a crossfade may have changed it during the
        // delay.
        fade.from = audioSources_.front().audio->volume;
        fade.elapsed = 0.0f;
    } else {
        fade.elapsed += dt;
    }
    // A duration of zero jumps straight to the target and avoids the division. Otherwise, going
    // from 0.6 to 0.3 in 1 second, half a second gives t = 0.5 and a volume of 0.45.
    const float t =
        battleThemeFadeDuration > 0.0f ? std::min(fade.elapsed / battleThemeFadeDuration, 1.0f) : 1.0f;
    // With music off the fade's time still runs, but the volume is left alone so that the theme
    // doesn't become audible.
    if (MusicOn()) {
        audioSources_.front().audio->volume = *fade.from + (fade.target - *fade.from) * t;
    }
    if (t >= 1.0f) {
        battleFade_.reset();
    }
}

void SoundManager::Update() {
    const float dt = engine().time().unscaledDeltaTime();
    if (crossfade_) {
        CrossfadeStep(dt);
    }
    if (battleFade_) {
        BattleFadeStep(dt);
    }
}

// Taking the clip off a finished source keeps Holds from matching a sound that has ended.
void SoundManager::FixedUpdate() {
    for (auto* queue : {&oneShotSources_, &audioSources_}) {
        for (Source& source : *queue) {
            if (source.audio->clip != nullptr && !source.audio->isPlaying()) {
                Release(*source.audio);
            }
        }
    }
}

// Calling this again while the location's music is playing changes nothing; a location without an
// entry leaves the current music on.
void SoundManager::PlayAmbient() {
    const AmbientMusic* entry = FirstOfType(ambientMusic, locationType);
    if (entry != nullptr && !IsPlaying(entry->soundId)) {
        PlayAudio(entry->soundId, crossfadeDuration, 1.0f, true);
    }
}

void SoundManager::PlayBattleTheme() {
    const std::vector<std::string>& themes = _bossThemeActivated ? bossThemesId : battleThemesId;
    if (themes.empty() || IsPlayingOneOf(themes)) {
        return;
    }
    // The defeat theme is replaced at once, without a crossfade.
    const float crossfade = IsPlaying(defeatThemeId) ? 0.0f : crossfadeDuration;
    const int index = engine().random().Range(0, static_cast<int>(themes.size()));
    const std::string id = themes[static_cast<std::size_t>(index)];
    if (const SoundEntry* clip = PlayAudio(id, crossfade, maxBattleThemeVolume, true)) {
        // The fade watches the normal themes only, also while boss themes are on.
        if (IsPlayingOneOf(battleThemesId)) {
            // The delay is whole plays of the clip: 90 seconds with a count of 2 keeps the full
            // volume for 180 seconds. A boss theme gets this fade too if a normal theme is still
            // fading out under it.
            battleFade_ = BattleFade{clip->length * static_cast<float>(battleThemeFullVolumePlayCount),
                                     minBattleThemeVolume};
            BattleFadeStep(engine().time().unscaledDeltaTime());
        }
    }
}

// Only a running normal theme is switched right away. In other cases the flag waits for the next
// PlayBattleTheme.
void SoundManager::SetBossThemeActive(bool active) {
    _bossThemeActivated = active;
    if (IsPlayingOneOf(battleThemesId)) {
        PlayBattleTheme();
    }
}

// A crossfade of 0 cuts off the clip on the front source, and the theme plays once at that
// source's volume.
void SoundManager::PlayVictoryTheme() {
    if (!IsPlaying(victoryThemeId)) {
        PlayAudio(victoryThemeId, 0.0f, 1.0f, false);
    }
}

void SoundManager::PlayDefeatTheme() {
    if (!IsPlaying(defeatThemeId)) {
        PlayAudio(defeatThemeId, 0.0f, 1.0f, false);
    }
}

void SoundManager::UpdateSoundAndMusicSettings(bool tempMute) {
    const bool soundOff = tempMute || !SoundOn();
    // Volumes are touched only when the muted state changes, so a repeated call doesn't disturb a
    // running fade.
    if (soundOff != _soundMuted) {
        _soundMuted = soundOff;
        for (Source& source : oneShotSources_) {
            source.audio->volume = soundOff ? 0.0f : 1.0f;
        }
    }
    const bool musicOff = tempMute || !MusicOn();
    if (musicOff != _musicMuted) {
        _musicMuted = musicOff;
        for (Source& source : audioSources_) {
            const bool theme = std::any_of(battleThemesId.begin(), battleThemesId.end(),
                                           [&](const std::string& id) { return Holds(source, id); }) ||
                               std::any_of(bossThemesId.begin(), bossThemesId.end(),
                                           [&](const std::string& id) { return Holds(source, id); });
            // The volume from before muting is not remembered: a battle or boss theme comes back
            // at its minimum volume, other music at 1.
            source.audio->volume = musicOff ? 0.0f : (theme ? minBattleThemeVolume : 1.0f);
        }
    }
}

const std::string& SoundManager::getRandom(const std::vector<std::string>& ids) {
    const int n = static_cast<int>(ids.size());
    int index = engine().random().Range(0, n);
    // A repeat moves to the next id, or to the previous one from the end of the list: of three
    // ids, index 2 becomes 1. lastRnd is shared by step and hit sounds, so a call for one replaces
    // what the other remembered.
    if (n >= 2 && ids[static_cast<std::size_t>(index)] == lastRnd) {
        index = index == n - 1 ? index - 1 : index + 1;
    }
    lastRnd = ids[static_cast<std::size_t>(index)];
    return ids[static_cast<std::size_t>(index)];
}

// The ids are found in three lookups: location to ground, ground to scheme, unit type to id list.
// A location without an entry counts as GroundWet.
void SoundManager::PlayStepSound(UnitType unitType, Platform::Vector3 position) {
    const DefaultStepSound* ground = FirstOfType(defaultStepSounds, locationType);
    const TerrainType terrain = ground != nullptr ? ground->terrainType : TerrainType::GroundWet;
    const TerrainStepSound* scheme = FirstOfType(stepSounds, terrain);
    if (scheme == nullptr) {
        LogOutput::Write(LogLevel::Warning,
                         "Can't find step sound scheme for " + std::string(SoundTypeName(terrain)));
        return;
    }
    const std::string names =
        std::string(SoundTypeName(terrain)) + " unit " + std::string(SoundTypeName(unitType));
    const StepSound* step = FirstOfType(scheme->stepSounds, unitType);
    if (step == nullptr || step->soundsId.empty()) {
        LogOutput::Write(LogLevel::Warning, "Can't find step sound scheme for " + names);
        return;
    }
    const std::string id = getRandom(step->soundsId);
    const SoundEntry* clip = GetAudioClip(id);
    if (clip == nullptr) {
        // GetAudioClip names only the id, so this line adds the ground and unit type whose scheme
        // holds it.
        LogOutput::Write(LogLevel::Warning, "Null step sound for " + names);
        return;
    }
    PlayOneShot(id, *clip, position, 1.0f, 1.0f);
}

void SoundManager::PlayHitSound(IUnit* unit, WeaponType weaponType) {
    if (unit == nullptr) {
        return;
    }
    // The weapon picks the scheme, then the armour of the unit that was hit picks the id list
    // within it.
    const WeaponHitSound* scheme = FirstOfType(weaponHitSounds, weaponType);
    const std::string weapon(SoundTypeName(weaponType));
    if (scheme == nullptr) {
        LogOutput::Write(LogLevel::Warning, "Can't find hit sound scheme for : " + weapon);
        return;
    }
    Platform::Transform& root = unit->GetTransform();
    const UnitSounds* sounds = root.gameObject().GetComponent<UnitSounds>();
    if (sounds == nullptr) {
        return;
    }
    const HitSound* hit = FirstOfType(scheme->sounds, sounds->armorType);
    if (hit == nullptr || hit->soundsId.empty()) {
        LogOutput::Write(LogLevel::Warning, "Can't find hit sound scheme for : " + weapon + " unit armor: " +
                                                std::string(SoundTypeName(sounds->armorType)));
        return;
    }
    const std::string id = getRandom(hit->soundsId);
    if (const SoundEntry* clip = GetAudioClip(id)) {
        PlayOneShot(id, *clip, root.position(), 1.0f, 1.0f);
    }
}

// Compares the unit's cell with the one from the previous update and asks for a step sound when it
// has changed during a walk.
void UnitSounds::Update() {
    const CellMap* map = engine().FindObjectOfType<CellMap>();
    const Cell* cell = map != nullptr ? map->FindCell(transform().position()) : nullptr;
    if (cell == nullptr) {
        // Forgetting the cell off the map makes the next one count as a first cell, which gives no
        // step.
        cell_.reset();
        return;
    }
    const std::pair<int, int> at{cell->i, cell->j};
    const UnitAnimation* animation = gameObject().GetComponentInChildren<UnitAnimation>(true);
    // An empty cell_ means the unit has just appeared, so its first cell is silent; so is a change
    // of cell without walking.
    if (cell_ && *cell_ != at && animation != nullptr && animation->IsWalk()) {
        if (SoundManager* sound = engine().FindObjectOfType<SoundManager>()) {
            sound->PlayStepSound(soundUnitType, transform().position());
        }
    }
    // Recorded even when no step was played, so a move made without walking isn't sounded later.
    cell_ = at;
}

}  // namespace BrasskeepClient
