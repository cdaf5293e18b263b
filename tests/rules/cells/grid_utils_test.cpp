/*
 * Checks the helpers that combine cells, units and the map: directions, neighbouring cells, where
 * a unit may walk or stop, whether an attack reaches, and how cover scales damage. Levels are
 * drawn as text with j = 0 in the bottom row, and units are put on them through SetCell, which
 * also makes the cells occupied. Passing and stopping are separate questions throughout, because
 * an ally blocks only the second. The availability test is compared with a plain walk over the
 * cells after each kind of change.
 */
#include "rules/cells/grid_utils.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/gamedata/battle/battle_tables.h"
#include "foundation/serializer/serializer.h"
#include "tests/rules/support/rules_fixtures.h"
#include "tests/support/capture_log.h"

namespace BrasskeepServer {
namespace {

using BrasskeepTest::MakeCard;
using BrasskeepTest::MakeLevel;
using BrasskeepTest::MakeUnitData;

class GridUtilsTest : public BrasskeepTest::RulesTables {
  protected:
    // The unit is created by the level and returned as a raw pointer. Its cell is the lowest i and
    // j of the square it covers, so a unit of size 2 at (0, 1) also takes (1, 1), (0, 2) and (1,
    // 2).
    ServerUnit* Place(LevelData& level, int team, int i, int j, int size = 1) {
        ServerUnit* unit =
            level.CreateUnit(0, MakeUnitData(1, UnitType::Unit, size), team, 1, ServerUnit::PLAYER_DECK_ID);
        unit->SetCell(level.GetCell(i, j));
        return unit;
    }
};

TEST_F(GridUtilsTest, DirectionBetweenCells) {
    struct Case {
        int i, j;
        UnitDirection direction;
        bool diagonal;
    };
    // The larger offset wins: (9, 6) is 4 along i and 1 along j, hence Right. Equal offsets count
    // as diagonal and fall to the i side, as (7, 7) shows, except that a cell compared with itself
    // yields Up.
    const std::vector<Case> cases = {
        {5, 9, UnitDirection::Up, false},    {5, 1, UnitDirection::Down, false},
        {9, 6, UnitDirection::Right, false}, {1, 4, UnitDirection::Left, false},
        {7, 7, UnitDirection::Right, true},  {3, 3, UnitDirection::Left, true},
        {6, 8, UnitDirection::Up, false},    {5, 5, UnitDirection::Up, true},
    };
    const CellData from(5, 5);
    for (const Case& c : cases) {
        const CellData to(c.i, c.j);
        // Starts as the opposite of the expected value, so the check fails if the function leaves
        // the flag unwritten.
        bool isDiagonal = !c.diagonal;
        EXPECT_EQ(GridUtils::GetDirection(from, to, isDiagonal), c.direction) << to.ToString();
        EXPECT_EQ(isDiagonal, c.diagonal) << to.ToString();
    }
}

TEST_F(GridUtilsTest, CellInDirection) {
    const auto level = MakeLevel(
        "...\n"
        "...\n"
        "..-");
    const CellData& centre = *level->GetCell(1, 1);
    EXPECT_EQ(GridUtils::GetCellInDirection(level->map, centre, UnitDirection::Up, 1)->ToString(), "(1 , 2)");
    EXPECT_EQ(GridUtils::GetCellInDirection(level->map, centre, UnitDirection::Down, 1)->ToString(),
              "(1 , 0)");
    EXPECT_EQ(GridUtils::GetCellInDirection(level->map, centre, UnitDirection::Left, 1)->ToString(),
              "(0 , 1)");
    // Two ways to get null: (3, 1) lies off the map, while the next query reaches (2, 0), inside
    // the grid but without a cell.
    EXPECT_EQ(GridUtils::GetCellInDirection(level->map, centre, UnitDirection::Right, 2), nullptr);
    EXPECT_EQ(GridUtils::GetCellInDirection(level->map, *level->GetCell(1, 0), UnitDirection::Right, 1),
              nullptr);
    // A number that is no direction gives null and not the starting cell.
    EXPECT_EQ(GridUtils::GetCellInDirection(level->map, centre, static_cast<UnitDirection>(7), 1), nullptr);
}

TEST_F(GridUtilsTest, AlliesMayBePassedButNotStoodOn) {
    const auto level = MakeLevel(
        "....\n"
        "..X.\n"
        "...-");
    ServerUnit* mover = Place(*level, 0, 0, 0);
    Place(*level, 0, 1, 0);
    Place(*level, 1, 2, 0);
    const CellData* ally = level->GetCell(1, 0);
    const CellData* enemy = level->GetCell(2, 0);
    EXPECT_TRUE(GridUtils::CanUnitPassThroughCell(ally, *mover));
    EXPECT_FALSE(GridUtils::CanUnitOccupyCell(ally, *mover));
    EXPECT_FALSE(GridUtils::CanUnitPassThroughCell(enemy, *mover));
    EXPECT_FALSE(GridUtils::CanUnitPassThroughCell(level->GetCell(2, 1), *mover));  // blocked terrain
    // The cell is occupied, but by the mover itself, which must not stand in its own way when it
    // stays put.
    EXPECT_TRUE(GridUtils::CanUnitOccupyCell(level->GetCell(0, 0), *mover));        // its own cell
    EXPECT_TRUE(GridUtils::CanUnitOccupyCell(level->GetCell(0, 1), *mover));
    EXPECT_FALSE(GridUtils::CanUnitOccupyCell(nullptr, *mover));
    EXPECT_TRUE(GridUtils::IsCellOccupiedByUnit(ally));
    // Blocked terrain is busy without holding a unit, so being busy and being occupied must not be
    // confused.
    EXPECT_FALSE(GridUtils::IsCellOccupiedByUnit(level->GetCell(2, 1)));

    // A 2 x 2 unit needs all four cells: (3, 0) has none, (2, 1) is blocked.
    ServerUnit* big = Place(*level, 0, 0, 1, 2);
    EXPECT_TRUE(GridUtils::CanUnitOccupyCell(level->GetCell(0, 1), *big));
    // The square from (1, 1) includes (2, 1). The unit's own presence on (1, 1) is not what fails
    // here.
    EXPECT_FALSE(GridUtils::CanUnitOccupyCell(level->GetCell(1, 1), *big));
    EXPECT_FALSE(GridUtils::CanUnitOccupyCell(level->GetCell(2, 2), *big));  // runs off the map
}

// The grid keeps a standing byte per cell and per square that the availability test reads instead
// of the cells: after every kind of change it must still answer what the cells themselves say.
TEST_F(GridUtilsTest, AvailabilityFollowsEveryChangeOfTheCells) {
    const auto level = MakeLevel(
        ".....\n"
        ".X...\n"
        ".....\n"
        "....-");
    // The reference answer: it looks up each cell of the unit's square and asks about it directly.
    // Positions past the edge come back as null and are handed on, so the per-cell rule has to
    // refuse them.
    const auto plainly = [&level](const CellData& anchor, const ServerUnit& unit, bool occupy) {
        for (int di = 0; di < unit.size; ++di) {
            for (int dj = 0; dj < unit.size; ++dj) {
                if (!GridUtils::IsCoveredCellAvailable(level->map.GetCellData(anchor.i + di, anchor.j + dj),
                                                       unit, occupy)) {
                    return false;
                }
            }
        }
        return true;
    };
    const auto unplaced = [&level](int team, int size) {
        return level->CreateUnit(0, MakeUnitData(1, UnitType::Unit, size), team, 1,
                                 ServerUnit::PLAYER_DECK_ID);
    };
    // The movers stand on no cell, so they add no occupants of their own. All belong to team 0,
    // which makes team 1 the enemy below.
    const std::vector<ServerUnit*> movers = {unplaced(0, 1), unplaced(0, 2), unplaced(0, 3)};
    const auto check = [&](const std::string& after) {
        for (const ServerUnit* mover : movers) {
            for (const bool occupy : {false, true}) {
                // Built anew on every check and for both questions, so it reads the grid as the
                // latest change left it.
                const GridUtils::Availability<ServerUnit> test(level->map, *mover, occupy);
                for (CellData* cell : level->map.Slots()) {
                    if (cell != nullptr) {
                        EXPECT_EQ(test(*cell), plainly(*cell, *mover, occupy))
                            << after << ": size " << mover->size << (occupy ? " stopping" : " passing")
                            << " at " << cell->ToString();
                    }
                }
            }
        }
    };
    check("drawn");
    Place(*level, 0, 2, 2);
    ServerUnit* enemy = Place(*level, 1, 0, 3);
    CellData* stacked = level->GetCell(3, 1);
    // The enemy goes in first and the ally on top. Passing depends on the top unit, so the pop
    // further down turns the cell from passable to closed for the movers without it ever becoming
    // free.
    stacked->SetOccupant(unplaced(1, 1));
    stacked->SetOccupant(unplaced(0, 1));
    check("placed");
    stacked->SetOccupant(nullptr);  // the enemy below is on top again
    check("popped");
    // One call changes two places: (0, 3) has to open and (1, 3) has to close, along with the
    // larger squares that include either.
    enemy->SetCell(level->GetCell(1, 3));
    check("moved");
    CellData* fixed = level->GetCell(4, 2);
    fixed->SetOccupant(unplaced(1, 1));
    // Set while the enemy is still there, so the following pop empties the stack but cannot free
    // the cell.
    fixed->SetAlwaysBusy(true);
    fixed->SetOccupant(nullptr);  // stays busy, with nobody on it
    check("left an always busy cell");
    // This is the cell drawn as blocked. Opening it has to reach the larger squares that contain
    // it as well.
    level->GetCell(1, 2)->SetBusy(false);
    check("unblocked");
    level->map.AddCellData(std::make_unique<CellData>(3, 1));  // a free cell displaces the occupied one
    check("displaced");
}

TEST_F(GridUtilsTest, AttackNeedsTheAreaAndAFreeLine) {
    const auto level = MakeLevel(
        "..#...\n"
        "......\n"
        "......");
    ServerUnit* shooter = Place(*level, 0, 0, 1);
    shooter->SetDirection(UnitDirection::Right);
    ServerUnit* target = Place(*level, 1, 4, 0);
    const GameData::CardData rifle = MakeCard(7, 45, GameData::CardData::AreaType::Sector);

    CellData* enemyCell = nullptr;
    // The target is four columns away and one row down, inside the sector. The cell that was hit
    // is handed back through the last argument.
    EXPECT_TRUE(
        GridUtils::CanAttack(*shooter, shooter->GetCell(), *target, rifle, UnitDirection::Right, enemyCell));
    EXPECT_EQ(enemyCell, level->GetCell(4, 0));

    // Behind the full cover at (2, 2): in the area, but no line of fire.
    target->SetCell(level->GetCell(4, 2));
    // Emptied before the call, so the null check afterwards shows that a failed attack reports no
    // cell.
    enemyCell = nullptr;
    EXPECT_FALSE(
        GridUtils::CanAttack(*shooter, shooter->GetCell(), *target, rifle, UnitDirection::Right, enemyCell));
    EXPECT_EQ(enemyCell, nullptr);
    // Facing away, the area misses it; a range cut to 3 cells (range 39 truncates) misses (4, 0).
    target->SetCell(level->GetCell(4, 0));
    EXPECT_FALSE(
        GridUtils::CanAttack(*shooter, shooter->GetCell(), *target, rifle, UnitDirection::Left, enemyCell));
    const GameData::CardData shorter = MakeCard(8, 39, GameData::CardData::AreaType::Sector);
    EXPECT_FALSE(GridUtils::CanAttack(*shooter, shooter->GetCell(), *target, shorter, UnitDirection::Right,
                                      enemyCell));
    // An unknown area type attacks nothing.
    GameData::CardData broken = rifle;
    // Everything else is copied from the rifle that succeeded, so only the area type can cause the
    // refusal.
    broken.areaType = static_cast<GameData::CardData::AreaType>(42);
    BrasskeepTest::CaptureLog log;
    EXPECT_FALSE(
        GridUtils::CanAttack(*shooter, shooter->GetCell(), *target, broken, UnitDirection::Right, enemyCell));
}

TEST_F(GridUtilsTest, DamageCoverModifierComesFromTheCoversTable) {
    // The modifier is the table's percentage as a fraction, 75 becoming 0.75. Records are added in
    // serialized form, as AddItem takes them.
    for (const auto& [cover, percent] : {std::pair{CoverType::None, 100}, std::pair{CoverType::Low, 75}}) {
        GameData::CoverData record;
        record.id = static_cast<int>(cover);
        record.damagePercent = percent;
        GameData::CoversDB::Instance().AddItem(Serializer::GetData(record));
    }
    const auto level = MakeLevel(
        ".L.\n"
        "...\n"
        "...");
    const CellData& shooter = *level->GetCell(1, 0);
    // The target stands on the low wall, but what counts is its neighbour towards the shooter, (1,
    // 1), which is open. The reversed shot passes the same open cell next to its target, so
    // neither is reduced.
    EXPECT_FLOAT_EQ(GridUtils::CalculateDamageCoverModifier(&level->map, shooter, *level->GetCell(1, 2)),
                    1.0f);
    EXPECT_FLOAT_EQ(
        GridUtils::CalculateDamageCoverModifier(&level->map, *level->GetCell(1, 2), *level->GetCell(1, 0)),
        1.0f);
    // Without a map no cover can be looked up, and damage stays whole.
    EXPECT_FLOAT_EQ(GridUtils::CalculateDamageCoverModifier(nullptr, shooter, *level->GetCell(1, 2)), 1.0f);
    // From (2, 1) the target at (0, 2) is covered by the low wall at (1, 2).
    EXPECT_FLOAT_EQ(
        GridUtils::CalculateDamageCoverModifier(&level->map, *level->GetCell(2, 1), *level->GetCell(0, 2)),
        0.75f);
}

}  // namespace
}  // namespace BrasskeepServer
