#include "ui/widgets/ui_tiled_sliced_sprite.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/core/engine.h"

namespace BrasskeepClient {
namespace {

using Platform::Ui::Geometry;

// A quad as drawn: x0, y0, x1, y1 in local units and s0, t0, s1, t1 in 64ths of the texture.
struct Quad {
    float x0, y0, x1, y1;
    float s0, t0, s1, t1;
};

std::vector<Quad> QuadsOf(const Geometry& g) {
    std::vector<Quad> quads;
    for (std::size_t i = 0; i + 3 < g.verts.size(); i += 4) {
        // Bottom-left, top-left, top-right, bottom-right.
        EXPECT_EQ(g.verts[i].x, g.verts[i + 1].x);
        EXPECT_EQ(g.verts[i + 1].y, g.verts[i + 2].y);
        EXPECT_EQ(g.verts[i + 2].x, g.verts[i + 3].x);
        EXPECT_EQ(g.verts[i].y, g.verts[i + 3].y);
        quads.push_back({g.verts[i].x, g.verts[i].y, g.verts[i + 2].x, g.verts[i + 2].y, g.uvs[i].x * 64,
                         g.uvs[i].y * 64, g.uvs[i + 2].x * 64, g.uvs[i + 2].y * 64});
    }
    return quads;
}

void ExpectQuads(const std::vector<Quad>& actual, const std::vector<Quad>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("quad " + std::to_string(i));
        const Quad& a = actual[i];
        const Quad& e = expected[i];
        EXPECT_NEAR(a.x0, e.x0, 1e-3f);
        EXPECT_NEAR(a.y0, e.y0, 1e-3f);
        EXPECT_NEAR(a.x1, e.x1, 1e-3f);
        EXPECT_NEAR(a.y1, e.y1, 1e-3f);
        EXPECT_NEAR(a.s0, e.s0, 1e-3f);
        EXPECT_NEAR(a.t0, e.t0, 1e-3f);
        EXPECT_NEAR(a.s1, e.s1, 1e-3f);
        EXPECT_NEAR(a.t1, e.t1, 1e-3f);
    }
}

// A 64 x 64 atlas whose "frame" is 12 x 12 pixels at its top-left corner with 3-pixel borders, so
// its texture columns lie at 0, 3, 9 and 12 64ths and its rows (from the bottom) at 52, 55, 61, 64.
class TiledSliced : public ::testing::Test {
  protected:
    TiledSliced() {
        Platform::GameObject& atlasObject = engine.CreateObject("Atlas");
        atlas = &atlasObject.AddComponent<Platform::Ui::Atlas>();
        atlas->textureWidth = 64;
        atlas->textureHeight = 64;
        Platform::Ui::SpriteData frame;
        frame.name = "frame";
        frame.width = frame.height = 12;
        frame.borderLeft = frame.borderRight = frame.borderTop = frame.borderBottom = 3;
        Platform::Ui::SpriteData plain;
        plain.name = "plain";
        plain.x = 16;
        plain.width = 31;
        plain.height = 20;
        atlas->spriteList = {frame, plain};
    }
    UITiledSlicedSprite& Make(UITiledSlicedSprite::Type type, int w, int h,
                              const char* spriteName = "frame") {
        UITiledSlicedSprite& s = engine.CreateObject("Sprite").AddComponent<UITiledSlicedSprite>();
        s.SetDimensions(w, h);  // before the type, whose minimum size would hold a narrow one
        s.SetAtlas(atlas);
        s.SetSpriteName(spriteName);
        s.SetType(type);
        return s;
    }
    std::vector<Quad> Fill(UITiledSlicedSprite& s) {
        Geometry g;
        s.OnFill(g);
        EXPECT_EQ(g.uvs.size(), g.verts.size());
        EXPECT_EQ(g.cols.size(), g.verts.size());
        return QuadsOf(g);
    }
    static std::vector<Quad> Nine(const float px[4], const float py[4], const float u[4], const float t[4],
                                  bool centre = true) {
        std::vector<Quad> q;
        for (int x = 0; x < 3; ++x) {
            for (int y = 0; y < 3; ++y) {
                if (centre || x != 1 || y != 1) {
                    q.push_back({px[x], py[y], px[x + 1], py[y + 1], u[x], t[y], u[x + 1], t[y + 1]});
                }
            }
        }
        return q;
    }
    Platform::Engine engine;
    Platform::Ui::Atlas* atlas = nullptr;
};

constexpr float kP[4] = {-15, -12, 12, 15};  // a 30 x 30 widget's slice points
constexpr float kU[4] = {0, 3, 9, 12};
constexpr float kT[4] = {52, 55, 61, 64};

TEST_F(TiledSliced, SimpleSlicedAndSlicedClippedQuadsAreTheHandComputedOnes) {
    auto& simple = Make(UITiledSlicedSprite::Type::Simple, 30, 30);
    ExpectQuads(Fill(simple), {{-15, -15, 15, 15, 0, 52, 12, 64}});

    auto& sliced = Make(UITiledSlicedSprite::Type::Sliced, 30, 30);
    ExpectQuads(Fill(sliced), Nine(kP, kP, kU, kT));
    sliced.SetFillCenter(false);
    ExpectQuads(Fill(sliced), Nine(kP, kP, kU, kT, false));

    // Cut at 20 of 30: the centre column shows its slice up to 3 + 6 * (2/3 - 0.1) / 0.8 = 7.25.
    auto& clipped = Make(UITiledSlicedSprite::Type::SlicedClipped, 30, 30);
    clipped.SetClippedWidth(20);
    const float p[4] = {-15, -12, 5, 5};
    const float u[4] = {0, 3, 7.25f, 7.25f};
    ExpectQuads(Fill(clipped), Nine(p, kP, u, kT));
    clipped.SetClippedWidth(30);
    ExpectQuads(Fill(clipped), Nine(kP, kP, kU, kT));
    clipped.SetClippedWidth(0);  // every column collapses onto the left edge
    const float none[4] = {-15, -15, -15, -15};
    const float noTex[4] = {0, 0, 0, 0};
    ExpectQuads(Fill(clipped), Nine(none, kP, noTex, kT));
}

TEST_F(TiledSliced, TiledCoversTheWidgetFromItsBottomLeftWithPartialTilesAtTheRight) {
    // The 6 x 6 inner slice on a 33 x 30 widget: five whole columns and half a sixth, five rows.
    auto& tiled = Make(UITiledSlicedSprite::Type::Tiled, 33, 30);
    std::vector<Quad> expected;
    for (int row = 0; row < 5; ++row) {
        for (int col = 0; col < 6; ++col) {
            const float x0 = -16.5f + 6.0f * static_cast<float>(col);
            const float y0 = -15.0f + 6.0f * static_cast<float>(row);
            expected.push_back(
                {x0, y0, col == 5 ? 16.5f : x0 + 6, y0 + 6, 3, 55, col == 5 ? 6.0f : 9.0f, 61});
        }
    }
    ExpectQuads(Fill(tiled), expected);
}

TEST_F(TiledSliced, TiledSlicedStretchesCornersAndCentreAndRepeatsItsEdges) {
    // 30 x 33: the side strips are 27 high, so 4.5 tiles of 6 each.
    auto& ts = Make(UITiledSlicedSprite::Type::TiledSliced, 30, 33);
    const float px[4] = {-15, -12, 12, 15};
    const float py[4] = {-16.5f, -13.5f, 13.5f, 16.5f};
    std::vector<Quad> expected;
    for (const auto& [x, y] : {std::pair{0, 0}, {0, 2}, {1, 1}, {2, 0}, {2, 2}}) {
        expected.push_back({px[x], py[y], px[x + 1], py[y + 1], kU[x], kT[y], kU[x + 1], kT[y + 1]});
    }
    for (const int side : {0, 2}) {  // left, then right
        for (int i = 0; i < 5; ++i) {
            const float y0 = -13.5f + 6.0f * static_cast<float>(i);
            expected.push_back({px[side == 0 ? 0 : 2], y0, px[side == 0 ? 1 : 3], i == 4 ? 13.5f : y0 + 6,
                                kU[side == 0 ? 0 : 2], 55, kU[side == 0 ? 1 : 3], i == 4 ? 58.0f : 61.0f});
        }
    }
    for (const int edge : {0, 2}) {  // bottom, then top: 24 wide, four tiles of 6
        for (int i = 0; i < 4; ++i) {
            const float x0 = -12.0f + 6.0f * static_cast<float>(i);
            expected.push_back({x0, py[edge], x0 + 6, py[edge + 1], 3, kT[edge], 9, kT[edge + 1]});
        }
    }
    ExpectQuads(Fill(ts), expected);

    ts.SetFillCenter(false);
    expected.erase(expected.begin() + 2);
    ExpectQuads(Fill(ts), expected);
}

TEST_F(TiledSliced, FilledCutsTheQuadAndItsTexture) {
    auto& filled = Make(UITiledSlicedSprite::Type::Filled, 30, 30);
    filled.SetFillDirection(UITiledSlicedSprite::FillDirection::Horizontal);
    filled.SetFillAmount(0.5f);
    filled.SetInvert(true);
    ExpectQuads(Fill(filled), {{0, -15, 15, 15, 6, 52, 12, 64}});

    filled.SetInvert(false);
    filled.SetFillDirection(UITiledSlicedSprite::FillDirection::Radial360);
    filled.SetFillAmount(0.25f);
    ExpectQuads(Fill(filled), {{-15, 0, 0, 15, 0, 58, 6, 64}});
    filled.SetFillAmount(0.5f);
    ExpectQuads(Fill(filled), {{-15, -15, 0, 0, 0, 52, 6, 58}, {-15, 0, 0, 15, 0, 58, 6, 64}});
    filled.SetFillAmount(1.0f);
    ExpectQuads(Fill(filled), {{-15, -15, 15, 15, 0, 52, 12, 64}});
    filled.SetFillAmount(0.0005f);
    EXPECT_TRUE(Fill(filled).empty());
}

TEST_F(TiledSliced, ASpriteWithoutBordersDrawsItsSimpleQuadWithTheOddSizeCorrection) {
    for (const auto type :
         {UITiledSlicedSprite::Type::Simple, UITiledSlicedSprite::Type::Sliced,
          UITiledSlicedSprite::Type::TiledSliced, UITiledSlicedSprite::Type::SlicedClipped}) {
        SCOPED_TRACE(static_cast<int>(type));
        auto& s = Make(type, 62, 40, "plain");
        // 31 wide: the right edge gives up one pixel, at 30/31 of the width.
        ExpectQuads(Fill(s), {{-31, -20, 29, 20, 16, 44, 47, 64}});
    }
}

TEST_F(TiledSliced, ANarrowWidgetMirrorsItsCentreAndAZeroBorderStripAddsNothing) {
    auto& narrow = Make(UITiledSlicedSprite::Type::Sliced, 4, 30);
    const auto quads = Fill(narrow);
    ASSERT_EQ(quads.size(), 9u);
    EXPECT_GT(quads[3].x0, quads[3].x1);  // the centre column: from 1 to -1

    // Borders only at the top and bottom: the side strips have no width and are left out.
    atlas->spriteList[0].borderLeft = atlas->spriteList[0].borderRight = 0;
    auto& bars = Make(UITiledSlicedSprite::Type::TiledSliced, 30, 30);
    const auto strips = Fill(bars);
    // Five stretched pieces, then the bottom and top strips of 30 / 12 = 2.5 tiles each.
    ASSERT_EQ(strips.size(), 5u + 3u + 3u);
    for (const Quad& q : strips) {
        EXPECT_FALSE(std::isnan(q.x0) || std::isnan(q.s1));
    }
}

TEST_F(TiledSliced, PropertiesFlagTheWidgetOnlyWhenTheyChange) {
    auto& s = engine.CreateObject("Sprite").AddComponent<UITiledSlicedSprite>();
    s.SetAtlas(atlas);  // no name yet: the atlas's first sprite
    EXPECT_EQ(s.spriteName(), "frame");
    EXPECT_TRUE(s.isValid());
    s.SetFillAmount(1.7f);
    EXPECT_EQ(s.fillAmount(), 1.0f);
    s.SetSpriteName("");
    s.mChanged = false;
    s.SetSpriteName("");
    EXPECT_FALSE(s.mChanged);
    s.SetSpriteName("nothing");
    EXPECT_FALSE(s.isValid());
    Geometry g;
    s.OnFill(g);  // an unknown name draws nothing
    EXPECT_TRUE(g.verts.empty());

    s.SetSpriteName("frame");
    s.SetType(UITiledSlicedSprite::Type::Sliced);
    EXPECT_EQ(s.minWidth(), 6);
    EXPECT_EQ(s.border(), (Platform::Ui::Vector4{3, 3, 3, 3}));
    s.SetType(UITiledSlicedSprite::Type::Simple);
    s.MakePixelPerfect();
    EXPECT_EQ(s.width(), 12);
}

}  // namespace
}  // namespace BrasskeepClient
