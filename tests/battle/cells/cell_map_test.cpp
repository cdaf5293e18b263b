/*
 * Exercises the tiles of the battle grid: how a CellMap sorts Cell components into columns and
 * rows by their position, how a Cell decides whether and with what look it is drawn, and how it
 * follows the rules cell bound to it. The tests add their tiles first and the map after them,
 * because the map places tiles as its object wakes. Highlights builds on Grid by adding the
 * MaterialManager whose materials the cells then show. Several tests destroy an object midway to
 * check that nothing still refers to it.
 */
#include "battle/cells/cell_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/cells/cell_generator.h"
#include "battle/cells/material_manager.h"
#include "platform/core/engine.h"
#include "platform/render/renderer.h"
#include "tests/support/capture_log.h"

namespace BrasskeepClient {
namespace {

using Platform::Vector3;

class Grid : public ::testing::Test {
  protected:
    // The object is moved before the Cell is added, so the component finds its final position from
    // the start.
    Cell& AddCell(const std::string& name, Vector3 at) {
        Platform::GameObject& o = engine.CreateObject(name);
        o.transform().SetPosition(at);
        return o.AddComponent<Cell>();
    }
    // Call this after AddCell: the tiles are placed when the object is switched on at the end. The
    // cell size is 1, so a tile centred on (2.5, 0, 1.5) belongs to column 2, row 1.
    CellMap& AddMap(int numX, int numZ) {
        Platform::GameObject& o = engine.CreateObject("CellMap");
        o.SetActive(false);  // the size is set before it wakes, as a scene file sets it
        CellMap& map = o.AddComponent<CellMap>();
        map.Setup(numX, numZ, 1.0f);
        o.SetActive(true);
        return map;
    }
    // Each test gets a fresh engine, so no tile or map carries over from one test to the next.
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
    // Height is ignored: x 2.9 and z 1.1 truncate to column 2, row 1, whatever y is.
    EXPECT_EQ(map.FindCell({2.9f, 3, 1.1f}), &far);
    // 3.1 truncates to column 3, one past the last of the three columns.
    EXPECT_EQ(map.FindCell({3.1f, 0, 0.5f}), nullptr);
    EXPECT_FALSE(map.IsExist(-1, 0));
    EXPECT_TRUE(map.OutOfMap(3, 0));
    EXPECT_EQ(map.cellsCount(), 2);
}

TEST_F(Grid, ATileOutsideTheGridIsLeftOutAndTheTilesAfterItAreStillPlaced) {
    AddCell("inside", {0.5f, 0, 0.5f});
    // Created between the other two, so a placing loop that gave up at this tile would lose one of
    // them. Its x of 5.5 gives column 5 in a grid two columns wide.
    AddCell("outside", {5.5f, 0, 0.5f});
    AddCell("after", {1.5f, 0, 0.5f});
    BrasskeepTest::CaptureLog log;
    const CellMap& map = AddMap(2, 1);
    EXPECT_TRUE(log.Contains("Cell out of bound : outside"));
    EXPECT_TRUE(map.IsExist(0, 0));
    EXPECT_TRUE(map.IsExist(1, 0));
    // The count is of tiles found, not tiles placed: 3, although the grid has only two places.
    EXPECT_EQ(map.cellsCount(), 3);
}

TEST_F(Grid, GeneratorLinksTheEightTilesAroundAndADestroyedTileLeavesItsNeighbours) {
    // A 3 x 2 block without its top right tile, and one tile standing apart.
    const std::vector<Vector3> centres = {{0.5f, 0, 0.5f}, {1.5f, 0, 0.5f}, {2.5f, 0, 0.5f},
                                          {0.5f, 0, 1.5f}, {1.5f, 0, 1.5f}, {5.5f, 0, 5.5f}};
    // Each list holds indexes into centres in ascending order; the second argument is the spacing
    // of the tiles.
    const std::vector<std::vector<int>> lists = CellGenerator::FindNeighbours(centres, 1.0f);
    // Tile 0 touches 1 on its right, 3 in the next row and 4 on the diagonal.
    EXPECT_EQ(lists[0], (std::vector<int>{1, 3, 4}));
    // The place next to tile 2 in the second row is empty, which leaves 1 and the diagonal 4.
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
    // Destroying b must also take it off a's list, or a would keep a pointer to a dead tile.
    engine.DestroyImmediate(b.gameObject());
    EXPECT_TRUE(a.neighbours.empty());
}

class Highlights : public Grid {
  protected:
    // Only the two target looks are assigned here. The grid look is left alone, so that a test can
    // check that the cells still get one.
    Highlights() {
        Platform::GameObject& o = engine.CreateObject("Materials");
        materials = &o.AddComponent<MaterialManager>();
        materials->cellTargetSelected = std::make_shared<Platform::Material>();
        materials->cellTargetRange = std::make_shared<Platform::Material>();
    }
    MaterialManager* materials = nullptr;
};

TEST_F(Highlights, TargetHighlightsShowOnBusyCellsOthersOnlyWhenAskedAndNoneOnlyWithTheGrid) {
    struct Case {
        Cell::Materials matId;
        bool alwaysShowBusy;
        bool visibleGrid;
        bool busy;
        bool drawn;
    };
    using M = Cell::Materials;
    // The second and third rows differ only in alwaysShowBusy, which alone makes the range look
    // appear on a busy cell. With None the grid shows on a free cell but not on a busy one. The
    // last row is drawn although 12 has no material: the flags decide this, not whether a material
    // is found.
    const Case cases[] = {
        {M::TargetSelected, false, false, true, true},
        {M::TargetRange, false, false, true, false},
        {M::TargetRange, true, false, true, true},
        {M::TargetRange, false, false, false, true},
        {M::None, false, false, false, false},
        {M::None, false, true, false, true},
        {M::None, false, true, true, false},
        {M::MoveNear, false, false, false, true},
        {static_cast<M>(12), false, false, false, true},
    };
    Cell& cell = AddCell("c", {0.5f, 0, 0.5f});
    EXPECT_FALSE(cell.IsDrawn());  // hidden from the start
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.matId));
        // Both flags are set before SetMaterial, which receives only the look and alwaysShowBusy
        // as arguments. One cell runs through all the cases, so a result left over from the case
        // before would show up as a failure.
        cell.isBusy = c.busy;
        cell.visibleGrid = c.visibleGrid;
        cell.SetMaterial(c.matId, c.alwaysShowBusy);
        EXPECT_EQ(cell.IsDrawn(), c.drawn);
    }
    cell.SetMaterial(M::TargetSelected, false);
    EXPECT_EQ(cell.CurrentMaterial(), materials->cellTargetSelected.get());
    cell.SetMaterial(static_cast<M>(12), false);  // no material for it: the last one stays
    EXPECT_EQ(cell.CurrentMaterial(), materials->cellTargetSelected.get());
    cell.SetMaterial(M::None, false);
    // The material is set even though the cell is hidden: the last case left visibleGrid off.
    EXPECT_EQ(cell.CurrentMaterial(), materials->cellGrid.get());  // the made-up grid look
    // Without this check the comparison above would also pass with both pointers null.
    ASSERT_NE(materials->cellGrid, nullptr);
}

