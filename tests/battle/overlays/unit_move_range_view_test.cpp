/*
 * Draws small cell sets as text, hands them to the move range view and checks the outlines it
 * builds. The view first collects border nodes with outward normals, then drops the middle nodes
 * of straight sides and rounds the remaining pairs with arc points, giving one closed outline per
 * border. Those outlines go to pooled border lines, which are hidden and used again between shows.
 * The tests look at all of these stages, from nodes to line renderers.
 */
#include "battle/overlays/unit_move_range_view.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "battle/cells/cell.h"
#include "platform/core/engine.h"
#include "platform/render/line_renderer.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"

namespace BrasskeepClient {
namespace {

using Platform::Vector3;

// Cells 2.5 apart (twice the default radius), drawn as text: '#' is in the set, row j = 0 at the
// bottom line, column i = 0 at the left.
class Reach : public ::testing::Test {
  protected:
    Reach() { view = &engine.CreateObject("Range").AddComponent<UnitMoveRangeView>(); }

    std::vector<Cell*> Cells(const std::vector<std::string>& rows) {
        std::vector<Cell*> cells;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            // Text is read from the top, so the row index is flipped: of two rows, r = 0 becomes j
            // = 1.
            const int j = static_cast<int>(rows.size() - 1 - r);
            for (std::size_t c = 0; c < rows[r].size(); ++c) {
                if (rows[r][c] != '#') {
                    continue;
                }
                const int i = static_cast<int>(c);
                Platform::GameObject& o = engine.CreateObject("cell");
                // The world position has to agree with i and j set below: a cell at i = 2 stands
                // at x = 5.
                o.transform().SetPosition({2.5f * static_cast<float>(i), 0, 2.5f * static_cast<float>(j)});
                Cell& cell = o.AddComponent<Cell>();
                cell.i = i;
                cell.j = j;
                cells.push_back(&cell);
            }
        }
        return cells;
    }

    // Counts the points of each outline, in the order the view built them.
    std::vector<std::size_t> OutlineSizes() const {
        std::vector<std::size_t> sizes;
        for (const auto& path : view->DrawPaths()) {
            sizes.push_back(path.size());
        }
        return sizes;
    }

    Platform::Engine engine;
    UnitMoveRangeView* view = nullptr;
};

TEST_F(Reach, OneCellIsFourBorderNodesRoundedIntoACircleOfTheCellRadius) {
    view->ShowMoveRange(Cells({"#"}));
    const std::vector<std::pair<Vector3, Vector3>> nodes = {{{0, 0, -1.25f}, {0, 0, -1}},
                                                            {{-1.25f, 0, 0}, {-1, 0, 0}},
                                                            {{0, 0, 1.25f}, {0, 0, 1}},
                                                            {{1.25f, 0, 0}, {1, 0, 0}}};
    ASSERT_EQ(view->FullPathNodes().size(), 4u);
    for (std::size_t k = 0; k < nodes.size(); ++k) {
        EXPECT_EQ(view->FullPathNodes()[k].position, nodes[k].first);
        EXPECT_EQ(view->FullPathNodes()[k].normal, nodes[k].second);
    }
    // Each of the 4 nodes is followed by 4 arc points: 4 * (1 + 4) = 20.
    EXPECT_EQ(OutlineSizes(), (std::vector<std::size_t>{20}));
    for (const auto& node : view->DrawPaths()[0]) {
        EXPECT_NEAR(node.position.magnitude(), 1.25f, 1e-5f);
    }
    ASSERT_EQ(view->BorderViews().size(), 1u);
    EXPECT_TRUE(view->BorderViews()[0]->gameObject().activeSelf());
    // The line renderer may hold fewer points than the outline, so just a lower bound is checked.
    EXPECT_GE(view->BorderViews()[0]->positionCount(), 4);
}

TEST_F(Reach, AStraightRowKeepsOnlyTheEndsOfItsLongSidesAndRoundsEveryPair) {
    view->ShowMoveRange(Cells({"###"}));
    // Three nodes along each long side and one at each end: 3 + 3 + 1 + 1 = 8.
    EXPECT_EQ(view->FullPathNodes().size(), 8u);
    // 6 nodes after the long sides lost their middle nodes, 4 points after each of the 6.
    EXPECT_EQ(OutlineSizes(), (std::vector<std::size_t>{30}));
    for (const auto& node : view->DrawPaths()[0]) {
        // Between the outer cell centres, x = 0 and x = 5, the outline runs straight at z = 1.25
        // or -1.25. Beyond them it must stay on a circle around the nearer end cell.
        const bool onSide = node.position.x >= 0.0f && node.position.x <= 5.0f;
        if (onSide) {
            EXPECT_NEAR(std::abs(node.position.z), 1.25f, 1e-5f);
        } else {
            EXPECT_NEAR((node.position - Vector3(node.position.x < 0 ? 0.0f : 5.0f, 0, 0)).magnitude(), 1.25f,
                        1e-5f);
        }
    }
    // The points on the straight sides add nothing to the drawn line.
    EXPECT_LT(view->BorderViews()[0]->positionCount(), 30);
}

TEST_F(Reach, GroupsTouchingAtACornerAndHolesGetOutlinesOfTheirOwn) {
    // The cells (1, 1) and (0, 0) share a corner but no side, so they are not joined: two full
    // circles of 20 points.
    view->ShowMoveRange(Cells({".#", "#."}));
    EXPECT_EQ(OutlineSizes(), (std::vector<std::size_t>{20, 20}));

    view->ShowMoveRange(Cells({"###", "#.#", "###"}));
    EXPECT_EQ(view->DrawPaths().size(), 2u);    // around the ring and around the hole
    ASSERT_EQ(view->BorderViews().size(), 2u);  // the pool kept the first show's lines

    // One outline needs one line. The second stays in the pool and must be switched off, or the
    // old hole would still be drawn.
    view->ShowMoveRange(Cells({"#"}));
    EXPECT_TRUE(view->BorderViews()[0]->gameObject().activeSelf());
    EXPECT_FALSE(view->BorderViews()[1]->gameObject().activeSelf());
    view->HideRange();
    EXPECT_FALSE(view->BorderViews()[0]->gameObject().activeSelf());
    EXPECT_TRUE(view->DrawPaths().empty());
}

TEST_F(Reach, WithoutArcPointsTheCornersStaySharpAndNoCellsDrawNothing) {
    // A count of 1 or less adds no arc points. Two cells have 2 + 2 + 1 + 1 = 6 border nodes, and
    // since no side has a middle node, all 6 remain.
    for (const int count : {1, 0, -3}) {
        SCOPED_TRACE(count);
        view->arcPointsCount = count;
        view->ShowMoveRange(Cells({"##"}));
        EXPECT_EQ(OutlineSizes(), (std::vector<std::size_t>{6}));
    }
    // Showing an empty set must also clear the outlines left by the show before it.
    view->ShowMoveRange(std::vector<Cell*>{});
    EXPECT_TRUE(view->DrawPaths().empty());
}

}  // namespace
}  // namespace BrasskeepClient
