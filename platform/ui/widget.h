#pragma once
// The widget toolkit: a UI root that maps its virtual pixels onto the screen, widgets (a size in
// widget pixels, a pivot, depth, colour and alpha) that fill quads, panels that clip and fade the
// widgets below them, atlases of named sprites and the sprite and texture widgets.
//
// Design note.
// - Space: the root scales its subtree so that one of its virtual pixels is screen height /
//   virtual height screen pixels; the UI's world space is screen pixels with the origin at the
//   centre of the screen (UiCamera::ScreenToWorld), so layout and drawing need no real camera.
// - A widget's geometry is derived: the toolkit calls OnFill whenever a picture is taken or the
//   mesh is asked for, so a property write only flags the widget (MarkAsChanged).
// - Atlases are components on objects of the screen file, which widgets name by reference.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/math/geometry.h"
#include "platform/render/rgba.h"
#include "platform/scene/game_object.h"

namespace Platform {
struct Material;
}  // namespace Platform

namespace Platform::Ui {

struct Vector4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
    friend constexpr bool operator==(Vector4, Vector4) = default;
};

// A vertex colour is a picture's pixel colour.
using Color32 = Rgba;

// The three growing lists a widget fills: four entries per quad, bottom-left, top-left, top-right,
// bottom-right.
struct Geometry {
    std::vector<Vector3> verts;
    std::vector<Vector2> uvs;
    std::vector<Color32> cols;
    void Clear() {
        verts.clear();
        uvs.clear();
        cols.clear();
    }
};

class UiRoot : public Component {
  public:
    // Virtual pixels of the screen's height.
    int manualHeight = 720;

    int activeHeight() const { return manualHeight > 0 ? manualHeight : 720; }
    // Virtual pixels per screen pixel at that screen height.
    float GetPixelSizeAdjustment(int screenHeight) const;
    // The first root of the loaded scenes.
    static UiRoot* Find(Engine& engine);

    // Told once per frame in which the screen's size changed since the last frame, in the order
    // they were added. A listener removes itself (by the id) before it dies.
    static int AddResizeListener(std::function<void()> listener);
    static void RemoveResizeListener(int id);

    void Awake() override;
    void Update() override;

  private:
    void ApplyScale();
    int lastWidth_ = 0;
    int lastHeight_ = 0;
};

enum class Pivot { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };

// (0, 0) at the bottom left, (1, 1) at the top right.
Vector2 PivotOffset(Pivot pivot);

class Panel;

class Widget : public Component {
  public:
    Color color = Color::white();
    Pivot pivot = Pivot::Center;
    int depth = 0;

    int width() const { return width_; }
    int height() const { return height_; }
    // Held at least at the minimum size.
    void SetWidth(int w);
    void SetHeight(int h);
    void SetDimensions(int w, int h) {
        SetWidth(w);
        SetHeight(h);
    }
    float alpha() const { return color.a; }
    void SetAlpha(float a);
    // The own alpha times the alpha of every panel above.
    float finalAlpha() const;
    Vector2 pivotOffset() const { return PivotOffset(pivot); }

    virtual Vector4 border() const { return {}; }
    virtual int minWidth() const { return 2; }
    virtual int minHeight() const { return 2; }
    // The base step: the local position rounded to whole pixels.
    virtual void MakePixelPerfect();
    // The rectangle (x0, y0, x1, y1) in local units that the geometry covers.
    virtual Vector4 drawingDimensions() const;
    // Appends this widget's quads.
    virtual void OnFill(Geometry& geometry);

    // Corners in local units: bottom-left, top-left, top-right, bottom-right.
    std::array<Vector3, 4> localCorners() const;
    std::array<Vector3, 4> worldCorners() const;

    void MarkAsChanged() { mChanged = true; }
    bool mChanged = true;

    // The nearest panel at or above the widget, looked up again after RemoveFromPanel.
    Panel* panel();
    void RemoveFromPanel() { panel_ = nullptr; }

    void OnEnable() override { OnInit(); }

  protected:
    // Runs when the widget comes into use and again each time it is enabled.
    virtual void OnInit() {}

    int width_ = 100;
    int height_ = 100;

  private:
    ObjectRef<Panel> panel_;
};

class Panel : public Component {
  public:
    enum class Clipping { None, SoftClip };

    Clipping clipping = Clipping::None;
    // Centre x, centre y, width, height in the panel's local units.
    Vector4 baseClipRegion;
    float alpha = 1.0f;
    int depth = 0;

    bool hasClipping() const { return clipping != Clipping::None; }
    Vector2 clipOffset() const { return clipOffset_; }
    void SetClipOffset(Vector2 offset) { clipOffset_ = offset; }
    // The base region moved by the clip offset.
    Vector4 finalClipRegion() const;
    // How far a rectangle (min, max) in local units must move to lie within the clip region; the
    // side that does not fit lines up with the region's top left.
    Vector3 CalculateConstrainOffset(Vector2 min, Vector2 max) const;
    // Moves target so that its widgets' bounds lie in the clip region; false when nothing moved.
    bool ConstrainTargetToBounds(Transform& target);
    // The alpha of this panel and every panel above.
    float finalAlpha() const;

    static Panel* Find(const GameObject& object);

  private:
    Vector2 clipOffset_;
};

struct SpriteData {
    std::string name;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int borderLeft = 0;
    int borderRight = 0;
    int borderTop = 0;
    int borderBottom = 0;
    int paddingLeft = 0;
    int paddingRight = 0;
    int paddingTop = 0;
    int paddingBottom = 0;
};

// Sprites in one texture. Without a texture size the atlas has a material without a main texture.
class Atlas : public Component {
  public:
    float pixelSize = 1.0f;
    bool premultipliedAlpha = false;
    int textureWidth = 0;
    int textureHeight = 0;
    std::vector<SpriteData> spriteList;

    const SpriteData* GetSprite(std::string_view name) const;
    // Created on first use; its main texture is there when the texture size is.
    Material* spriteMaterial();

  private:
    std::shared_ptr<Material> material_;
};

// The ordinary sprite: one quad over its drawing dimensions, textured by its sprite.
class Sprite : public Widget {
  public:
    ObjectRef<Atlas> atlas;

    const std::string& spriteName() const { return spriteName_; }
    void SetSpriteName(std::string name);
    const SpriteData* GetAtlasSprite() const;

    Vector4 drawingDimensions() const override;
    void OnFill(Geometry& geometry) override;

  private:
    std::string spriteName_;
};

// A widget showing a whole texture by name.
class TextureWidget : public Widget {
  public:
    std::string mainTexture;
};

// The texture coordinates of a pixel rectangle (rows from the top) of a texture of that size;
// the rectangle stays in pixels for a texture of size 0.
Vector4 ConvertToTexCoords(Vector4 pixelRect, int textureWidth, int textureHeight);

// Appends one quad from (x0, y0) to (x1, y1) with texture coordinates (s0, t0) to (s1, t1).
void AddQuad(Geometry& geometry, Vector4 xy, Vector4 uv, Color32 colour);

// The bounds (min, max) of every active widget at or below content, in relativeTo's local units;
// both zero when there is none.
std::pair<Vector3, Vector3> RelativeWidgetBounds(const Transform& relativeTo, const GameObject& content);

// Reads [x, y, z, w] from a scene file.
void ReadJsonValue(const nlohmann::json& j, Vector4& out);
// Reads a sprite record from a scene file's object:
//   {"name": "frame", "rect": [x, y, w, h], "border": [left, bottom, right, top], "paddingLeft": 1, ...}
void ReadJsonValue(const nlohmann::json& j, SpriteData& out);

}  // namespace Platform::Ui
