#include "battle/cells/cell_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/cells/cell_generator.h"
#include "platform/core/engine.h"
#include "tests/support/capture_log.h"

namespace BrasskeepClient {
namespace {

using Platform::Vector3;

class Grid : public ::testing::Test {
  protected:
    Cell& AddCell(const std::string& name, Vector3 at) {
        Platform::GameObject& o = engine.CreateObject(name);
        o.transform().SetPosition(at);
        return o.AddComponent<Cell>();
    }
    CellMap& AddMap(int numX, int numZ) {
        Platform::GameObject& o = engine.CreateObject("CellMap");
        o.SetActive(false);  // the size is set before it wakes, as a scene file sets it
        CellMap& map = o.AddComponent<CellMap>();
        map.Setup(numX, numZ, 1.0f);
        o.SetActive(true);
        return map;
    }
    Platform::Engine engine;
};

TEST_F(Grid, TilesLandInTheColumnAndRowTheirCentreTruncatesTo) {
    Cell& nearOrigin = AddCell("a", {-0.4f, 0, 0.5f});  // toward zero: column 0, not -1
    Cell& far = AddCell("b", {2.5f, 0, 1.5f});
    const CellMap& map = AddMap(3, 2);
    EXPECT_EQ(map.GetCell(0, 0), &nearOrigin);
    EXPECT_EQ(map.GetCell(2, 1), &far);
    EXPECT_EQ(far.i, 2);
    EXPECT_EQ(far.j, 1);
    EXPECT_EQ(map.FindCell({1.5f, 0, 0.5f}), nullptr);  // inside the grid, no tile there
    EXPECT_EQ(map.FindCell({2.9f, 3, 1.1f}), &far);
    EXPECT_EQ(map.FindCell({3.1f, 0, 0.5f}), nullptr);
    EXPECT_FALSE(map.IsExist(-1, 0));
    EXPECT_TRUE(map.OutOfMap(3, 0));
    EXPECT_EQ(map.cellsCount(), 2);
}

TEST_F(Grid, ATileOutsideTheGridStopsPlacingTheRest) {
    AddCell("inside", {0.5f, 0, 0.5f});
    AddCell("outside", {5.5f, 0, 0.5f});
    AddCell("after", {1.5f, 0, 0.5f});
    BrasskeepTest::CaptureLog log;
    const CellMap& map = AddMap(2, 1);
    EXPECT_TRUE(log.Contains("Cell out of bound : outside"));
    EXPECT_TRUE(map.IsExist(0, 0));
    EXPECT_FALSE(map.IsExist(1, 0));
    EXPECT_EQ(map.cellsCount(), 3);
}

TEST_F(Grid, GeneratorLinksTheEightTilesAroundAndADestroyedTileLeavesItsNeighbours) {
    // A 3 x 2 block without its top right tile, and one tile standing apart.
    const std::vector<Vector3> centres = {{0.5f, 0, 0.5f}, {1.5f, 0, 0.5f}, {2.5f, 0, 0.5f},
                                          {0.5f, 0, 1.5f}, {1.5f, 0, 1.5f}, {5.5f, 0, 5.5f}};
    const std::vector<std::vector<int>> lists = CellGenerator::FindNeighbours(centres, 1.0f);
    EXPECT_EQ(lists[0], (std::vector<int>{1, 3, 4}));
    EXPECT_EQ(lists[2], (std::vector<int>{1, 4}));
    EXPECT_EQ(lists[4], (std::vector<int>{0, 1, 2, 3}));
    EXPECT_TRUE(lists[5].empty());

    Cell& a = AddCell("a", centres[0]);
    Cell& b = AddCell("b", centres[1]);
    AddMap(3, 2);
    a.AddNeighbour(&b);
    b.AddNeighbour(&a);
    a.AddNeighbour(&b);  // already listed
    EXPECT_EQ(a.neighbours.size(), 1u);
    engine.DestroyImmediate(b.gameObject());
    EXPECT_TRUE(a.neighbours.empty());
}

}  // namespace
}  // namespace BrasskeepClient
