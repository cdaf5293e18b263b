/*
 * Builds the vertices, texture coordinates and colours of an atlas sprite drawn whole, in nine
 * slices, tiled, partly filled, with tiled edges, or sliced and cut at a width. Setters record
 * changes, and the sprite is looked up by name when it is needed. OnFill computes the outer and
 * inner texture rectangles first, because every fill method reads them, then adjusts the colour
 * and picks the method for the type. The sliced kinds share SlicePoints for their cut positions,
 * the tiled kinds share Tile, and the radial fills share RadialCut, which trims a quad in place.
 */
#include "ui/widgets/ui_tiled_sliced_sprite.h"

#include <algorithm>
#include <cmath>

#include "platform/math/mathf.h"
#include "platform/render/renderer.h"

namespace BrasskeepClient {

using Platform::Vector2;
using Platform::Mathf::Clamp01;
using Platform::Ui::Color32;
using Platform::Ui::Geometry;

namespace {

float Lerp(float a, float b, float t) {
    return a + (b - a) * Clamp01(t);
}

// Takes four free corners, since a radial cut leaves shapes that are no longer rectangles. The
// three arrays grow together, so entry n of each belongs to the same vertex.
void AddPoints(Geometry& g, const Vector2 xy[4], const Vector2 uv[4], Color32 c) {
    for (int i = 0; i < 4; ++i) {
        g.verts.push_back({xy[i].x, xy[i].y, 0.0f});
        g.uvs.push_back(uv[i]);
        g.cols.push_back(c);
    }
}

// Cuts a quad along a ray from the pivot p[i0]; p[i2] lies opposite. Dividing by the larger of c
// and s stretches the ray until it meets the quad's border, and the corners on the removed side
// move to that point. At 30 degrees from corner 0, s becomes 0.5 / 0.866 = 0.577: p[1] and p[2]
// meet on the far side at 57.7% of the height, leaving a triangle. With inv the part on the other
// side of the ray is kept.
void MovePoints(Vector2 p[4], float c, float s, bool inv, int corner) {
    const int i0 = corner;
    const int i1 = (corner + 1) % 4;
    const int i2 = (corner + 2) % 4;
    const int i3 = (corner + 3) % 4;
    // At odd corners the next point is the pivot's horizontal neighbour, at even corners its
    // vertical one. The two halves therefore mirror each other, with x and y exchanged.
    if ((corner & 1) == 1) {
        if (s > c) {
            c /= s;
            s = 1.0f;
            if (inv) {
                p[i1].x = Lerp(p[i0].x, p[i2].x, c);
                p[i2].x = p[i1].x;
            }
        } else if (c > s) {
            s /= c;
            c = 1.0f;
            if (!inv) {
                // Changes only the y of the opposite corner; the step after the branches reads its
                // x, which is still the original one. The other branches keep the same separation.
                p[i2].y = Lerp(p[i0].y, p[i2].y, s);
                p[i3].y = p[i2].y;
            }
        } else {
            c = 1.0f;
            s = 1.0f;
        }
        if (!inv) {
            p[i3].x = Lerp(p[i0].x, p[i2].x, c);
        } else {
            p[i1].y = Lerp(p[i0].y, p[i2].y, s);
        }
    } else {
        // Below 45 degrees the ray leaves through the far vertical side, above it through the far
        // horizontal one.
        if (c > s) {
            s /= c;
            c = 1.0f;
            if (!inv) {
                p[i1].y = Lerp(p[i0].y, p[i2].y, s);
                p[i2].y = p[i1].y;
            }
        } else if (s > c) {
            c /= s;
            s = 1.0f;
            if (inv) {
                p[i2].x = Lerp(p[i0].x, p[i2].x, c);
                p[i3].x = p[i2].x;
            }
        } else {
            c = 1.0f;
            s = 1.0f;
        }
        if (inv) {
            p[i3].y = Lerp(p[i0].y, p[i2].y, s);
        } else {
            p[i1].x = Lerp(p[i0].x, p[i2].x, c);
        }
    }
}

}  // namespace

// Trims the quad and its texture rectangle to the given share of a quarter turn around a corner,
// and returns false when nothing is left to draw. Both arrays are overwritten, so a caller needs
// fresh points for each call.
bool RadialCut(Vector2 xy[4], Vector2 uv[4], float fill, bool invert, int corner) {
    if (fill < 0.001f) {
        return false;
    }
    // Going round the corners swaps which neighbour is horizontal, so the flip keeps the meaning
    // of invert the same at all four.
    if ((corner & 1) == 1) {
        invert = !invert;
    }
    // A full quad needs no cut. The inverted case gets there by itself: its angle becomes 0 and
    // the points stay in place.
    if (!invert && fill > 0.999f) {
        return true;
    }
    float angle = Clamp01(fill);
    if (invert) {
        angle = 1.0f - angle;
    }
    // Turns the share into an angle of up to a quarter turn; a fill of one third gives 30 degrees.
    angle *= 1.5707964f;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    MovePoints(xy, c, s, invert, corner);
    // The same cut on the texture coordinates crops the picture instead of squeezing it into the
    // remaining shape.
    MovePoints(uv, c, s, invert, corner);
    return true;
}

void UITiledSlicedSprite::SetClippedWidth(int value) {
    if (value != mClippedWidth) {
        mClippedWidth = value;
        MarkAsChanged();
    }
}

void UITiledSlicedSprite::SetType(Type value) {
    if (value != mType) {
        mType = value;
        MarkAsChanged();
    }
}

void UITiledSlicedSprite::SetFillCenter(bool value) {
    if (value != mFillCenter) {
        mFillCenter = value;
        MarkAsChanged();
    }
}

void UITiledSlicedSprite::SetFillDirection(FillDirection value) {
    if (value != mFillDirection) {
        mFillDirection = value;
        mChanged = true;
    }
}

void UITiledSlicedSprite::SetInvert(bool value) {
    if (value != mInvert) {
        mInvert = value;
        mChanged = true;
    }
}

void UITiledSlicedSprite::SetFillAmount(float value) {
    // Clamped before the comparison, so going from 1 to 1.2 counts as no change.
    const float v = Clamp01(value);
    if (v != mFillAmount) {
        mFillAmount = v;
        mChanged = true;
    }
}

// Swaps the atlas but keeps the sprite name, so the same name is looked up in the new one. The
// cached pointer belongs to the old atlas and must be dropped. With no name yet, the first sprite
// of the new atlas is adopted.
void UITiledSlicedSprite::SetAtlas(Platform::Ui::Atlas* value) {
    if (value == mAtlas.Get()) {
        return;
    }
    RemoveFromPanel();
    mSpriteSet = false;
    mAtlas = value;
    mSprite = nullptr;
    if (mSpriteName.empty() && value != nullptr && !value->spriteList.empty()) {
        SetAtlasSprite(&value->spriteList.front());
        mSpriteName = mSprite->name;
    }
    if (!mSpriteName.empty()) {
        // The copy and the clearing are both needed: SetSpriteName returns early for an equal
        // name, and clearing would empty a mere reference.
        const std::string name = mSpriteName;
        mSpriteName.clear();
        SetSpriteName(name);
        MarkAsChanged();
    }
}

void UITiledSlicedSprite::SetSpriteName(const std::string& value) {
    if (value.empty()) {
        if (mSpriteName.empty()) {
            return;
        }
        mSpriteName.clear();
    } else if (value != mSpriteName) {
        mSpriteName = value;
    } else {
        return;
    }
    // Only forgets the old sprite; GetAtlasSprite or OnFill finds the new one when it is needed.
    mSprite = nullptr;
    mChanged = true;
    mSpriteSet = false;
}

Platform::Material* UITiledSlicedSprite::material() const {
    Platform::Ui::Atlas* a = mAtlas.Get();
    return a != nullptr ? a->spriteMaterial() : nullptr;
}

const Platform::Texture* UITiledSlicedSprite::mainTexture() const {
    const Platform::Material* m = material();
    return m != nullptr ? m->mainTexture.get() : nullptr;
}

float UITiledSlicedSprite::pixelSize() const {
    const Platform::Ui::Atlas* a = mAtlas.Get();
    return a != nullptr ? a->pixelSize : 1.0f;
}

// Returns the cached sprite or resolves it by name. An unknown name gives null rather than another
// sprite; the first sprite is used only when no name is set, and its name is then adopted. The
// pointer refers to data held by the atlas, so it must not outlive that data.
const Platform::Ui::SpriteData* UITiledSlicedSprite::GetAtlasSprite() {
    if (!mSpriteSet) {
        mSprite = nullptr;
    }
    if (mSprite != nullptr) {
        return mSprite;
    }
    Platform::Ui::Atlas* a = mAtlas.Get();
    if (a == nullptr) {
        return nullptr;
    }
    if (!mSpriteName.empty()) {
        const SpriteData* found = a->GetSprite(mSpriteName);
        if (found == nullptr) {
            return nullptr;
        }
        SetAtlasSprite(found);
    }
    if (mSprite == nullptr && !a->spriteList.empty()) {
        SetAtlasSprite(&a->spriteList.front());
        mSpriteName = mSprite->name;
    }
    return mSprite;
}

void UITiledSlicedSprite::SetAtlasSprite(const SpriteData* sprite) {
    mChanged = true;
    mSpriteSet = true;
    if (sprite != nullptr) {
        mSprite = sprite;
        mSpriteName = sprite->name;
    } else {
        // A null argument drops the pointer but keeps the name of the sprite held until now, so a
        // later lookup can find it again.
        mSpriteName = mSprite != nullptr ? mSprite->name : std::string();
        mSprite = nullptr;
    }
}

// For the sliced types the order is left, bottom, right, top, in the sprite's own pixels and
// without pixelSize applied.
UITiledSlicedSprite::Vector4 UITiledSlicedSprite::border() const {
    if (mType != Type::Sliced && mType != Type::TiledSliced && mType != Type::SlicedClipped) {
        return Widget::border();
    }
    // The lookup caches, as reading the border does in the toolkit.
    const SpriteData* sp = const_cast<UITiledSlicedSprite*>(this)->GetAtlasSprite();
    if (sp == nullptr) {
        return {};
    }
    return {static_cast<float>(sp->borderLeft), static_cast<float>(sp->borderBottom),
            static_cast<float>(sp->borderRight), static_cast<float>(sp->borderTop)};
}

// Leaves room for both side borders: 12 on the left and 10 on the right give 22. The clipped type
// keeps the minimum of the base class.
int UITiledSlicedSprite::minWidth() const {
    if (mType == Type::Sliced || mType == Type::TiledSliced) {
        const Vector4 b = border();
        return static_cast<int>(std::nearbyint(b.x + b.z));
    }
    return Widget::minWidth();
}

int UITiledSlicedSprite::minHeight() const {
    if (mType == Type::Sliced || mType == Type::TiledSliced) {
        const Vector4 b = border();
        return static_cast<int>(std::nearbyint(b.y + b.w));
    }
    return Widget::minHeight();
}

void UITiledSlicedSprite::MakePixelPerfect() {
    const SpriteData* sp = GetAtlasSprite();
    if (sp == nullptr) {
        return;
    }
    Widget::MakePixelPerfect();
    // Types with borders or tiles fit any size, so they keep what the base class set.
    if ((mType != Type::Simple && mType != Type::Filled) || mainTexture() == nullptr) {
        return;
    }
    int w = static_cast<int>(
        std::nearbyint(pixelSize() * static_cast<float>(sp->width + sp->paddingLeft + sp->paddingRight)));
    int h = static_cast<int>(
        std::nearbyint(pixelSize() * static_cast<float>(sp->height + sp->paddingTop + sp->paddingBottom)));
    // An odd size goes up by one, so that half of it is a whole number: 63 becomes 64.
    if ((w & 1) == 1) {
        ++w;
    }
    if ((h & 1) == 1) {
        ++h;
    }
    SetDimensions(w, h);
}

// Returns left, bottom, right and top relative to the pivot, with the sprite's transparent padding
// left out. With padding 4, width 24 and padding 4, the sprite covers 0.125 to 0.875 of its full
// 32. In a widget 64 wide with its pivot at 0.5, that gives -24 to 24.
UITiledSlicedSprite::Vector4 UITiledSlicedSprite::drawingDimensions() const {
    const float W = static_cast<float>(width_);
    const float H = static_cast<float>(height_);
    if (mSprite == nullptr) {
        return {0.0f, 0.0f, W, H};
    }
    const Vector2 po = pivotOffset();
    const int w = mSprite->paddingLeft + mSprite->width + mSprite->paddingRight;
    const int h = mSprite->paddingBottom + mSprite->height + mSprite->paddingTop;
    // A sprite of no size covers the widget instead of dividing by zero.
    const float fw = w != 0 ? static_cast<float>(w) : 1.0f;
    const float fh = h != 0 ? static_cast<float>(h) : 1.0f;
    const float x0 = w != 0 ? static_cast<float>(mSprite->paddingLeft) / fw : 0.0f;
    const float y0 = h != 0 ? static_cast<float>(mSprite->paddingBottom) / fh : 0.0f;
    // An odd full size loses one more pixel on this side, and the line below does the same at the
    // top.
    const float x1 = w != 0 ? static_cast<float>(w - mSprite->paddingRight - (w & 1)) / fw : 1.0f;
    const float y1 = h != 0 ? static_cast<float>(h - mSprite->paddingTop - (h & 1)) / fh : 1.0f;
    return {(x0 - po.x) * W, (y0 - po.y) * H, (x1 - po.x) * W, (y1 - po.y) * H};
}

// Maps 0 to 1 across the widget to coordinates around its pivot: with width 200 and pivot 0.5, 0
// becomes -100 and 1 becomes 100.
Vector2 UITiledSlicedSprite::Local(Vector2 n) const {
    const Vector2 po = pivotOffset();
    return {(n.x - po.x) * static_cast<float>(width_), (n.y - po.y) * static_cast<float>(height_)};
}

void UITiledSlicedSprite::OnFill(Geometry& g) {
    if (const Platform::Texture* tex = mainTexture()) {
        // A texture can be had only through an atlas, so mAtlas is set here. A name the atlas does
        // not know draws nothing.
        if (mSprite == nullptr) {
            mSprite = mAtlas->GetSprite(mSpriteName);
        }
        if (mSprite == nullptr) {
            return;
        }
        const SpriteData& s = *mSprite;
        const Vector4 outer{static_cast<float>(s.x), static_cast<float>(s.y), static_cast<float>(s.width),
                            static_cast<float>(s.height)};
        // The inner rectangle is what the borders leave. Its y starts from the top border because
        // atlas rectangles count downwards from the top.
        const Vector4 inner{static_cast<float>(s.x + s.borderLeft), static_cast<float>(s.y + s.borderTop),
                            static_cast<float>(s.width - s.borderLeft - s.borderRight),
                            static_cast<float>(s.height - s.borderBottom - s.borderTop)};
        mOuterUV = Platform::Ui::ConvertToTexCoords(outer, tex->width(), tex->height());
        mInnerUV = Platform::Ui::ConvertToTexCoords(inner, tex->width(), tex->height());
    }
    Platform::Color col = color;
    const Platform::Ui::Atlas* a = mAtlas.Get();
    // Such an atlas already holds colours multiplied by alpha, so the tint has to match: (1, 0.5,
    // 0) at alpha 0.5 becomes (0.5, 0.25, 0).
    if (a != nullptr && a->premultipliedAlpha && col.a != 1.0f) {
        col.r *= col.a;
        col.g *= col.a;
        col.b *= col.a;
    }
    const Color32 c = Color32::FromColor(col);
    switch (mType) {
        case Type::Simple:
            SimpleFill(g, c);
            break;
        case Type::Sliced:
            SlicedFill(g, c);
            break;
        case Type::Tiled:
            TiledFill(g, c);
            break;
        case Type::Filled:
            FilledFill(g, c);
            break;
        case Type::TiledSliced:
            TiledSlicedFill(g, c);
            break;
        case Type::SlicedClipped:
            SlicedClippedFill(g, c);
            break;
    }
}

void UITiledSlicedSprite::SimpleFill(Geometry& g, Color32 c) const {
    Platform::Ui::AddQuad(g, drawingDimensions(), mOuterUV, c);
}

// Finds the four cut positions per axis, as shares of the widget in a and as texture coordinates
// in u. A false result has two meanings: with drawsSimple set the sprite has no borders and can be
// drawn whole, otherwise there is no sprite.
bool UITiledSlicedSprite::SlicePoints(Slices& out, bool& drawsSimple) const {
    drawsSimple = false;
    if (mSprite == nullptr) {
        return false;
    }
    const SpriteData& s = *mSprite;
    if (s.borderLeft == 0 && s.borderRight == 0 && s.borderTop == 0 && s.borderBottom == 0) {
        drawsSimple = true;
        return false;
    }
    const float px = pixelSize();
    const Vector4 border{static_cast<float>(s.borderLeft) * px, static_cast<float>(s.borderBottom) * px,
                         static_cast<float>(s.borderRight) * px, static_cast<float>(s.borderTop) * px};
    const float fw = 1.0f / static_cast<float>(width_);
    const float fh = 1.0f / static_cast<float>(height_);
    out.a[0] = {static_cast<float>(s.paddingLeft) * fw, static_cast<float>(s.paddingBottom) * fh};
    out.a[3] = {1.0f - static_cast<float>(s.paddingRight) * fw, 1.0f - static_cast<float>(s.paddingTop) * fh};
    // Borders are measured from the outer edges, so they keep their size while the middle
    // stretches. At width 200, with borders of 20 and 30 and no padding, the x positions are 0,
    // 0.1, 0.85 and 1.
    out.a[1] = {out.a[0].x + fw * border.x, out.a[0].y + fh * border.y};
    out.a[2] = {out.a[3].x - fw * border.z, out.a[3].y - fh * border.w};
    out.u[0] = {mOuterUV.x, mOuterUV.y};
    out.u[1] = {mInnerUV.x, mInnerUV.y};
    out.u[2] = {mInnerUV.z, mInnerUV.w};
    out.u[3] = {mOuterUV.z, mOuterUV.w};
    return true;
}

// The x and y of the points are independent, so point x supplies the column edge and point y the
// row edge. Four points thus describe all nine cells.
void UITiledSlicedSprite::EmitNine(Geometry& g, const Slices& s, Color32 c) const {
    Vector2 p[4];
    for (int i = 0; i < 4; ++i) {
        p[i] = Local(s.a[i]);
    }
    for (int x = 0; x < 3; ++x) {
        for (int y = 0; y < 3; ++y) {
            if (x == 1 && y == 1 && !mFillCenter) {
                continue;
            }
            Platform::Ui::AddQuad(g, {p[x].x, p[y].y, p[x + 1].x, p[y + 1].y},
                                  {s.u[x].x, s.u[y].y, s.u[x + 1].x, s.u[y + 1].y}, c);
        }
    }
}

void UITiledSlicedSprite::SlicedFill(Geometry& g, Color32 c) const {
    Slices s;
    bool simple = false;
    if (SlicePoints(s, simple)) {
        EmitNine(g, s, c);
    } else if (simple) {
        SimpleFill(g, c);
    }
}

namespace {

// Tiles the texture rectangle (xMin, yMin) to (xMax, yMax) over the normalized unit square of tile
// size (tw, th), mapping each normalized point through toLocal.
template <class ToLocal>
void Tile(Geometry& g, Color32 c, Vector2 min, Vector2 max, float tw, float th, ToLocal toLocal) {
    // A step of zero would never end the loops below. Replacing both sides with 0.01 also limits
    // such a case to about 100 by 100 quads.
    if (tw * th < 0.0001f) {
        tw = 0.01f;
        th = 0.01f;
    }
    // A remainder of less than this is the rounding of the steps, not a tile.
    constexpr float end = 1.0f - 1e-4f;
    // Stays at the full tile until the last row crops it, so one assignment before the loop is
    // enough.
    float cv = max.y;
    for (float y0 = 0.0f; y0 < end; y0 += th) {
        float y1 = y0 + th;
        if (y1 > 1.0f) {
            // Crops the texture by the share of the tile that still fits, and must read y1 before
            // it is cut to 1.
            cv = min.y + (max.y - min.y) * (1.0f - y0) / (y1 - y0);
            y1 = 1.0f;
        }
        // Set again for every row, because the last column of the row before may have cropped it.
        float cu = max.x;
        for (float x0 = 0.0f; x0 < end; x0 += tw) {
            float x1 = x0 + tw;
            if (x1 > 1.0f) {
                // With tiles of 0.4 the third starts at 0.8 and would end at 1.2; 0.2 of its 0.4
                // fits, so it shows half of the texture's width.
                cu = min.x + (max.x - min.x) * (1.0f - x0) / (x1 - x0);
                x1 = 1.0f;
            }
            const Vector2 from = toLocal(Vector2{x0, y0});
            const Vector2 to = toLocal(Vector2{x1, y1});
            Platform::Ui::AddQuad(g, {from.x, from.y, to.x, to.y}, {min.x, min.y, cu, cv}, c);
        }
    }
}

}  // namespace

void UITiledSlicedSprite::TiledFill(Geometry& g, Color32 c) const {
    const Platform::Texture* tex = mainTexture();
    if (tex == nullptr) {
        return;
    }
    // The inner rectangle in pixels is the tile, so borders do not repeat. A texture share of
    // 0.125 in a texture 256 wide is 32 pixels, and in a widget 80 wide that makes a step of 0.4.
    const float tileW = (mInnerUV.z - mInnerUV.x) * static_cast<float>(tex->width()) * pixelSize();
    const float tileH = (mInnerUV.w - mInnerUV.y) * static_cast<float>(tex->height()) * pixelSize();
    const float tw = std::fabs(tileW / static_cast<float>(width_));
    const float th = std::fabs(tileH / static_cast<float>(height_));
    Tile(g, c, {mInnerUV.x, mInnerUV.y}, {mInnerUV.z, mInnerUV.w}, tw, th,
         [this](Vector2 n) { return Local(n); });
}

// Both rectangles are given as origin and size, unlike the corner pairs used by mInnerUV and
// drawingDimensions. Tile works on a unit square, so the lambda maps its points back into the
// strip.
void UITiledSlicedSprite::StripFill(Geometry& g, Color32 c, Vector4 texRect, Vector4 localRect) const {
    const Platform::Texture* tex = mainTexture();
    // A strip of no width or height (its side has no border) has nothing to show.
    if (tex == nullptr || localRect.z == 0.0f || localRect.w == 0.0f) {
        return;
    }
    const float tileW = texRect.z * static_cast<float>(tex->width()) * pixelSize();
    const float tileH = texRect.w * static_cast<float>(tex->height()) * pixelSize();
    // Across a border the strip is as thick as one tile, so this or the next value comes out near
    // 1 and the pattern repeats along the edge only.
    const float tw = std::fabs(tileW / localRect.z);
    const float th = std::fabs(tileH / localRect.w);
    Tile(g, c, {texRect.x, texRect.y}, {texRect.x + texRect.z, texRect.y + texRect.w}, tw, th,
         [localRect](Vector2 n) {
             return Vector2{localRect.x + n.x * localRect.z, localRect.y + n.y * localRect.w};
         });
}

// Draws each corner as one quad and, if it is filled, the centre as one stretched quad. The four
// edges are left out of the loop and tiled afterwards.
void UITiledSlicedSprite::TiledSlicedFill(Geometry& g, Color32 c) const {
    Slices s;
    bool simple = false;
    if (!SlicePoints(s, simple)) {
        if (simple) {
            SimpleFill(g, c);
        }
        return;
    }
    Vector2 p[4];
    for (int i = 0; i < 4; ++i) {
        p[i] = Local(s.a[i]);
    }
    const Vector2* u = s.u;
    for (int x = 0; x < 3; ++x) {
        for (int y = 0; y < 3; ++y) {
            const bool corner = x != 1 && y != 1;
            const bool centre = x == 1 && y == 1 && mFillCenter;
            if (corner || centre) {
                Platform::Ui::AddQuad(g, {p[x].x, p[y].y, p[x + 1].x, p[y + 1].y},
                                      {u[x].x, u[y].y, u[x + 1].x, u[y + 1].y}, c);
            }
        }
    }
    // The left edge comes first, then right, bottom and top. Each runs between the inner cut
    // points, so it meets the corners without covering them.
    StripFill(g, c, {u[0].x, u[1].y, u[1].x - u[0].x, u[2].y - u[1].y},
              {p[0].x, p[1].y, p[1].x - p[0].x, p[2].y - p[1].y});
    StripFill(g, c, {u[2].x, u[1].y, u[3].x - u[2].x, u[2].y - u[1].y},
              {p[2].x, p[1].y, p[3].x - p[2].x, p[2].y - p[1].y});
    StripFill(g, c, {u[1].x, u[0].y, u[2].x - u[1].x, u[1].y - u[0].y},
              {p[1].x, p[0].y, p[2].x - p[1].x, p[1].y - p[0].y});
    StripFill(g, c, {u[1].x, u[2].y, u[2].x - u[1].x, u[3].y - u[2].y},
              {p[1].x, p[2].y, p[2].x - p[1].x, p[3].y - p[2].y});
}

// Hides what lies to the right of mClippedWidth while the slices keep the places they have at full
// width, so a bar can be uncovered without its borders moving.
void UITiledSlicedSprite::SlicedClippedFill(Geometry& g, Color32 c) const {
    Slices s;
    bool simple = false;
    if (!SlicePoints(s, simple)) {
        if (simple) {
            SimpleFill(g, c);
        }
        return;
    }
    // A clipped width above the widget's own counts as the full width, giving a cut of 1 at most.
    const float cut = static_cast<float>(std::min(mClippedWidth, width_)) / static_cast<float>(width_);
    // The texture is cropped first because the formula needs the uncut positions. With x positions
    // 0, 0.1, 0.85 and 1 and a cut of 0.5, the middle column keeps 0.4 / 0.75 = 53% of its
    // texture, and the right one, lying wholly beyond the cut, gets a texture width of zero.
    for (int i = 0; i < 3; ++i) {
        if (s.a[i + 1].x > cut) {
            if (s.a[i].x > cut) {
                s.u[i + 1].x = s.u[i].x;
            } else {
                s.u[i + 1].x =
                    s.u[i].x + (s.u[i + 1].x - s.u[i].x) * (cut - s.a[i].x) / (s.a[i + 1].x - s.a[i].x);
            }
        }
    }
    // Pulls the positions beyond the cut back to it, which turns the example into 0, 0.1, 0.5 and
    // 0.5; the right column then has no width.
    for (int j = 1; j < 4; ++j) {
        s.a[j].x = std::min(s.a[j].x, cut);
    }
    EmitNine(g, s, c);
}

void UITiledSlicedSprite::FilledFill(Geometry& g, Color32 c) const {
    if (mFillAmount < 0.001f) {
        return;
    }
    const Vector4 d = drawingDimensions();
    float x0 = d.x;
    float y0 = d.y;
    float x1 = d.z;
    float y1 = d.w;
    float s0 = mOuterUV.x;
    float t0 = mOuterUV.y;
    float s1 = mOuterUV.z;
    float t1 = mOuterUV.w;
    if (mFillDirection == FillDirection::Horizontal || mFillDirection == FillDirection::Vertical) {
        if (mFillDirection == FillDirection::Horizontal) {
            // Rectangle and texture shrink by the same share, so the picture is uncovered and not
            // squeezed. From 0 to 100 with an amount of 0.25, the plain fill keeps 0 to 25 and the
            // inverted one 75 to 100.
            const float f = (s1 - s0) * mFillAmount;
            if (mInvert) {
                x0 = x1 - (x1 - x0) * mFillAmount;
                s0 = s1 - f;
            } else {
                x1 = x0 + (x1 - x0) * mFillAmount;
                s1 = s0 + f;
            }
        } else {
            const float f = (t1 - t0) * mFillAmount;
            if (mInvert) {
                y0 = y1 - (y1 - y0) * mFillAmount;
                t0 = t1 - f;
            } else {
                y1 = y0 + (y1 - y0) * mFillAmount;
                t1 = t0 + f;
            }
        }
    }
    // Corners run bottom left, top left, top right, bottom right. MovePoints depends on this order
    // to tell neighbours from the opposite corner.
    Vector2 xy[4] = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
    Vector2 uv[4] = {{s0, t0}, {s0, t1}, {s1, t1}, {s1, t0}};
    // The part (fx0, fy0) to (fx1, fy1) of the quad and of its texture.
    const auto part = [&](float fx0, float fx1, float fy0, float fy1) {
        // Takes the x pair before the y pair, and rewrites all eight points from the uncut
        // rectangle, which undoes the trimming of the piece before.
        xy[0].x = xy[1].x = Lerp(x0, x1, fx0);
        xy[2].x = xy[3].x = Lerp(x0, x1, fx1);
        xy[0].y = xy[3].y = Lerp(y0, y1, fy0);
        xy[1].y = xy[2].y = Lerp(y0, y1, fy1);
        uv[0].x = uv[1].x = Lerp(s0, s1, fx0);
        uv[2].x = uv[3].x = Lerp(s0, s1, fx1);
        uv[0].y = uv[3].y = Lerp(t0, t1, fy0);
        uv[1].y = uv[2].y = Lerp(t0, t1, fy1);
    };
    // A full radial fill skips the cutting and goes out as one quad at the end, as the straight
    // fills do.
    if (mFillAmount < 1.0f) {
        if (mFillDirection == FillDirection::Radial90) {
            if (RadialCut(xy, uv, mFillAmount, mInvert, 0)) {
                AddPoints(g, xy, uv, c);
            }
            return;
        }
        if (mFillDirection == FillDirection::Radial180) {
            for (int side = 0; side < 2; ++side) {
                const float fx0 = 0.5f * static_cast<float>(side);
                part(fx0, fx0 + 0.5f, 0.0f, 1.0f);
                // The halves fill one after the other, the left one first unless inverted. An
                // amount of 0.75 gives 1.5, clamped to 1, for the left half and 0.5 for the right.
                const float value = mInvert ? mFillAmount * 2.0f - static_cast<float>(1 - side)
                                            : mFillAmount * 2.0f - static_cast<float>(side);
                // This picks corner 3 for the left half and corner 0 for the right. Both are the
                // middle of the sprite's bottom edge, so the two cuts turn around one point.
                if (RadialCut(xy, uv, Clamp01(value), !mInvert, (side + 3) % 4)) {
                    AddPoints(g, xy, uv, c);
                }
            }
            return;
        }
        if (mFillDirection == FillDirection::Radial360) {
            for (int corner = 0; corner < 4; ++corner) {
                const float fx0 = corner < 2 ? 0.0f : 0.5f;
                const float fy0 = (corner == 0 || corner == 3) ? 0.0f : 0.5f;
                part(fx0, fx0 + 0.5f, fy0, fy0 + 0.5f);
                // The opposite corner of each quarter is the one that touches the sprite's centre,
                // the pivot of the whole turn.
                const int i = (corner + 2) % 4;
                // Each quarter takes its turn in the sweep: anticlockwise from the top, or
                // clockwise when inverted. An amount of 0.625 gives 2.5 quarters: top left and
                // bottom left are full, bottom right is half, and top right falls below zero, is
                // clamped to 0 and is skipped by RadialCut.
                const float value = mInvert ? mFillAmount * 4.0f - static_cast<float>(i)
                                            : mFillAmount * 4.0f - static_cast<float>(3 - i);
                if (RadialCut(xy, uv, Clamp01(value), mInvert, i)) {
                    AddPoints(g, xy, uv, c);
                }
            }
            return;
        }
    }
    AddPoints(g, xy, uv, c);
}

}  // namespace BrasskeepClient