// A cell keeps the renderer it found, so it must notice one added after it first drew, one taken
// away, and that a copy of it draws with the copy's own.
TEST_F(Highlights, ACellDrawsWithTheRendererItHasNowAndACopyWithItsOwn) {
    Cell& cell = AddCell("c", {0.5f, 0, 0.5f});
    cell.SetMaterial(Cell::Materials::TargetSelected, false);  // no renderer yet
    auto& renderer = cell.gameObject().AddComponent<Platform::Renderer>();
    cell.SetMaterial(Cell::Materials::TargetSelected, false);
    EXPECT_TRUE(renderer.enabled());
    ASSERT_EQ(renderer.sharedMaterials.size(), 1u);
    EXPECT_EQ(renderer.sharedMaterials[0], materials->cellTargetSelected);

    // Were the copy still tied to the original's renderer, setting None on it would switch off the
    // original; the two checks below tell the cases apart.
    Platform::GameObject& copy = engine.Instantiate(cell.gameObject());
    copy.GetComponent<Cell>()->SetMaterial(Cell::Materials::None, false);
    EXPECT_FALSE(copy.GetComponent<Platform::Renderer>()->enabled());
    EXPECT_TRUE(renderer.enabled());  // the original's is left alone

    cell.SetMaterial(Cell::Materials::None, false);
    EXPECT_FALSE(renderer.enabled());
    // Only the component goes, not the cell's object. The renderer reference is dead from here on,
    // so the last check asks the cell alone.
    engine.DestroyImmediate(renderer);
    cell.SetMaterial(Cell::Materials::TargetSelected, false);  // drawn, with nothing to draw it
    EXPECT_TRUE(cell.IsDrawn());
}

