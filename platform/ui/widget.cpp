/*
 * Implements the widget toolkit's base: roots scale their tree to the screen height, widgets
 * derive their rectangle from pivot and size, and panels supply clipping and alpha to what lies
 * below them. Sprites look up their atlas entry when filled and add one textured quad to the
 * geometry. Bounds of a whole subtree are measured in a panel's space, which lets the panel push
 * content back into its clip region. Resize listeners are shared by all roots and are told from
 * UiRoot::Update, after the new scale is in place. The JSON readers at the end serve the scene
 * loader.
 */
#include "platform/ui/widget.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/core/engine.h"
#include "platform/math/mathf.h"
#include "platform/render/renderer.h"
#include "platform/scene/component_types.h"

namespace Platform::Ui {

namespace {

// Ids count up from 1 and are not reused, so a stale id cannot remove a newer listener. The map
// keeps them in order of registration.
struct ResizeListeners {
    std::map<int, std::function<void()>> listeners;
    int nextId = 1;
};

// Created on first use, so a listener can be added before any root exists.
ResizeListeners& Listeners() {
    static ResizeListeners listeners;
    return listeners;
}

}  // namespace

// UI units per screen pixel: an active height of 720 on a screen 1440 high gives 0.5. A height of
// zero or less gives 1, which avoids dividing by zero.
float UiRoot::GetPixelSizeAdjustment(int screenHeight) const {
    return screenHeight > 0 ? static_cast<float>(activeHeight()) / static_cast<float>(screenHeight) : 1.0f;
}

UiRoot* UiRoot::Find(Engine& engine) {
    return engine.FindObjectOfType<UiRoot>();
}

// The caller must keep the id, as it is the only way to remove the listener.
int UiRoot::AddResizeListener(std::function<void()> listener) {
    ResizeListeners& l = Listeners();
    const int id = l.nextId++;
    l.listeners.emplace(id, std::move(listener));
    return id;
}

// An id that is unknown or already removed is ignored.
void UiRoot::RemoveResizeListener(int id) {
    Listeners().listeners.erase(id);
}

// Recording the size here keeps the first Update from reporting a resize that did not happen.
void UiRoot::Awake() {
    lastWidth_ = engine().screen().width;
    lastHeight_ = engine().screen().height;
    ApplyScale();
}

void UiRoot::Update() {
    const ScreenState& screen = engine().screen();
    // Applied on every frame, before the size check, so a change of active height takes effect
    // without a resize and listeners already see the new scale.
    ApplyScale();
    if (screen.width == lastWidth_ && screen.height == lastHeight_) {
        return;
    }
    lastWidth_ = screen.width;
    lastHeight_ = screen.height;
    // A listener may remove itself or others while it is told.
    std::vector<int> ids;
    // The ids are copied first because a listener may change the map. One added during the calls
    // is not told until the next resize.
    for (const auto& [id, listener] : Listeners().listeners) {
        ids.push_back(id);
    }
    for (int id : ids) {
        // Looked up again, since an earlier listener may have removed this one.
        auto it = Listeners().listeners.find(id);
        if (it != Listeners().listeners.end()) {
            // Calling a copy keeps the function alive even if it removes its own entry while
            // running.
            auto call = it->second;
            call();
        }
    }
}

void UiRoot::ApplyScale() {
    // The inverse of the adjustment, that is pixels per unit: 0.5 units per pixel gives a scale of
    // 2.
    const float s = 1.0f / GetPixelSizeAdjustment(engine().screen().height);
    transform().SetLocalScale({s, s, s});
}

// The pivot as a fraction of width and height, measured from the bottom left corner with y up.
Vector2 PivotOffset(Pivot pivot) {
    switch (pivot) {
        case Pivot::TopLeft:
            return {0.0f, 1.0f};
        case Pivot::Top:
            return {0.5f, 1.0f};
        case Pivot::TopRight:
            return {1.0f, 1.0f};
        case Pivot::Left:
            return {0.0f, 0.5f};
        case Pivot::Center:
            return {0.5f, 0.5f};
        case Pivot::Right:
            return {1.0f, 0.5f};
        case Pivot::BottomLeft:
            return {0.0f, 0.0f};
        case Pivot::Bottom:
            return {0.5f, 0.0f};
        case Pivot::BottomRight:
            return {1.0f, 0.0f};
    }
    // Reached only by a value outside the enum, which is treated as the centre.
    return {0.5f, 0.5f};
}

// The minimum is applied before the comparison, so asking for 0 when the width already is the
// minimum does not mark the widget as changed.
void Widget::SetWidth(int w) {
    w = std::max(w, minWidth());
    if (w != width_) {
        width_ = w;
        MarkAsChanged();
    }
}

void Widget::SetHeight(int h) {
    h = std::max(h, minHeight());
    if (h != height_) {
        height_ = h;
        MarkAsChanged();
    }
}

void Widget::SetAlpha(float a) {
    if (a != color.a) {
        color.a = a;
        MarkAsChanged();
    }
}

// Panel::finalAlpha already includes the panels further up, so only the nearest panel is asked.
float Widget::finalAlpha() const {
    const Panel* p = Panel::Find(gameObject());
    return color.a * (p != nullptr ? p->finalAlpha() : 1.0f);
}

void Widget::MakePixelPerfect() {
    Vector3 p = transform().localPosition();
    // Exact halves go to the even number in the default rounding mode: 2.5 becomes 2 and 3.5
    // becomes 4. The z position is kept.
    p.x = std::nearbyint(p.x);
    p.y = std::nearbyint(p.y);
    transform().SetLocalPosition(p);
}

// Left, bottom, right and top around the pivot, which is the local origin: 100 by 40 with the
// pivot TopRight gives -100, -40, 0, 0.
Vector4 Widget::drawingDimensions() const {
    const Vector2 po = pivotOffset();
    const float x0 = -po.x * static_cast<float>(width_);
    const float y0 = -po.y * static_cast<float>(height_);
    return {x0, y0, x0 + static_cast<float>(width_), y0 + static_cast<float>(height_)};
}

void Widget::OnFill(Geometry& /*geometry*/) {}

// The order is bottom left, top left, top right, bottom right, as in AddQuad. It uses the full
// size, so an override of drawingDimensions does not change the corners or the bounds built from
// them.
std::array<Vector3, 4> Widget::localCorners() const {
    const Vector2 po = pivotOffset();
    const float x0 = -po.x * static_cast<float>(width_);
    const float y0 = -po.y * static_cast<float>(height_);
    const float x1 = x0 + static_cast<float>(width_);
    const float y1 = y0 + static_cast<float>(height_);
    return {Vector3{x0, y0, 0}, Vector3{x0, y1, 0}, Vector3{x1, y1, 0}, Vector3{x1, y0, 0}};
}

std::array<Vector3, 4> Widget::worldCorners() const {
    std::array<Vector3, 4> c = localCorners();
    for (Vector3& v : c) {
        v = transform().TransformPoint(v);
    }
    return c;
}

// The panel found is remembered and searched for again only when the reference yields nothing; a
// widget without a panel searches on each call.
Panel* Widget::panel() {
    if (panel_.Get() == nullptr) {
        panel_ = Panel::Find(gameObject());
    }
    return panel_.Get();
}

// The offset moves the centre of the region and leaves its size alone.
Vector4 Panel::finalClipRegion() const {
    return {baseClipRegion.x + clipOffset_.x, baseClipRegion.y + clipOffset_.y, baseClipRegion.z,
            baseClipRegion.w};
}

// Returns the shift that brings the content into the clip region, or zero if it is already inside.
// With an area from -100 to 100, content from -150 to -20 gets an x offset of 50.
Vector3 Panel::CalculateConstrainOffset(Vector2 min, Vector2 max) const {
    const Vector4 r = finalClipRegion();
    const float areaMinX = r.x - r.z * 0.5f;
    const float areaMaxX = r.x + r.z * 0.5f;
    const float areaMinY = r.y - r.w * 0.5f;
    const float areaMaxY = r.y + r.w * 0.5f;
    Vector3 offset;
    // Content wider than the area cannot fit, so its left edges are lined up.
    if (max.x - min.x > areaMaxX - areaMinX) {
        offset.x = areaMinX - min.x;
    } else if (min.x < areaMinX) {
        offset.x = areaMinX - min.x;
    } else if (max.x > areaMaxX) {
        offset.x = areaMaxX - max.x;
    }
    // Content that is too tall is lined up at the top, not the bottom: from -250 to 50 in an area
    // from -100 to 100 it moves up by 50.
    if (max.y - min.y > areaMaxY - areaMinY) {
        offset.y = areaMaxY - max.y;
    } else if (min.y < areaMinY) {
        offset.y = areaMinY - min.y;
    } else if (max.y > areaMaxY) {
        offset.y = areaMaxY - max.y;
    }
    return offset;
}

// Measures the target in the panel's own space, where the clip region lies, and returns true only
// if the target was moved.
bool Panel::ConstrainTargetToBounds(Transform& target) {
    const auto [min, max] = RelativeWidgetBounds(transform(), target.gameObject());
    const Vector3 offset = CalculateConstrainOffset({min.x, min.y}, {max.x, max.y});
    if (offset.sqrMagnitude() <= 0.0f) {
        return false;
    }
    // The offset is in the panel's units; the target moves in its parent's.
    const Vector3 world = transform().TransformDirection(Vector3::Scale(offset, transform().lossyScale()));
    target.SetPosition(target.position() + world);
    return true;
}

float Panel::finalAlpha() const {
    // The search starts at the parent, so a panel does not find itself and the recursion ends at
    // the topmost one. A panel of alpha 0.5 inside another of 0.5 gives 0.25.
    const GameObject* parent = gameObject().parent();
    const Panel* above = parent != nullptr ? Find(*parent) : nullptr;
    return alpha * (above != nullptr ? above->finalAlpha() : 1.0f);
}

Panel* Panel::Find(const GameObject& object) {
    return object.GetComponentInParent<Panel>();
}

// With duplicate names the first entry wins. The pointer leads into spriteList, so it must not be
// kept across changes to that list.
const SpriteData* Atlas::GetSprite(std::string_view name) const {
    for (const SpriteData& s : spriteList) {
        if (s.name == name) {
            return &s;
        }
    }
    return nullptr;
}

// Built on the first call and owned by the atlas. The texture size is read only then, and without
// a positive width and height the material gets no texture.
Material* Atlas::spriteMaterial() {
    if (material_ == nullptr) {
        material_ = std::make_shared<Material>();
        if (textureWidth > 0 && textureHeight > 0) {
            material_->mainTexture = std::make_shared<Texture>(textureWidth, textureHeight);
        }
    }
    return material_.get();
}

void Sprite::SetSpriteName(std::string name) {
    if (name != spriteName_) {
        spriteName_ = std::move(name);
        MarkAsChanged();
    }
}

// Null both when no atlas is set and when it has no sprite of this name.
const SpriteData* Sprite::GetAtlasSprite() const {
    const Atlas* a = atlas.Get();
    return a != nullptr ? a->GetSprite(spriteName_) : nullptr;
}

Vector4 Sprite::drawingDimensions() const {
    return Widget::drawingDimensions();
}

void Sprite::OnFill(Geometry& geometry) {
    // Without an atlas entry the quad is still added, with the whole texture as its coordinates.
    Vector4 uv{0, 0, 1, 1};
    Atlas* a = atlas.Get();
    const SpriteData* s = GetAtlasSprite();
    if (a != nullptr && s != nullptr) {
        uv = ConvertToTexCoords({static_cast<float>(s->x), static_cast<float>(s->y),
                                 static_cast<float>(s->width), static_cast<float>(s->height)},
                                a->textureWidth, a->textureHeight);
    }
    Color c = color;
    c.a = finalAlpha();
    AddQuad(geometry, drawingDimensions(), uv, Color32::FromColor(c));
}

// Turns a pixel rectangle into left, bottom, right and top: 64, 0, 32, 32 in a 128 by 128 texture
// gives 0.5, 0.75, 0.75, 1. If either texture size is zero, the edges come back in pixels,
// undivided.
Vector4 ConvertToTexCoords(Vector4 rect, int textureWidth, int textureHeight) {
    if (textureWidth == 0 || textureHeight == 0) {
        return {rect.x, rect.y, rect.x + rect.z, rect.y + rect.w};
    }
    const float tw = static_cast<float>(textureWidth);
    const float th = static_cast<float>(textureHeight);
    // Atlas rows count from the top, texture coordinates from the bottom.
    return {rect.x / tw, 1.0f - (rect.y + rect.w) / th, (rect.x + rect.z) / tw, 1.0f - rect.y / th};
}

// Vertices, texture coordinates and colours grow by four together, so one index serves all three
// lists. Corners 0 and 2 are opposite, which the painter relies on.
void AddQuad(Geometry& g, Vector4 xy, Vector4 uv, Color32 colour) {
    g.verts.push_back({xy.x, xy.y, 0});
    g.verts.push_back({xy.x, xy.w, 0});
    g.verts.push_back({xy.z, xy.w, 0});
    g.verts.push_back({xy.z, xy.y, 0});
    g.uvs.push_back({uv.x, uv.y});
    g.uvs.push_back({uv.x, uv.w});
    g.uvs.push_back({uv.z, uv.w});
    g.uvs.push_back({uv.z, uv.y});
    for (int i = 0; i < 4; ++i) {
        g.cols.push_back(colour);
    }
}

std::pair<Vector3, Vector3> RelativeWidgetBounds(const Transform& relativeTo, const GameObject& content) {
    constexpr float big = std::numeric_limits<float>::max();
    // Starting from reversed extremes makes the first corner set both limits.
    Vector3 min{big, big, big};
    Vector3 max{-big, -big, -big};
    bool any = false;
    for (const Widget* w : content.GetComponentsInChildren<Widget>()) {
        for (const Vector3& corner : w->worldCorners()) {
            const Vector3 v = relativeTo.InverseTransformPoint(corner);
            min = {std::min(min.x, v.x), std::min(min.y, v.y), std::min(min.z, v.z)};
            max = {std::max(max.x, v.x), std::max(max.y, v.y), std::max(max.z, v.z)};
            any = true;
        }
    }
    // Without widgets the extremes would still be reversed, so zero bounds are returned.
    if (!any) {
        return {};
    }
    return {min, max};
}

void ReadJsonValue(const nlohmann::json& j, Vector4& out) {
    std::vector<float> v;
    // The namespace is needed: the overloads in Ui hide the general ones of Platform from an
    // unqualified call.
    Platform::ReadJsonValue(j, v);
    if (v.size() != 4) {
        throw std::invalid_argument("expected an array of 4 numbers");
    }
    out = {v[0], v[1], v[2], v[3]};
}

// Keys that are absent leave their members as they were, and an unknown key is an error, so a
// misspelt one does not pass unnoticed. An exception may leave earlier keys already stored.
void ReadJsonValue(const nlohmann::json& j, SpriteData& out) {
    if (!j.is_object()) {
        throw std::invalid_argument("a sprite must be an object");
    }
    for (const auto& [key, value] : j.items()) {
        // Adds the sprite and the key to a parse error, which by itself would not say where it
        // arose.
        const auto number = [&](int& field) {
            try {
                Platform::ReadJsonValue(value, field);
            } catch (const std::invalid_argument& e) {
                throw std::invalid_argument("sprite \"" + out.name + "\": " + key + ": " + e.what());
            }
        };
        if (key == "name") {
            Platform::ReadJsonValue(value, out.name);
        } else if (key == "rect") {
            std::vector<int> r;
            Platform::ReadJsonValue(value, r);
            // The position may be negative, but not the size.
            if (r.size() != 4 || r[2] < 0 || r[3] < 0) {
                throw std::invalid_argument("sprite \"" + out.name +
                                            "\": rect must be [x, y, width, height]");
            }
            out.x = r[0];
            out.y = r[1];
            out.width = r[2];
            out.height = r[3];
        } else if (key == "border") {  // left, bottom, right, top
            std::vector<int> b;
            Platform::ReadJsonValue(value, b);
            if (b.size() != 4) {
                throw std::invalid_argument("sprite \"" + out.name +
                                            "\": border must be [left, bottom, right, top]");
            }
            out.borderLeft = b[0];
            out.borderBottom = b[1];
            out.borderRight = b[2];
            out.borderTop = b[3];
        } else if (key == "paddingLeft") {
            number(out.paddingLeft);
        } else if (key == "paddingRight") {
            number(out.paddingRight);
        } else if (key == "paddingTop") {
            number(out.paddingTop);
        } else if (key == "paddingBottom") {
            number(out.paddingBottom);
        } else {
            throw std::invalid_argument("sprite \"" + out.name + "\": unknown key \"" + key + "\"");
        }
    }
}

}  // namespace Platform::Ui
