/*
 * Exercises one CellData at a time, without a map around it. A recording listener turns each
 * notification into a short text line, so the tests compare both the state read back from the cell
 * and the exact order of what it reported. Occupants form a stack: a non-null SetOccupant pushes,
 * a null one pops, and the busy state follows from what is left. The neighbour list is tested
 * separately through its version number, which callers can compare to notice a change.
 */
#include "rules/cells/cell_data.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/rules/support/rules_fixtures.h"

namespace BrasskeepServer {
namespace {

// Flattens the three callbacks into one ordered list, so a single vector comparison catches a
// missing, extra or misplaced notification.
class RecordingCellListener final : public CellData::IListener {
  public:
    void SetBusy(bool busy) override { lines.push_back(busy ? "busy" : "free"); }
    void SetCanJumpOver(bool canJumpOver) override { lines.push_back(canJumpOver ? "jump" : "nojump"); }
    void SetCoverType(CoverType coverType) override {
        lines.push_back("cover " + std::to_string(static_cast<int>(coverType)));
    }
    std::vector<std::string> lines;
};

class CellDataTest : public BrasskeepTest::RulesTables {
  protected:
    // The tests hold units as raw pointers obtained from this level, so it has to live as long as
    // they are used.
    std::unique_ptr<LevelData> level = std::make_unique<LevelData>(true);
    GameData::UnitData data = BrasskeepTest::MakeUnitData(1);
};

TEST_F(CellDataTest, OccupantStackFollowsPushesAndPops) {
    ServerUnit* first = level->CreateUnit(0, data, 0, 1, ServerUnit::PLAYER_DECK_ID);
    ServerUnit* second = level->CreateUnit(0, data, 0, 1, ServerUnit::PLAYER_DECK_ID);
    CellData cell(2, 3);
    RecordingCellListener listener;
    cell.SetListener(&listener);

    cell.SetOccupant(first);
    cell.SetOccupant(second);
    EXPECT_EQ(cell.GetOccupant(), second);
    cell.SetOccupant(nullptr);
    EXPECT_EQ(cell.GetOccupant(), first);
    EXPECT_TRUE(cell.IsBusy());
    cell.SetOccupant(nullptr);
    EXPECT_EQ(cell.GetOccupant(), nullptr);
    EXPECT_FALSE(cell.IsBusy());
    cell.SetOccupant(nullptr);  // an empty stack stays empty and free
    EXPECT_TRUE(cell.GetOccupants().empty());
    // A notification comes with each push and pop, not only when the state flips: popping the
    // second unit reports "busy" again because the first remains, and popping the already empty
    // stack repeats "free".
    EXPECT_EQ(listener.lines, (std::vector<std::string>{"busy", "busy", "busy", "free", "free"}));
}

TEST_F(CellDataTest, AlwaysBusyCellNeverBecomesFree) {
    CellData cell(0, 0);
    RecordingCellListener listener;
    cell.SetListener(&listener);
    cell.SetAlwaysBusy(true);
    // Swallowed entirely: the cell neither changes nor notifies, which the empty log confirms.
    cell.SetBusy(false);
    EXPECT_TRUE(listener.lines.empty());
    cell.SetBusy(true);
    EXPECT_TRUE(cell.IsBusy());
    ServerUnit* unit = level->CreateUnit(0, data, 0, 1, ServerUnit::PLAYER_DECK_ID);
    cell.SetOccupant(unit);
    cell.SetOccupant(nullptr);
    EXPECT_TRUE(cell.IsBusy());
    // The two lines come from SetBusy(true) and the push; the pop that empties the stack adds
    // none.
    EXPECT_EQ(listener.lines, (std::vector<std::string>{"busy", "busy"}));
}

TEST_F(CellDataTest, SettersTellTheListenerAndShootingFollowsCover) {
    CellData cell(4, 7);
    RecordingCellListener listener;
    cell.SetListener(&listener);
    cell.SetCoverType(CoverType::High);
    EXPECT_TRUE(cell.IsShootable());
    cell.SetCoverType(CoverType::Full);
    EXPECT_FALSE(cell.IsShootable());
    cell.SetCanJumpOver(true);
    EXPECT_TRUE(cell.CanJumpOver());
    // The numbers are the enum values of High and Full. Only Full stops a shot.
    EXPECT_EQ(listener.lines, (std::vector<std::string>{"cover 2", "cover 3", "jump"}));
    cell.SetListener(nullptr);
    cell.SetBusy(true);
    EXPECT_EQ(listener.lines.size(), 3u);
}

TEST_F(CellDataTest, TextAndEqualityByPosition) {
    const CellData cell(4, 7);
    const CellData twin(4, 7);
    const CellData other(7, 4);
    EXPECT_EQ(cell.ToString(), "(4 , 7)");
    EXPECT_TRUE(cell.Equals(&twin));
    EXPECT_FALSE(cell.Equals(&other));
    EXPECT_FALSE(cell.Equals(nullptr));
}

TEST_F(CellDataTest, EveryChangeOfTheNeighbourListCountsUpItsVersion) {
    CellData cell(0, 0);
    CellData a(1, 0);
    CellData b(0, 1);
    std::uint64_t seen = cell.neighbours.Version();
    // Moves the remembered version forward on each call, so every check covers just the edits made
    // since the previous one.
    const auto changed = [&cell, &seen] {
        const bool counted = cell.neighbours.Version() > seen;
        seen = cell.neighbours.Version();
        return counted;
    };
    cell.neighbours.push_back(&a);
    EXPECT_TRUE(changed());
    cell.neighbours.insert(cell.neighbours.begin(), nullptr);
    EXPECT_TRUE(changed());
    cell.neighbours = {&b, &a};  // the same length, other cells
    EXPECT_TRUE(changed());
    // Assigning equal contents still has to count, since the version tracks writes and not
    // differences.
    cell.neighbours = std::vector<CellData*>{&b, &a};  // the very same cells again
    EXPECT_TRUE(changed());
    const std::vector<CellData*> copy = cell.neighbours;
    EXPECT_EQ(copy, (std::vector<CellData*>{&b, &a}));
    EXPECT_EQ(cell.neighbours[1], &a);
    // Copying the list out and reading an element are not changes, so the version must stand still
    // here.
    EXPECT_FALSE(changed());
    cell.neighbours.clear();
    EXPECT_TRUE(changed());
    EXPECT_TRUE(cell.neighbours.empty());
}

}  // namespace
}  // namespace BrasskeepServer
