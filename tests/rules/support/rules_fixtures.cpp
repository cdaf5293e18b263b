/*
 * Turns text drawings into linked cell maps, makes cards and unit templates with plain defaults,
 * and writes events and listener calls down as text lines. DrawMap splits the drawing into rows,
 * sizes the map by the longest one, adds the cells and links neighbours last, when both ends of
 * each link exist. The tables are shared by the whole test program, so RulesTables clears them on
 * both sides of a test.
 */
#include "tests/rules/support/rules_fixtures.h"

#include <algorithm>
#include <string>

#include "foundation/gamedata/battle/battle_tables.h"
#include "foundation/gamedata/battle/cards_db.h"
#include "foundation/gamedata/battle/units_db.h"
#include "foundation/gamedata/campaign/decks_db.h"
#include "foundation/gamedata/framework/game_parameters.h"
#include "rules/gameevents/game_event.h"

namespace BrasskeepTest {

using namespace BrasskeepServer;
using namespace BrasskeepServer::GameEvents;

namespace {

// The rows are views into the drawing and copy nothing. A newline at the end adds no row, so
// "..\n" gives one; an empty line in the middle gives an empty row and still takes up a j.
std::vector<std::string_view> Rows(std::string_view drawing) {
    std::vector<std::string_view> rows;
    while (!drawing.empty()) {
        const std::size_t end = drawing.find('\n');
        rows.push_back(drawing.substr(0, end));
        // Without a further newline end is npos: substr above has taken all that was left, and the
        // loop must end here, as npos + 1 would wrap to 0 and repeat the row for ever.
        drawing = end == std::string_view::npos ? std::string_view{} : drawing.substr(end + 1);
    }
    return rows;
}

// Links both ways, so a pair must be passed once only or each cell would list the other twice. A
// null on either side means there is no cell and nothing is linked.
void Link(CellData* a, CellData* b) {
    if (a != nullptr && b != nullptr) {
        a->neighbours.push_back(b);
        b->neighbours.push_back(a);
    }
}

}  // namespace

void DrawMap(CellMapData& map, std::string_view drawing) {
    const std::vector<std::string_view> rows = Rows(drawing);
    const int numJ = static_cast<int>(rows.size());
    int numI = 0;
    for (std::string_view row : rows) {
        // Rows may differ in length; a shorter one simply has no cells at its right end.
        numI = std::max(numI, static_cast<int>(row.size()));
    }
    map.Build(numI, numJ);
    for (int r = 0; r < numJ; ++r) {
        // The first line drawn has the highest j: with two rows, row 0 becomes j = 1 and row 1
        // becomes j = 0.
        const int j = numJ - 1 - r;
        for (int i = 0; i < static_cast<int>(rows[static_cast<std::size_t>(r)].size()); ++i) {
            const char c = rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(i)];
            if (c == '-' || c == ' ') {
                continue;
            }
            auto cell = std::make_unique<CellData>(i, j);
            switch (c) {
                case '.':
                    break;
                case 'L':
                    cell->SetCoverType(CoverType::Low);
                    break;
                case 'H':
                    cell->SetCoverType(CoverType::High);
                    break;
                case '#':
                    cell->SetCoverType(CoverType::Full);
                    break;
                case 'X':
                    cell->SetBusy(true);
                    break;
                case 'J':
                    cell->SetCanJumpOver(true);
                    break;
                default:
                    // The test fails but drawing goes on, and the unknown character leaves a plain
                    // cell behind.
                    ADD_FAILURE() << "unknown map character '" << c << "'";
                    break;
            }
            map.AddCellData(std::move(cell));
        }
    }
    // Looking only right and up meets each pair once. In the last column and row the neighbour
    // lies outside the map, where the lookup has to give null for Link to skip it.
    for (int i = 0; i < numI; ++i) {
        for (int j = 0; j < numJ; ++j) {
            Link(map.GetCellData(i, j), map.GetCellData(i + 1, j));
            Link(map.GetCellData(i, j), map.GetCellData(i, j + 1));
        }
    }
}

