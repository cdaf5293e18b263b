// Our own battle content in data/, as the build packages it and the game loads it.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "foundation/files/local_files.h"
#include "foundation/gamedata/battle/look_tables.h"
#include "foundation/gamedata/campaign/player_tables.h"
#include "tests/foundation/gamedata/battle/battle_table_fixtures.h"
#include "tests/support/capture_log.h"
#include "tests/support/packaged_table.h"

namespace BrasskeepServer::GameData {
namespace {

using namespace BattleTablesTest;
using ActionType = CardData::ActionType;

// Fills the battle tables from the packaged files before each test, on top of the empty state that
// the base fixture prepares. The tests then read them through the static functions of the table
// classes, so a failure here points at the data as often as at the code.
class BattleContentTest : public EmptyBattleTables {
  protected:
    void SetUp() override {
        EmptyBattleTables::SetUp();
        // Created after the base set-up, so it holds only what loading and linking report.
        BrasskeepTest::CaptureLog log;
        for (IDatabase* table : std::initializer_list<IDatabase*>{
                 &WeaponsVisualDB::Instance(), &ColorsDB::Instance(), &WeaponsDB::Instance(),
                 &AmmoDB::Instance(), &CoversDB::Instance(), &LanguagesDB::Instance(), &units_, &cards_}) {
            BrasskeepTest::LoadPackagedTable(*table);
        }
        // Linking connects cards to their weapons, so it has to wait until the loop has loaded all
        // the tables.
        CardsDB::Link();
        // The message is evaluated only when the check fails, and then there is at least one line
        // for front() to return.
        EXPECT_TRUE(log.Lines().empty()) << log.Lines().front().text;
    }
    // These instances live as long as the process, so their rows would otherwise still be there
    // for later tests. The base fixture's own clean-up comes last, in reverse of the set-up.
    void TearDown() override {
        ColorsDB::Instance().Clear();
        LanguagesDB::Instance().Clear();
        EmptyBattleTables::TearDown();
    }

