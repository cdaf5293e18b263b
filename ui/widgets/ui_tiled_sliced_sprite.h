#pragma once
// One sprite of an atlas drawn as quads in six modes: a plain quad, a nine-slice, a tiled fill, a
// filled bar or radial wipe, a nine-slice whose corners and centre stretch while its edges repeat
// (TiledSliced), and a nine-slice cut off at a width from its left edge (SlicedClipped).
//
// The cached sprite record and the two texture rectangles are derived: the record is looked up
// lazily and dropped whenever the atlas or the name changes, the rectangles are worked out anew at
// every fill while the atlas has a main texture. Property writes only flag the widget.

#include <string>

#include "platform/render/renderer.h"
#include "platform/ui/widget.h"

namespace BrasskeepClient {

class UITiledSlicedSprite : public Platform::Ui::Widget {
  public:
    enum class Type { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3, TiledSliced = 4, SlicedClipped = 5 };
    enum class FillDirection { Horizontal = 0, Vertical = 1, Radial90 = 2, Radial180 = 3, Radial360 = 4 };

    using Vector4 = Platform::Ui::Vector4;
    using SpriteData = Platform::Ui::SpriteData;

    // Scene data, as the file sets it; code goes through the properties below.
    Platform::ObjectRef<Platform::Ui::Atlas> mAtlas;
    std::string mSpriteName;
    bool mFillCenter = true;
    Type mType = Type::Simple;
    FillDirection mFillDirection = FillDirection::Radial360;
    float mFillAmount = 1.0f;
    bool mInvert = false;
    int mClippedWidth = 0;

    int clippedWidth() const { return mClippedWidth; }
    void SetClippedWidth(int value);
    Type type() const { return mType; }
    void SetType(Type value);
    bool fillCenter() const { return mFillCenter; }
    void SetFillCenter(bool value);
    FillDirection fillDirection() const { return mFillDirection; }
    void SetFillDirection(FillDirection value);
    bool invert() const { return mInvert; }
    void SetInvert(bool value);
    float fillAmount() const { return mFillAmount; }
    void SetFillAmount(float value);
    Platform::Ui::Atlas* atlas() const { return mAtlas.Get(); }
    void SetAtlas(Platform::Ui::Atlas* value);
    const std::string& spriteName() const { return mSpriteName; }
    void SetSpriteName(const std::string& value);
    bool isValid() { return GetAtlasSprite() != nullptr; }
    Platform::Material* material() const;

    const SpriteData* GetAtlasSprite();
    void SetAtlasSprite(const SpriteData* sprite);

    Vector4 border() const override;
    int minWidth() const override;
    int minHeight() const override;
    void MakePixelPerfect() override;
    Vector4 drawingDimensions() const override;
    void OnFill(Platform::Ui::Geometry& geometry) override;

    // The texture rectangles (xMin, yMin, xMax, yMax) of the last fill.
    Vector4 innerUV() const { return mInnerUV; }
    Vector4 outerUV() const { return mOuterUV; }

  private:
    struct Slices {
        Platform::Vector2 a[4];  // normalized
        Platform::Vector2 u[4];  // texture coordinates
    };
    const Platform::Texture* mainTexture() const;
    float pixelSize() const;
    Platform::Vector2 Local(Platform::Vector2 normalized) const;
    // False when nothing may be drawn; drawsSimple when the sprite has no borders.
    bool SlicePoints(Slices& out, bool& drawsSimple) const;
    void EmitNine(Platform::Ui::Geometry& g, const Slices& s, Platform::Ui::Color32 c) const;

    void SimpleFill(Platform::Ui::Geometry& g, Platform::Ui::Color32 c) const;
    void SlicedFill(Platform::Ui::Geometry& g, Platform::Ui::Color32 c) const;
    void TiledFill(Platform::Ui::Geometry& g, Platform::Ui::Color32 c) const;
    void StripFill(Platform::Ui::Geometry& g, Platform::Ui::Color32 c, Vector4 texRect,
                   Vector4 localRect) const;
    void FilledFill(Platform::Ui::Geometry& g, Platform::Ui::Color32 c) const;
    void TiledSlicedFill(Platform::Ui::Geometry& g, Platform::Ui::Color32 c) const;
    void SlicedClippedFill(Platform::Ui::Geometry& g, Platform::Ui::Color32 c) const;

    const SpriteData* mSprite = nullptr;  // the atlas's
    Vector4 mInnerUV;
    Vector4 mOuterUV;
    bool mSpriteSet = false;
};

// The radial wipe's cut of one quad's corners (xy) and texture coordinates (uv); false when the
// quad is to be left out.
bool RadialCut(Platform::Vector2 xy[4], Platform::Vector2 uv[4], float fill, bool invert, int corner);

}  // namespace BrasskeepClient