std::unique_ptr<LevelData> MakeLevel(std::string_view drawing, bool serverSide) {
    auto level = std::make_unique<LevelData>(serverSide);
    DrawMap(level->map, drawing);
    return level;
}

GameData::CardData MakeCard(int id, int range, GameData::CardData::AreaType area) {
    GameData::CardData card;
    card.id = id;
    card.name = "card" + std::to_string(id);
    card.amountRestriction = 1;
    card.armorCompatibility = {true, true, true};
    card.additionalActionType = GameData::CardData::ActionType::None;
    card.type = GameData::CardData::Type::Use;
    card.areaType = area;
    card.range = range;
    return card;
}

GameData::UnitData MakeUnitData(int id, UnitType type, int size) {
    GameData::UnitData data;
    data.id = id;
    data.name = "unit" + std::to_string(id);
    data.type = type;
    data.size = size;
    data.health = 10;
    // Together with the second coefficient this keeps the maximum health at 10 on every level.
    data.maxHealthCoeff1 = 0.0f;
    data.maxHealthCoeff2 = 1.0f;
    data.visibilityRange = 50;
    data.playerUnitType = AccountTypes::PlayerUnits::None;
    return data;
}

namespace {

// The ammo table is not among these; tests that add ammo records empty it with ClearBattleRecords.
void ClearTables() {
    GameData::CardsDB().Clear();
    GameData::DecksDB().Clear();
    GameData::UnitsDB().Clear();
    GameData::CoversDB::Instance().Clear();
    GameData::GameParameters::ResetToDefaults();
}

}  // namespace

// Clearing before the test as well keeps out records left by a test that does not use this
// fixture.
void RulesTables::SetUp() {
    ClearTables();
}
void RulesTables::TearDown() {
    ClearTables();
}

void RecordingEvents::OnGameEvent(const std::shared_ptr<const GameEvent>& e) {
    std::string line = prefix_ + std::string(EnumName(e->id));
    // At most one value is appended: the unit event type is tried first, the general one only if
    // that does not match. An event of neither type is its bare name after the prefix.
    if (const auto* withValue = e->As<GameUnitEventWithValue>()) {
        line += " " + std::to_string(withValue->value);
    } else if (const auto* value = e->As<GameEventWithValue>()) {
        line += " " + std::to_string(value->value);
    }
    lines.push_back(std::move(line));
    // Holding the shared pointer keeps the event alive, so a test can read its other fields later;
    // lines and events share the same index.
    events.push_back(e);
}

// Only the two numbers are written; who dealt the damage and with which card is left out of the
// line.
void RecordingUnitListener::OnDamageReceived(int damage, ServerUnit*, const GameData::CardData*,
                                             int missDamagePercent) {
    lines.push_back("OnDamageReceived " + std::to_string(damage) + " " + std::to_string(missDamagePercent));
}

void RecordingUnitListener::OnHealReceived(int damage, ServerUnit*, const GameData::CardData*) {
    lines.push_back("OnHealReceived " + std::to_string(damage));
}

void RecordingUnitListener::OnActionPointsChanged(int value) {
    lines.push_back("OnActionPointsChanged " + std::to_string(value));
}

void RecordingUnitListener::AccessoryAdded(int accesoryIndex) {
    lines.push_back("AccessoryAdded " + std::to_string(accesoryIndex));
}

void RecordingUnitListener::OnDefenceChange(int defencePonits) {
    lines.push_back("OnDefenceChange " + std::to_string(defencePonits));
}

std::vector<std::string> Positions(const std::vector<CellData*>& cells) {
    std::vector<std::string> positions;
    for (const CellData* cell : cells) {
        positions.push_back(cell != nullptr ? cell->ToString() : "null");
    }
    return positions;
}

}  // namespace BrasskeepTest
