// The sound manager on the engine stand-in: what starts, at which frame, on which source.

#include "presentation/sound/sound_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/cells/cell.h"
#include "battle/cells/cell_map.h"
#include "foundation/client/settings_keys.h"
#include "foundation/gamedata/battle/units_db.h"
#include "platform/core/engine.h"
#include "platform/scene/game_object.h"
#include "presentation/units/unit.h"
#include "presentation/units/unit_animation.h"
#include "tests/rules/support/rules_fixtures.h"
#include "tests/support/capture_log.h"
#include "tests/support/scoped_data_dir.h"

namespace BrasskeepClient {
namespace {

using SM = SoundManager;

// Checks which sound or theme starts, at which frame, on which source and how loud, using the
// manager's own log of starts. Each test calls Manager() to get a configured manager, may change
// its fields, and then steps the engine in frames of 0.1 s, so that ten frames make a second.
// One-shots for steps and hits are picked from nested tables and go to numbered sources. Music
// uses a pair of sources that fade into each other. Clip lengths come from the table below, so the
// moment a theme ends or quietens can be worked out in frames.
constexpr int kSoldier = 7;
constexpr float kFrame = 0.1f;

// Element names are the sound ids and the lengths are in seconds. The victory theme's 5 s are 50
// frames, which one test counts out.
constexpr const char* kTable = R"(<sound>
  <ambient_jungle path="Music/ambient_jungle" length="30"/>
  <battle_1 path="Music/battle_1" length="60"/>
  <boss_1 path="Music/boss_1" length="60"/>
  <victory path="Music/victory" length="5"/>
  <defeat path="Music/defeat" length="5"/>
  <step_wet_1 path="Sounds/step_wet_1" length="0.3"/>
  <step_wet_2 path="Sounds/step_wet_2" length="0.3"/>
  <step_heavy path="Sounds/step_heavy" length="0.5"/>
  <step_stone path="Sounds/step_stone" length="0.3"/>
  <hit_gun_metal path="Sounds/hit_gun_metal" length="0.2"/>
  <hit_melee_flesh path="Sounds/hit_melee_flesh" length="0.2"/>
  <blip path="Sounds/blip" length="1"/>
</sound>)";

class SoundManagerTest : public BrasskeepTest::RulesTables {
  protected:
    void SetUp() override {
        RulesTables::SetUp();
        // The units table holds a single entry, so every unit view in these tests is created with
        // this id.
        BrasskeepServer::GameData::UnitsDB::SetItems({BrasskeepTest::MakeUnitData(kSoldier)});
    }

    // This is called by each test and not from SetUp, so that a test can write settings before the
    // manager exists. No step is taken here either, which leaves time to change fields before the
    // first frame.
    SoundManager& Manager() {
        SoundManager& sound = engine_.CreateObject("Sound").AddComponent<SoundManager>();
        sound.SetSoundTable(SoundTable::Parse(kTable));
        // Two seconds are 20 frames, the length to compare with the frame counts in the music
        // tests.
        sound.crossfadeDuration = 2.0f;
        sound.ambientMusic = {{SM::LocationType::Jungle, "ambient_jungle"},
                              {SM::LocationType::Ruins, "nothing"}};
        sound.battleThemesId = {"battle_1"};
        sound.bossThemesId = {"boss_1"};
        sound.victoryThemeId = "victory";
        sound.defeatThemeId = "defeat";
        // A location leads to a terrain, and the terrain to the step sounds. Volcanic leads to
        // Metal, which has no step sounds, so that path ends in a warning.
        sound.defaultStepSounds = {{SM::LocationType::Jungle, SM::TerrainType::GroundWet},
                                   {SM::LocationType::Ruins, SM::TerrainType::Stone},
                                   {SM::LocationType::Volcanic, SM::TerrainType::Metal}};
        sound.stepSounds = {
            {SM::TerrainType::GroundWet,
             {{SM::UnitType::SpaceLancer, {"step_wet_1", "step_wet_2"}},
              {SM::UnitType::Colossus, {"step_heavy"}}}},
            {SM::TerrainType::Stone, {{SM::UnitType::SpaceLancer, {"step_stone"}}}},
        };
        // Gun has no entry for Flesh and Energy has no entry at all. The two gaps give differently
        // worded warnings.
        sound.weaponHitSounds = {
            {SM::WeaponType::Gun, {{SM::ArmorType::Metal, {"hit_gun_metal"}}}},
            {SM::WeaponType::Melee, {{SM::ArmorType::Flesh, {"hit_melee_flesh"}}}},
        };
        return sound;
    }