TEST_F(Highlights, UpdateGridHidesEveryCellAndClearsTheGridLook) {
    Cell& a = AddCell("a", {0.5f, 0, 0.5f});
    Cell& b = AddCell("b", {1.5f, 0, 0.5f});
    CellMap& map = AddMap(2, 1);
    // a has no highlight and is drawn through the grid alone, while b is drawn through its
    // highlight.
    a.SetVisibleGrid(true);
    b.SetMaterial(Cell::Materials::TargetSelected, false);
    EXPECT_TRUE(a.IsDrawn() && b.IsDrawn());
    engine.DestroyImmediate(b.gameObject());  // a cell gone since the build is skipped
    map.UpdateGrid();
    EXPECT_FALSE(a.IsDrawn());
    EXPECT_FALSE(a.visibleGrid);
}

// UpdateGrid leaves alone a cell that already shows nothing, so it must still mend one whose look
// was changed behind its back since it was cleared.
TEST_F(Highlights, UpdateGridMendsAClearedCellWhoseLookChangedSince) {
    using Change = void (*)(Cell&, Platform::Renderer&, MaterialManager&);
    struct Case {
        const char* name;
        Change change;
    };
    // Each change touches one thing on a cell that has just been cleared. The first does nothing
    // and is the control: a second UpdateGrid must leave a cleared cell as it was.
    const Case cases[] = {
        {"nothing", [](Cell&, Platform::Renderer&, MaterialManager&) {}},
        {"renderer enabled", [](Cell&, Platform::Renderer& r, MaterialManager&) { r.SetEnabled(true); }},
        {"materials replaced",
         [](Cell&, Platform::Renderer& r, MaterialManager& m) { r.sharedMaterials = {m.cellTargetRange}; }},
        {"materials emptied",
         [](Cell&, Platform::Renderer& r, MaterialManager&) { r.sharedMaterials.clear(); }},
        {"highlighted", [](Cell& c, Platform::Renderer&,
                           MaterialManager&) { c.SetMaterial(Cell::Materials::MoveNear, false); }},
        {"grid shown", [](Cell& c, Platform::Renderer&, MaterialManager&) { c.SetVisibleGrid(true); }},
        {"grid look replaced",  // last: it holds for every cell after it
         [](Cell&, Platform::Renderer&, MaterialManager& m) {
             // The renderer still holds the former grid material, so the cell looks cleared by its
             // own state. Only a comparison with the manager's present material reveals the
             // change.
             m.cellGrid = std::make_shared<Platform::Material>();
         }},
    };
    std::vector<Cell*> cells;
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        // One cell per case, so no change made for one case lingers on the cell of another. Case k
        // sits at x = k + 0.5 and lands in column k of the single row.
        Cell& cell = AddCell(cases[k].name, {static_cast<float>(k) + 0.5f, 0, 0.5f});
        cell.gameObject().AddComponent<Platform::Renderer>();
        cells.push_back(&cell);
    }
    CellMap& map = AddMap(static_cast<int>(std::size(cases)), 1);
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(cases[k].name);
        Cell& cell = *cells[k];
        auto& renderer = *cell.GetComponent<Platform::Renderer>();
        // This first call brings the cell to its cleared state, the one in which the next call
        // could skip it.
        map.UpdateGrid();
        cases[k].change(cell, renderer, *materials);
        map.UpdateGrid();
        EXPECT_FALSE(cell.IsDrawn());
        EXPECT_FALSE(renderer.enabled());
        EXPECT_EQ(cell.CurrentMaterialId(), Cell::Materials::None);
        EXPECT_EQ(cell.CurrentMaterial(), materials->cellGrid.get());
        // Must hold before element 0 is read, since one of the cases empties the list.
        ASSERT_EQ(renderer.sharedMaterials.size(), 1u);
        EXPECT_EQ(renderer.sharedMaterials[0], materials->cellGrid);
    }
}

