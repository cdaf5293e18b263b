/*
 * Builds what a card action needs and runs it: cover and ammo records, a weapon, a placed unit,
 * then an action created from the card's type, bound and used. TwinLevelsTest wraps this for tests
 * on a pair of levels. There StartBattle has to come before UseOn, because it creates both the
 * levels and the user, and the card has to be added before it is used. Events of the authoritative
 * level gather in a recorder that Count searches.
 */
#include "tests/rules/support/action_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "foundation/gamedata/battle/battle_tables.h"
#include "foundation/gamedata/battle/cards_db.h"
#include "rules/actions/action_factory.h"
#include "tests/support/table_records.h"

namespace BrasskeepTest {

using namespace BrasskeepServer;

void AddCoverRecords() {
    // The index is the cover's record id, so cover 2 lets 25 per cent of the damage through.
    const int percents[] = {100, 50, 25, 0};
    for (int cover = 0; cover < 4; ++cover) {
        GameData::CoverData record;
        record.id = cover;
        record.damagePercent = percents[cover];
        AddRecord<GameData::CoversDB>(record);
    }
}

void AddAmmoRecord(std::int32_t ammoId, std::int32_t missDamagePercent) {
    GameData::AmmoData record;
    record.id = ammoId;
    record.missDamagePercent = missDamagePercent;
    AddRecord<GameData::AmmoDB>(record);
}

void ClearBattleRecords() {
    GameData::CoversDB::Instance().Clear();
    GameData::AmmoDB::Instance().Clear();
}

std::shared_ptr<const GameData::WeaponData> MakeWeapon(std::int32_t attacks, std::int32_t ammoId,
                                                       std::int32_t id) {
    // Built as mutable and returned as const, so callers that need another field changed have to
    // copy the weapon.
    auto weapon = std::make_shared<GameData::WeaponData>();
    weapon->id = id;
    weapon->attacks = attacks;
    weapon->ammoType = ammoId;
    weapon->attackRange = GameData::WeaponData::AttackRange::Ranged;
    return weapon;
}

// Cell and direction are set before UnitCreated, so the level is told of a unit that already has
// its place. The level owns the unit and the pointer is borrowed.
ServerUnit* PlaceUnit(LevelData& level, const GameData::UnitData& data, std::int32_t team, int i, int j) {
    ServerUnit* unit = level.CreateUnit(0, data, team, 1, ServerUnit::PLAYER_DECK_ID);
    unit->SetCell(level.GetCell(i, j));
    unit->SetDirection(UnitDirection::Up);
    level.UnitCreated(unit);
    return unit;
}

std::shared_ptr<Actions::Action> UseCardAction(LevelData& level, std::int32_t cardId,
                                               Actions::Action::DataType dataType, ServerUnit* user,
                                               CellData* target,
                                               std::shared_ptr<Actions::CardActionMutableData> mutableData) {
    const GameData::CardsDB::Record card = GameData::CardsDB::Get(cardId);
    // The main type is the default and stays for any data type other than Additional and Trigger.
    GameData::CardData::ActionType type = card->actionType;
    if (dataType == Actions::Action::DataType::Additional) {
        type = card->additionalActionType;
    } else if (dataType == Actions::Action::DataType::Trigger) {
        type = card->triggerAction;
    }
    std::shared_ptr<Actions::Action> action = Actions::ActionFactory::Create(type);
    // The function returns a value, so a fatal assertion cannot be used here. A type without an
    // action marks the test as failed and the caller gets null.
    EXPECT_NE(action, nullptr);
    if (action == nullptr) {
        return nullptr;
    }
    action->SetData(user, card, dataType, target);
    if (mutableData != nullptr) {
        // The mutable data is optional and has to be in place before Use runs.
        action->SetCardActionMutableData(std::move(mutableData));
    }
    action->Use(level);
    return action;
}

std::int32_t Entry(const Actions::Action& action, int index) {
    // Both value() and at() throw, so a missing record or an index out of range, a negative one
    // included, ends the test with an exception instead of a stray number.
    return action.GetParameters().value().at(static_cast<std::size_t>(index));
}

void TwinLevelsTest::StartBattle(std::string_view drawing) {
    twins = std::make_unique<TwinLevels>(drawing);
    user = twins->AddUnit(MakeUnitData(1), 0, 0, 0);
    // The recorder joins after the user has been added, so events holds nothing from the unit's
    // own creation.
    twins->server->AddGameEventsListener(&events);
}

void TwinLevelsTest::TearDown() {
    // The levels go before the tables are cleared. They also go before the recorder, which is
    // declared after twins and would otherwise be destroyed while the server still had it as a
    // listener.
    twins.reset();
    RulesTables::TearDown();
}

void TwinLevelsTest::AddActionCard(std::int32_t id, GameData::CardData::ActionType type,
                                   std::array<std::int32_t, 3> parameters) {
    GameData::CardData card = MakeCard(id);
    card.actionType = type;
    card.actionParameters = parameters;
    cards.push_back(card);
    // The whole list is handed over each time, so cards added earlier in the test are in the table
    // along with the new one.
    GameData::CardsDB::SetItems(cards);
}

std::shared_ptr<Actions::Action> TwinLevelsTest::UseOn(std::int32_t cardId, CellData* target) {
    return UseCardAction(*twins->server, cardId, Actions::Action::DataType::Normal, user, target);
}

long TwinLevelsTest::Count(std::string_view line) const {
    // Counts whole lines that are equal, value included, so an event recorded as its name and a
    // number is not found by the name alone.
    return std::ranges::count(events.lines, line);
}

}  // namespace BrasskeepTest