    // Turns each start into one line of frame, id and source, such as "1 step_heavy on one-shot
    // 3", so that order and timing are compared together.
    static std::vector<std::string> Started(const SoundManager& sound) {
        std::vector<std::string> lines;
        for (const SM::SoundStart& s : sound.soundLog()) {
            lines.push_back(std::to_string(s.frame) + " " + s.id + " on " + s.source);
        }
        return lines;
    }

    // Must be declared before the engine: members are built in this order, and the engine's
    // configuration reads the path of this directory.
    BrasskeepTest::ScopedDataDir data_;
    Platform::Engine engine_{
        Platform::EngineConfig{.packagedDir = {}, .dataDir = data_.Path(), .screen = {}}};
};

TEST_F(SoundManagerTest, StepsFollowTerrainAndUnitTypeAndHitsFollowWeaponAndArmour) {
    SoundManager& sound = Manager();
    // Without ambient music the log holds one-shots alone, so its indices match the order of the
    // calls below.
    sound.ambientMusic.clear();
    Unit* lancer = CreateUnitView(engine_, kSoldier, "Lancer");
    lancer->gameObject().AddComponent<UnitSounds>().armorType = SM::ArmorType::Metal;
    Unit* beast = CreateUnitView(engine_, kSoldier, "Beast");
    beast->gameObject().AddComponent<UnitSounds>().armorType = SM::ArmorType::Flesh;
    // This unit gets no UnitSounds, so a hit on it is passed over silently, without a sound or a
    // warning.
    Unit* silent = CreateUnitView(engine_, kSoldier, "NoSounds");
    engine_.Step(kFrame);
    // Capturing begins after the first step, so that the list at the end covers just the calls
    // that follow.
    BrasskeepTest::CaptureLog log;

    sound.PlayStepSound(SM::UnitType::SpaceLancer, {1, 0, 0});
    sound.PlayStepSound(SM::UnitType::SpaceLancer, {2, 0, 0});
    sound.PlayStepSound(SM::UnitType::SpaceLancer, {3, 0, 0});
    sound.PlayStepSound(SM::UnitType::Colossus, {3, 0, 1});
    sound.PlayHitSound(lancer, SM::WeaponType::Gun);
    sound.PlayHitSound(beast, SM::WeaponType::Melee);
    sound.PlayHitSound(silent, SM::WeaponType::Gun);
    sound.PlayHitSound(beast, SM::WeaponType::Gun);
    sound.PlayHitSound(lancer, SM::WeaponType::Energy);
    sound.PlayStepSound(SM::UnitType::Hound, {});
    // The location is looked up on each call, so changing it in mid-test moves the next step from
    // wet ground to stone.
    sound.locationType = SM::LocationType::Ruins;
    sound.PlayStepSound(SM::UnitType::SpaceLancer, {4, 0, 0});
    sound.locationType = SM::LocationType::Volcanic;
    sound.PlayStepSound(SM::UnitType::SpaceLancer, {});

    // Two wet steps alternate: the pick never repeats the id picked last.
    const std::vector<std::string> started = Started(sound);
    // Twelve calls give seven starts: three wet steps, a heavy one, two hits and a stone one. The
    // other five use up no source, so the stone step gets one-shot 6.
    ASSERT_EQ(started.size(), 7u);
    EXPECT_NE(sound.soundLog()[0].id, sound.soundLog()[1].id);
    EXPECT_NE(sound.soundLog()[1].id, sound.soundLog()[2].id);
    EXPECT_EQ(sound.soundLog()[0].id, sound.soundLog()[2].id);
    // Which of the two wet sounds comes first is left open, so the comparison stops before the
    // variant number.
    EXPECT_EQ(started[0].substr(0, 11), "1 step_wet_");
    EXPECT_EQ(started[3], "1 step_heavy on one-shot 3");
    EXPECT_EQ(started[4], "1 hit_gun_metal on one-shot 4");
    EXPECT_EQ(started[5], "1 hit_melee_flesh on one-shot 5");
    EXPECT_EQ(started[6], "1 step_stone on one-shot 6");
    // The source is moved to the position passed in; the stone step was played at x = 4.
    EXPECT_EQ(sound.oneShotSources().back().audio->transform().position().x, 4.0f);

    std::vector<std::string> warnings;
    for (const BrasskeepTest::LogLine& line : log.Lines()) {
        warnings.push_back(line.text);
    }
    // The order is that of the calls. A known weapon without an entry for the armour names both,
    // while an unknown weapon names just itself.
    EXPECT_EQ(warnings, (std::vector<std::string>{
                            "Can't find hit sound scheme for : Gun unit armor: Flesh",
                            "Can't find hit sound scheme for : Energy",
                            "Can't find step sound scheme for GroundWet unit Hound",
                            "Can't find step sound scheme for Metal",
                        }));
}

TEST_F(SoundManagerTest, AWalkStepsOncePerCellItEntersWithItsUnitTypesSound) {
    SoundManager& sound = Manager();
    for (int i = 0; i < 4; ++i) {
        Platform::GameObject& tile = engine_.CreateObject("Cell_" + std::to_string(i));
        // The tiles stand at the cell centres, x = 0.5 to 3.5, in a row of four cells one unit
        // wide.
        tile.transform().SetPosition({static_cast<float>(i) + 0.5f, 0, 0.5f});
        tile.AddComponent<Cell>();
    }
    CellMap& map = engine_.CreateObject("CellMap").AddComponent<CellMap>();
    map.Setup(4, 1, 1.0f);
    map.BuildMap();
    Unit* lancer = CreateUnitView(engine_, kSoldier, "Lancer");
    Unit* giant = CreateUnitView(engine_, kSoldier, "Giant");
    lancer->gameObject().AddComponent<UnitSounds>();
    giant->gameObject().AddComponent<UnitSounds>().soundUnitType = SM::UnitType::Colossus;
    lancer->gameObject().GetComponent<UnitAnimation>()->Walk(true);
    giant->gameObject().GetComponent<UnitAnimation>()->Walk(true);
    // The lancer enters cells 1, 2 and 3 at x = 1.2, 2.5 and 3.5, which are frames 3, 5 and 6. The
    // giant walks the other way through 3.0, 2.6, 2.3, 1.7, 1.0 and 0.0, entering cells 2, 1 and 0
    // in frames 2, 4 and 6. The cell a unit starts in gives no step.
    for (const float x : {0.5f, 0.9f, 1.2f, 1.8f, 2.5f, 3.5f}) {
        lancer->GetTransform().SetPosition({x, 0, 0.5f});
        giant->GetTransform().SetPosition({3.5f - x, 0, 0.5f});
        engine_.Step(kFrame);
    }
    // Standing still or moved without a walk: no step.
    lancer->gameObject().GetComponent<UnitAnimation>()->Walk(false);
    // The lancer jumps back three cells with its walk switched off, while the giant still walks
    // but stays where it is. Neither may add a step.
    lancer->GetTransform().SetPosition({0.5f, 0, 0.5f});
    engine_.StepFrames(2, kFrame);

    std::vector<std::string> steps;
    for (const SM::SoundStart& s : sound.soundLog()) {
        // The ambient music is in the same log, so the steps are picked out by their prefix.
        if (s.id.starts_with("step")) {
            // Nine characters cut off the random variant of step_wet_1 or step_wet_2; the heavy
            // step loses its last letter as a side effect.
            steps.push_back(std::to_string(s.frame) + " " + s.id.substr(0, 9));
        }
    }
    EXPECT_EQ(steps, (std::vector<std::string>{"2 step_heav", "3 step_wet_", "4 step_heav", "5 step_wet_",
                                               "6 step_wet_", "6 step_heav"}));
}

TEST_F(SoundManagerTest, TheSeventeenthOneShotReusesTheFirstSourceAndSoundOffSkipsThem) {
    SoundManager& sound = Manager();
    engine_.Step(kFrame);
    // There are 16 one-shot sources, numbered 0 to 15, so the seventeenth call comes round to
    // source 0. No time passes in between, so the first one-second blip is cut short.
    for (int i = 0; i < 17; ++i) {
        sound.PlayOneShotSoundAtPosition("blip", {});
    }
    EXPECT_EQ(sound.soundLog().back().source, "one-shot 0");
    // Counting from the end finds the first blip whatever the music has logged before it.
    EXPECT_EQ(sound.soundLog()[sound.soundLog().size() - 17].source, "one-shot 0");

    const std::size_t before = sound.soundLog().size();
    SettingsKeys::Write(engine_.settings(), SettingsKeys::EnableSound, 0);
    // Writing the setting alone is not enough for this test; this call makes the manager take it
    // over.
    sound.UpdateSoundAndMusicSettings(false);
    sound.PlayFxSoundAtPosition("blip", {}, 1.0f, 1.0f);
    EXPECT_EQ(sound.soundLog().size(), before);

    BrasskeepTest::CaptureLog log;
    // Sound is still off here, yet the unknown id is reported.
    sound.PlayFxSoundAtPosition("nowhere", {}, 1.0f, 1.0f);
    // An unknown effect id logs once, an unknown music id twice.
    sound.ambientMusic = {{SM::LocationType::Jungle, "nowhere"}};
    sound.PlayAmbient();
    // One line comes from the effect and two from the music, so index 2 is the second music
    // message.
    ASSERT_EQ(log.Lines().size(), 3u);
    EXPECT_EQ(log.Lines()[0].text, "Audio clip 'nowhere', not found in config!");
    EXPECT_EQ(log.Lines()[2].text, "Audio resource - nowhere, not found!");
}

TEST_F(SoundManagerTest, BattleMusicCrossfadesInRealTimeThenTheVictoryThemeReplacesIt) {
    SoundManager& sound = Manager();
    // At a tenth of normal speed, 10 frames would be just 0.1 s of scaled time, so a fade on the
    // scaled clock would hardly have moved at the check below.
    engine_.time().SetTimeScale(0.1f);  // the fade counts real time all the same
    engine_.Step(kFrame);
    ASSERT_TRUE(sound.IsPlaying("ambient_jungle"));
    engine_.StepFrames(5, kFrame);

    sound.PlayBattleTheme();
    EXPECT_TRUE(sound.crossfading());
    // Ten frames are one second, the middle of the two-second fade.
    engine_.StepFrames(10, kFrame);
    EXPECT_NEAR(sound.musicSources().front().audio->volume, 0.3f, 1e-4f);
    EXPECT_NEAR(sound.musicSources().back().audio->volume, 0.5f, 1e-4f);
    // A second crossfade asked for mid-way replaces the first: one fade, from where the volumes are.
    sound.SetBossThemeActive(true);
    // The new fade began at frame 16 and takes 20 frames, so 25 are enough. By then battle_1 has
    // stopped and the boss theme is alone at full battle volume.
    engine_.StepFrames(25, kFrame);
    EXPECT_FALSE(sound.crossfading());
    EXPECT_TRUE(sound.IsPlaying("boss_1"));
    EXPECT_FALSE(sound.IsPlaying("battle_1"));
    EXPECT_NEAR(sound.musicSources().front().audio->volume, 0.6f, 1e-4f);

    sound.PlayVictoryTheme();
    // Asking again for the theme already playing must not restart it, so the log below has a
    // single victory line.
    sound.PlayVictoryTheme();
    EXPECT_TRUE(sound.IsPlaying("victory"));
    // The frames add up as 1, 1 + 5 = 6, 6 + 10 = 16 and 16 + 25 = 41. Crossfades switch between
    // the two sources, while victory takes over the boss theme's source.
    EXPECT_EQ(Started(sound),
              (std::vector<std::string>{"1 ambient_jungle on music 0", "6 battle_1 on music 1",
                                        "16 boss_1 on music 0", "41 victory on music 0"}));
    // The clip lasts 50 frames; the extra one takes it past its end. This too runs on real time,
    // since the scale is still 0.1.
    engine_.StepFrames(51, kFrame);  // a theme that does not loop ends by itself
    EXPECT_FALSE(sound.IsPlaying("victory"));
}

TEST_F(SoundManagerTest, ABattleThemeFadesToItsLowVolumeAfterTwoClipLengths) {
    SoundManager& sound = Manager();
    // A battle clip of 6 s keeps the test short: two lengths are 12 s, or 120 frames. The table is
    // replaced before the first step, so nothing has started from the old one.
    sound.SetSoundTable(SoundTable::Parse(
        R"(<sound><ambient_jungle path="M/ambient_jungle" length="30"/><battle_1 path="M/battle_1" length="6"/></sound>)"));
    engine_.Step(kFrame);
    sound.PlayBattleTheme();
    // After 6 s the two-second crossfade is long over, but the 12 s are not, so the theme is still
    // at 0.6.
    engine_.StepFrames(60, kFrame);
    EXPECT_NEAR(sound.musicSources().front().audio->volume, 0.6f, 1e-4f);
    // Now 18 s have passed, which leaves 6 s after the second clip length for the volume to drop
    // to 0.3.
    engine_.StepFrames(120, kFrame);
    EXPECT_NEAR(sound.musicSources().front().audio->volume, 0.3f, 1e-4f);
    // Back on after music was off: a battle theme comes back at the low volume.
    SettingsKeys::Write(engine_.settings(), SettingsKeys::EnableMusic, 0);
    sound.UpdateSoundAndMusicSettings(false);
    // Switching music off takes effect within the call, with no fade and no step.
    EXPECT_EQ(sound.musicSources().front().audio->volume, 0.0f);
    SettingsKeys::Write(engine_.settings(), SettingsKeys::EnableMusic, 1);
    sound.UpdateSoundAndMusicSettings(false);
    // The return is immediate as well, and to 0.3 rather than 0.6: the theme must not become loud
    // again.
    EXPECT_NEAR(sound.musicSources().front().audio->volume, 0.3f, 1e-6f);
}

TEST_F(SoundManagerTest, MusicOffInTheSettingsStoreIsSilentThroughout) {
    // The setting is written before the manager is created, so it has to be honoured from the
    // first frame without an update call.
    SettingsKeys::Write(engine_.settings(), SettingsKeys::EnableMusic, 0);
    SoundManager& sound = Manager();
    engine_.Step(kFrame);
    sound.PlayBattleTheme();
    // Thirty frames cover the whole 20-frame crossfade. Both sources are checked after each one,
    // since a fade that ignored the setting might be heard only midway.
    for (int frame = 0; frame < 30; ++frame) {
        engine_.Step(kFrame);
        for (const SM::Source& source : sound.musicSources()) {
            EXPECT_EQ(source.audio->volume, 0.0f) << source.name << " at frame " << frame;
        }
    }
    // The defeat theme starts by another path than the battle theme, so its volume is checked
    // separately, along with no fade being left running.
    sound.PlayDefeatTheme();
    EXPECT_EQ(sound.musicSources().front().audio->volume, 0.0f);
    EXPECT_FALSE(sound.crossfading());
}

}  // namespace
}  // namespace BrasskeepClient