    UnitsDB units_;
    CardsDB cards_;
};

TEST_F(BattleContentTest, EveryCardLoadsValidAndLinksToItsWeapon) {
    // A lower limit on the count keeps the loop below from passing on an empty or nearly empty
    // table.
    EXPECT_GE(CardsDB::Count(), 25);
    for (const CardData& card : CardsDB::Iterator()) {
        EXPECT_NO_THROW(card.Validate()) << card.ToString();
        ASSERT_NE(card.weapon, nullptr) << card.ToString();
        EXPECT_NO_THROW(card.GetMissDamagePercent()) << card.ToString();
        if (card.IsSpawnUnit()) {
            EXPECT_TRUE(UnitsDB::Contains(card.GetSpawnUnitDataId())) << card.ToString();
        }
        // A card has two action slots, and both must follow the same rule, so each is checked as a
        // pair of type and parameters.
        for (const auto& [type, parameters] :
             {std::pair{card.actionType, card.actionParameters},
              std::pair{card.additionalActionType, card.additionalActionParameters}}) {
            // For these two status actions the first parameter is the id of another card, which
            // must exist.
            if (type == ActionType::StatusUnitStartTurn || type == ActionType::StatusUnitUseCard) {
                EXPECT_TRUE(CardsDB::Contains(parameters[0])) << card.ToString();
            }
        }
    }
    for (const WeaponVisualData& look : WeaponsVisualDB::Iterator()) {
        for (const std::int32_t colour : {look.baseColorId, look.contourColorId, look.metalColorId}) {
            EXPECT_TRUE(ColorsDB::Contains(colour)) << look.id;
        }
    }
}

// Each flag becomes true with the first card that fits and stays true, and one card may set
// several. Removing the last card of some kind from the data fails this test even if every
// remaining card is valid.
TEST_F(BattleContentTest, TheCardsCoverEveryKindTheRulesUse) {
    std::set<ActionType> actions;
    bool move = false, melee = false, ranged = false, area = false, grenade = false, teleport = false;
    bool ammoEquipment = false, trigger = false, threeLevels = false, companion = false, turret = false;
    for (const CardData& card : CardsDB::Iterator()) {
        actions.insert(card.actionType);
        actions.insert(card.additionalActionType);
        move = move || card.IsMove();
        melee = melee || (card.HasDamage() && card.GetAttackRange() == WeaponData::AttackRange::Melee);
        ranged = ranged || (card.HasDamage() && card.GetAttackRange() == WeaponData::AttackRange::Ranged);
        area = area || (card.HasDamage() && (card.radius > 0 || card.AffectAllTargets()));
        grenade = grenade || card.IsThrowGrenade();
        companion = companion || card.IsSpawnCompanion();
        turret = turret || card.IsSpawnTurret();
        teleport = teleport || card.IsTeleport();
        ammoEquipment = ammoEquipment || (card.IsEquip() && !card.InfiniteAmmo());
        trigger = trigger || card.isTrigger;
        // Levels count from 0, so a highest level of 2 means three of them.
        threeLevels = threeLevels || card.maxLevel() == 2;
    }
    EXPECT_TRUE(move && melee && ranged && area && grenade && teleport && ammoEquipment && trigger &&
                threeLevels && companion && turret);
    for (const ActionType type :
         {ActionType::Jump, ActionType::Heal, ActionType::Defence, ActionType::AddActionPoints,
          ActionType::StatusUnitStartTurn, ActionType::SpawnUnit}) {
        EXPECT_TRUE(actions.contains(type)) << static_cast<int>(type);
    }
}

TEST_F(BattleContentTest, UnitsCoverHeroesMatesAndEnemies) {
    std::set<AccountTypes::PlayerUnits> playerUnits;
    int heroes = 0;
    // deathCardsExist starts as true and is lost with the first bad unit, while the other two
    // start as false and need just one match.
    bool large = false, turret = false, deathCardsExist = true;
    for (const UnitData& unit : UnitsDB::Iterator()) {
        heroes += unit.playerUnitType == AccountTypes::PlayerUnits::Hero ? 1 : 0;
        playerUnits.insert(unit.playerUnitType);
        large = large || unit.size == 2;
        turret = turret || (unit.type == UnitType::TurretAI && unit.movePoints == 0);
        // A death card of 0 stands for none and needs no entry; any other id must be found.
        deathCardsExist = deathCardsExist && (unit.deathCard == 0 || CardsDB::Contains(unit.deathCard));
        // The two lists run in parallel, one deck for each level.
        EXPECT_EQ(unit.levels.size(), unit.decks.size());
    }
    EXPECT_EQ(heroes, 3);
    EXPECT_EQ(playerUnits.size(), 8u);  // the hero, six mates and everybody else
    EXPECT_TRUE(large && turret && deathCardsExist);
    const UnitsDB::Record brute = UnitsDB::Get(301);
    // Stops the test when the unit is absent, since the next line dereferences the record.
    ASSERT_NE(brute, nullptr);
    EXPECT_EQ(brute->levels.size(), 2u);
}

TEST_F(BattleContentTest, CoversLanguagesAndTranslationsArePackaged) {
    EXPECT_FLOAT_EQ(CoversDB::GetDamageModifierForCover(CoverType::None), 1.0f);
    EXPECT_FLOAT_EQ(CoversDB::GetDamageModifierForCover(CoverType::High), 0.5f);
    EXPECT_FLOAT_EQ(CoversDB::GetDamageModifierForCover(CoverType::Full), 0.0f);
    // Counts the rows as well, because only three cover types are compared above.
    EXPECT_EQ(CoversDB::Count(), 4);
    // A language needs both a row in the table and a translation file of the same name in Export.
    // LoadBinary strips the leading slash.
    for (const char* language : {"English", "German"}) {
        ASSERT_NE(LanguagesDB::GetLanguageData(language), nullptr) << language;
        EXPECT_NE(Utils::LoadBinary(std::string("/Export/") + language), nullptr) << language;
    }
}

}  // namespace
}  // namespace BrasskeepServer::GameData
