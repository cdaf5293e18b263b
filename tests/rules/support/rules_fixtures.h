#pragma once
// Fixtures of the rules tests: small levels drawn as text, unit templates and cards, the tables
// they live in, and listeners that write down what they hear.
//
// A map is drawn with its highest j on the first line and i growing to the right, so "Up" points
// up the page:
//
//     "..#\n"      j = 1:  (0,1) (1,1) (2,1 full cover)
//     "L-."        j = 0:  (0,0 low cover), no cell at (1,0), (2,0)
//
// '.' a cell, 'L' / 'H' / '#' a cell with low / high / full cover, 'X' blocked terrain (busy),
// 'J' a cell a jump may pass over, '-' or ' ' no cell. Every two cells side by side are linked.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/gamedata/battle/card_data.h"
#include "foundation/gamedata/battle/unit_data.h"
#include "foundation/gamedata/campaign/deck_data.h"
#include "rules/cells/cell_data.h"
#include "rules/cells/cell_map_data.h"
#include "rules/gameevents/i_game_events_listener.h"
#include "rules/level/level_data.h"
#include "rules/units/server_unit.h"
#include "tests/support/capture_log.h"

namespace BrasskeepTest {

// Fills an empty map from the drawing (see above).
void DrawMap(BrasskeepServer::CellMapData& map, std::string_view drawing);
std::unique_ptr<BrasskeepServer::LevelData> MakeLevel(std::string_view drawing, bool serverSide = true);

// A valid card of the cards table's rules.
BrasskeepServer::GameData::CardData MakeCard(
    int id, int range = 0,
    BrasskeepServer::GameData::CardData::AreaType area = BrasskeepServer::GameData::CardData::AreaType::Line);
// A template with health 10 at every level (no growth), sight 50 and no deck bands.
BrasskeepServer::GameData::UnitData MakeUnitData(
    int id, BrasskeepServer::UnitType type = BrasskeepServer::UnitType::Unit, int size = 1);

// Empties the cards, decks, units and covers tables and resets the game parameters around a test.
// Log lines are captured (units made without a table deck log the missing deck); a test that reads
// them opens its own CaptureLog.
class RulesTables : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    CaptureLog quietLog;
};

// Writes each event down as its type name (and value, where it carries one).
class RecordingEvents final : public BrasskeepServer::GameEvents::IGameEventsListener {
  public:
    explicit RecordingEvents(std::string prefix = "") : prefix_(std::move(prefix)) {}
    void OnGameEvent(const std::shared_ptr<const BrasskeepServer::GameEvents::GameEvent>& e) override;

    std::vector<std::string> lines;
    std::vector<std::shared_ptr<const BrasskeepServer::GameEvents::GameEvent>> events;

  private:
    std::string prefix_;
};

// Writes each listener call down, e.g. "OnActionPointsChanged -5", "OnSetCell".
class RecordingUnitListener final : public BrasskeepServer::ServerUnit::IUnitEventsListener {
  public:
    void OnDamageReceived(int damage, BrasskeepServer::ServerUnit*,
                          const BrasskeepServer::GameData::CardData*, int missDamagePercent) override;
    void OnHealReceived(int damage, BrasskeepServer::ServerUnit*,
                        const BrasskeepServer::GameData::CardData*) override;
    void OnDeath() override { lines.push_back("OnDeath"); }
    void OnActionPointsChanged(int value) override;
    void AccessoryAdded(int accesoryIndex) override;
    void OnDefenceChange(int defencePonits) override;
    void OnRevived() override { lines.push_back("OnRevived"); }
    void OnSetStats() override { lines.push_back("OnSetStats"); }
    void OnEquipmentDestroyed() override { lines.push_back("OnEquipmentDestroyed"); }
    void OnStatusAdd(const BrasskeepServer::Status&) override { lines.push_back("OnStatusAdd"); }
    void OnStatusRemove(const BrasskeepServer::Status* status) override {
        lines.push_back(status != nullptr ? "OnStatusRemove" : "OnStatusRemove null");
    }
    void OnSetCell() override { lines.push_back("OnSetCell"); }

    std::vector<std::string> lines;
};

// "(i , j)" of each cell, "null" for an empty entry.
std::vector<std::string> Positions(const std::vector<BrasskeepServer::CellData*>& cells);

}  // namespace BrasskeepTest
