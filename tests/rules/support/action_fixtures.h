#pragma once
// Helpers of the card action and card use tests: the table records a damage roll reads, weapons,
// units placed on a level, and one action bound and used the way a card use does it.

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "foundation/gamedata/battle/card_data.h"
#include "foundation/gamedata/battle/unit_data.h"
#include "foundation/gamedata/battle/weapon_tables.h"
#include "rules/actions/action.h"
#include "rules/level/level_data.h"
#include "rules/units/server_unit.h"
#include "tests/rules/support/rules_fixtures.h"
#include "tests/rules/support/twin_levels.h"

namespace BrasskeepTest {

// Cover records (damage share None 100, Low 50, High 25, Full 0 per cent) and the ammo record
// `ammoId` with the given miss damage percent.
void AddCoverRecords();
void AddAmmoRecord(std::int32_t ammoId, std::int32_t missDamagePercent);
// Clears the covers and ammo tables again.
void ClearBattleRecords();

// A weapon of `attacks` shots with that ammo type.
std::shared_ptr<const BrasskeepServer::GameData::WeaponData> MakeWeapon(std::int32_t attacks,
                                                                        std::int32_t ammoId,
                                                                        std::int32_t id = 1);

// A unit of the template at (i, j) facing Up, registered with the level.
BrasskeepServer::ServerUnit* PlaceUnit(BrasskeepServer::LevelData& level,
                                       const BrasskeepServer::GameData::UnitData& data, std::int32_t team,
                                       int i, int j);

// The action of the card's main, additional or trigger action type (by data type), bound to the
// user and target and used on the level. The card must be in the cards table.
std::shared_ptr<BrasskeepServer::Actions::Action> UseCardAction(
    BrasskeepServer::LevelData& level, std::int32_t cardId,
    BrasskeepServer::Actions::Action::DataType dataType, BrasskeepServer::ServerUnit* user,
    BrasskeepServer::CellData* target,
    std::shared_ptr<BrasskeepServer::Actions::CardActionMutableData> mutableData = nullptr);

// The action's record entry (the record must exist).
std::int32_t Entry(const BrasskeepServer::Actions::Action& action, int index);

// A battle on TwinLevels with the user (team 0) at (0, 0), whose authoritative events are
// written down; cards of one main action each join the cards table as the test adds them.
class TwinLevelsTest : public RulesTables {
  protected:
    void StartBattle(std::string_view drawing);
    void TearDown() override;
    void AddActionCard(std::int32_t id, BrasskeepServer::GameData::CardData::ActionType type,
                       std::array<std::int32_t, 3> parameters);
    // The card's main action by the user on the cell of the authoritative level.
    std::shared_ptr<BrasskeepServer::Actions::Action> UseOn(std::int32_t cardId,
                                                            BrasskeepServer::CellData* target);
    long Count(std::string_view line) const;

    std::unique_ptr<TwinLevels> twins;
    RecordingEvents events;
    BrasskeepServer::ServerUnit* user = nullptr;
    std::vector<BrasskeepServer::GameData::CardData> cards;
};

}  // namespace BrasskeepTest
