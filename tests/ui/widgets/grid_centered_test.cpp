/*
 * Checks where a grid puts its children, how it scales itself and when it lays out, and how a clip
 * region is stretched to the screen. MakeGrid builds the cells first and the grid component after
 * them; a layout then comes from an engine frame or at once from RepositionForce, and Positions
 * reads the result back in child order. The expected numbers rest on cells of 200 by 200 placed
 * around the grid's origin.
 */
#include "ui/widgets/grid_centered.h"

#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/ui/ui_camera.h"

namespace BrasskeepClient {
namespace {

class GridCentered : public ::testing::Test {
  protected:
    GridCentered() {
        engine.screen() = {1280, 720, 160.0f};
        root = &engine.CreateObject("Root");
        root->AddComponent<Platform::Ui::UiRoot>();
        root->AddComponent<Platform::Ui::UiCamera>();
    }
    // Direction is set here for each test; maxPerLine, arrangement and scaling keep their defaults
    // until the test changes them, which it must do before the first layout.
    UIGridCentered& MakeGrid(int children, Platform::GameObject* parent = nullptr) {
        Platform::GameObject& o = (parent != nullptr ? *parent : *root).AddChild("Grid");
        for (int i = 0; i < children; ++i) {
            o.AddChild("Cell" + std::to_string(i));
        }
        UIGridCentered& grid = o.AddComponent<UIGridCentered>();
        grid.direction = UIGridCentered::Direction::Both;
        return grid;
    }
    // Hidden children are listed as well, so an index here is the child index and not the place in
    // the layout.
    static std::vector<Platform::Vector2> Positions(const UIGridCentered& grid) {
        std::vector<Platform::Vector2> cells;
        for (int i = 0; i < grid.transform().childCount(); ++i) {
            const Platform::Vector3 p = grid.transform().GetChild(i).localPosition();
            cells.push_back({p.x, p.y});
        }
        return cells;
    }
    Platform::Engine engine;
    Platform::GameObject* root = nullptr;
};

using Cells = std::vector<Platform::Vector2>;

TEST_F(GridCentered, FiveChildrenThreeALineAreCentredOrFallBackToTheLeftOfANarrowPanel) {
    UIGridCentered& centred = MakeGrid(5);
    centred.maxPerLine = 3;
    engine.Step(0.02f);  // the first frame lays out, then the grid rests
    // Three cells are 600 wide, so their centres lie at -200, 0 and 200, and two rows lie at 100
    // and -100. The short second row starts at the left like the full one; it is not centred by
    // itself.
    EXPECT_EQ(Positions(centred), (Cells{{-200, 100}, {0, 100}, {200, 100}, {-200, -100}, {0, -100}}));
    EXPECT_FALSE(centred.enabled());

    Platform::GameObject& view = root->AddChild("View");
    auto& panel = view.AddComponent<Platform::Ui::Panel>();
    panel.clipping = Platform::Ui::Panel::Clipping::SoftClip;
    panel.baseClipRegion = {0, 0, 500, 1000};
    UIGridCentered& fits = MakeGrid(5, &view);
    fits.maxPerLine = 3;
    fits.arrangement = UIGridCentered::Arrangement::CenteredIfFits;
    engine.Step(0.02f);
    // Three cells of 200 do not fit 500: the row starts at the panel's left, -250 + 100.
    EXPECT_EQ(Positions(fits), (Cells{{-150, 100}, {50, 100}, {250, 100}, {-150, -100}, {50, -100}}));

    fits.maxPerLine = 2;
    // Lays out without waiting for a frame. Two cells are 400 wide and fit into 500, so the rows
    // are centred again, and three rows lie at 200, 0 and -200.
    fits.RepositionForce();
    EXPECT_EQ(Positions(fits), (Cells{{-100, 200}, {100, 200}, {-100, 0}, {100, 0}, {-100, -200}}));
}

TEST_F(GridCentered, OneRowLiesOnTheOriginWhateverItsLineLength) {
    // 0 sets no limit, and 5 is more than the two children; either way the row is centred by the
    // cells it has, not by the line length.
    for (const int perLine : {0, 5}) {
        UIGridCentered& grid = MakeGrid(2);
        grid.maxPerLine = perLine;
        grid.RepositionForce();
        EXPECT_EQ(Positions(grid), (Cells{{-100, 0}, {100, 0}})) << perLine;
    }
}

TEST_F(GridCentered, AutoScaleGivesFewElementsMoreAndAnEmptyGridScaleOne) {
    // Below maxElementsCount the values follow 1 + 0.5 / n, so 2 children give 1.25. From 4 on the
    // scale is 1, and so it is for an empty grid, where the division has no result.
    const std::pair<int, float> cases[] = {{1, 1.5f}, {2, 1.25f}, {3, 1.1666666f},
                                           {4, 1.0f}, {5, 1.0f},  {0, 1.0f}};
    for (const auto& [n, scale] : cases) {
        UIGridCentered& grid = MakeGrid(n);
        grid.arrangement = UIGridCentered::Arrangement::CenteredFromCeneter;
        grid.useAutoScale = true;
        grid.maxElementsCount = 4;
        grid.RepositionForce();
        EXPECT_FLOAT_EQ(grid.transform().localScale().x, scale) << n;
    }
}

TEST_F(GridCentered, HiddenChildrenAreSkippedAndRepositionNowLaysOutOnceNextFrame) {
    UIGridCentered& grid = MakeGrid(3);
    grid.transform().GetChild(1).gameObject().SetActive(false);
    int layouts = 0;
    grid.onReposition = [&] { ++layouts; };
    grid.SetRepositionNow(true);  // not initialised yet: the first frame does it
    EXPECT_EQ(layouts, 0);
    engine.Step(0.02f);
    // The request and the grid's own first layout fall into one frame and count once.
    EXPECT_EQ(layouts, 1);
    // With child 1 hidden two cells remain, at -100 and 100, and child 2 takes the second.
    EXPECT_EQ(Positions(grid)[2], Platform::Vector2(100, 0));

    grid.hideInactive = false;
    grid.SetRepositionNow(true);
    grid.SetRepositionNow(true);
    engine.StepFrames(2, 0.02f);
    // Two requests before a frame make one layout, and the second frame adds none.
    EXPECT_EQ(layouts, 2);
    // The hidden child now takes up a cell, so three are laid out and child 2 moves from 100 to
    // 200.
    EXPECT_EQ(Positions(grid)[2], Platform::Vector2(200, 0));
}

TEST_F(GridCentered, AStretchedClipSpansTheScreenInTheRootsVirtualPixels) {
    engine.screen() = {1920, 1080, 160.0f};
    Platform::GameObject& list = root->AddChild("List");
    auto& panel = list.AddComponent<Platform::Ui::Panel>();
    panel.clipping = Platform::Ui::Panel::Clipping::SoftClip;
    panel.baseClipRegion = {10, 20, 300, 400};
    panel.SetClipOffset({5, 5});
    auto& stretch = list.AddComponent<UIStretchClipping>();
    stretch.relativeSize = {0.5f, 1.0f};
    engine.Step(0.02f);
    // 1080 pixels of height are 720 virtual ones, a scale of 1.5, so 1920 become 1280, and half of
    // that is 640. The height stays 400 although relativeSize.y is 1.
    EXPECT_EQ(panel.baseClipRegion, (Platform::Ui::Vector4{10, 20, 640, 400}));
    EXPECT_EQ(panel.clipOffset(), Platform::Vector2(0, 0));
    EXPECT_FALSE(stretch.enabled());

    engine.screen() = {2400, 1080, 160.0f};  // a resize stretches it again
    // The component is disabled by now, yet it still follows the change of size: 2400 / 1.5 is
    // 1600, and half of that is 800.
    engine.Step(0.02f);
    EXPECT_EQ(panel.baseClipRegion.z, 800.0f);
}

}  // namespace
}  // namespace BrasskeepClient