TEST_F(Grid, TheBoundRulesCellPushesItsStateAndIsLetGoWhenTheTileDies) {
    Cell& cell = AddCell("c", {0.5f, 0, 0.5f});
    Cell& full = AddCell("full", {1.5f, 0, 0.5f});
    const CellMap& map = AddMap(3, 1);
    BrasskeepServer::CellData data(0, 0);
    data.SetCoverType(BrasskeepServer::CoverType::Low);
    data.SetCanJumpOver(false);
    // Binding copies the present state at once; later changes to data reach the tile through the
    // listener, with no further call on the tile.
    cell.SetData(&data);
    EXPECT_EQ(cell.coverType, BrasskeepServer::CoverType::Low);
    EXPECT_FALSE(cell.canJumpOver);
    // The tile exists, so it is the jump flag taken from data that makes this false.
    EXPECT_FALSE(map.IsExistAndCanJumpOver(0, 0));
    data.SetCoverType(BrasskeepServer::CoverType::High);
    data.SetBusy(true);
    EXPECT_EQ(cell.coverType, BrasskeepServer::CoverType::High);
    EXPECT_TRUE(cell.isBusy);
    EXPECT_FALSE(cell.IsDrawn());  // nothing repainted

    full.coverType = BrasskeepServer::CoverType::Full;
    // Full cover stops a shot. The bound tile next to it has High cover by now and is busy, yet
    // can still be shot through.
    EXPECT_FALSE(map.IsShootable(1, 0));
    EXPECT_TRUE(map.IsShootable(0, 0));
    EXPECT_TRUE(map.IsShootable(2, 0));   // no tile
    EXPECT_TRUE(map.IsShootable(-1, 0));  // off the grid
    EXPECT_TRUE(map.IsExistAndCanJumpOver(1, 0));

    engine.DestroyImmediate(cell.gameObject());
    // data outlives the tile here, so the tile has to remove itself as listener when it is
    // destroyed.
    EXPECT_EQ(data.GetListener(), nullptr);
    data.SetBusy(false);  // would reach a dead tile otherwise
}

TEST_F(Grid, ALargeUnitStandsBetweenItsFirstAndLastCell) {
    AddCell("a", {3.5f, 0, 4.5f});
    AddCell("b", {4.5f, 2, 5.5f});
    const CellMap& map = AddMap(6, 6);
    const Cell& corner = *map.GetCell(3, 4);
    EXPECT_EQ(map.CalculateUnitPosition(1, corner), corner.position);
    // A unit of size 2 at (3, 4) reaches to (4, 5). Halfway between (3.5, 0, 4.5) and (4.5, 2,
    // 5.5) is (4, 1, 5), height included.
    EXPECT_EQ(map.CalculateUnitPosition(2, corner), Vector3(4.0f, 1.0f, 5.0f));
    // Size 3 would reach to (5, 6), but the rows end at 5, so the unit stays on its first cell.
    EXPECT_EQ(map.CalculateUnitPosition(3, corner), corner.position);  // its far cell is missing
}

TEST_F(Grid, WithoutACellSizeNoTileIsPlacedAndNothingIsFound) {
    AddCell("a", {0.5f, 0, 0.5f});
    Platform::GameObject& o = engine.CreateObject("CellMap");
    o.SetActive(false);
    CellMap& map = o.AddComponent<CellMap>();
    // Built by hand because AddMap fixes the cell size at 1. With size 1 this tile would land in
    // column 0, row 0; with 0 no column can be worked out and it is reported as out of bounds.
    map.Setup(2, 2, 0.0f);
    // The capture must start before the map wakes, because the message is logged while the tiles
    // are being placed.
    BrasskeepTest::CaptureLog log;
    o.SetActive(true);
    EXPECT_TRUE(log.Contains("Cell out of bound : a"));
    EXPECT_EQ(map.FindCell({0.5f, 0, 0.5f}), nullptr);
    EXPECT_FALSE(map.IsExist(0, 0));
}

}  // namespace
}  // namespace BrasskeepClient
