/*
 * Paints the live UI into an image using nothing but filled rectangles, first the widgets and then
 * the canvases, so a canvas covers the widgets beneath it. Both passes turn their own coordinates
 * into boxes in picture pixels with y counted down, and FillBox is the one place where these
 * become whole pixels. Widgets are gathered from all drawn roots before sorting, because depth
 * orders them across roots; canvases are sorted first and each is then painted in tree order.
 * Layout and content are read as they stand at the call, and nothing is kept between calls.
 */
#include "platform/ui/ui_painter.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>

#include "platform/core/engine.h"
#include "platform/math/mathf.h"
#include "platform/ui/bitmap_font.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui_camera.h"
#include "platform/ui/widget.h"

namespace Platform::Ui {

namespace {

// An axis-aligned rectangle given by its edges, not by its size. It counts as empty when x1 <= x0
// or y1 <= y0.
struct Box {
    float x0, y0, x1, y1;  // picture pixels, y down
};

// Boxes that merely touch share no area and give nullopt: x from 0 to 10 and from 10 to 20 meet at
// 10, so x1 equals x0.
std::optional<Box> Intersect(const Box& a, const Box& b) {
    const Box r{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
    if (r.x1 <= r.x0 || r.y1 <= r.y0) {
        return std::nullopt;
    }
    return r;
}

// The edges are rounded, not the size, so neighbours that share an edge leave no gap and no
// overlap: 0.4 to 1.6 and 1.6 to 2.8 become pixels 0 to 2 and 2 to 3.
void FillBox(Image& image, const Box& b, Rgba colour) {
    const int x0 = static_cast<int>(std::lround(b.x0));
    const int y0 = static_cast<int>(std::lround(b.y0));
    const int x1 = static_cast<int>(std::lround(b.x1));
    const int y1 = static_cast<int>(std::lround(b.y1));
    image.FillRect({x0, y0, x1 - x0, y1 - y0}, colour, BlendMode::Over);
}

// World (the UI's screen-centred pixels) to picture pixels.
Vector2 ToPicture(const Engine& engine, Vector3 world) {
    // Screen points count y from the bottom, the picture from the top: on a screen 600 high, y 100
    // becomes 500.
    const Vector2 s = UiCamera::WorldToScreen(engine, world);
    return {s.x, static_cast<float>(engine.screen().height) - s.y};
}

// The y flip and negative scales can swap the two corners, hence the min and max. Two opposite
// corners do not bound a rotated rectangle, so a caller that needs that must merge in the others.
Box BoxOf(const Engine& engine, const Transform& t, Vector3 a, Vector3 b) {
    const Vector2 p = ToPicture(engine, t.TransformPoint(a));
    const Vector2 q = ToPicture(engine, t.TransformPoint(b));
    return {std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x), std::max(p.y, q.y)};
}

// One widget waiting to be painted, with its sort key and clip worked out at gathering. No clip
// means unclipped, while an empty clip means wholly hidden; the two must stay distinct.
struct Entry {
    Widget* widget;
    int panelDepth;
    int order;
    std::optional<Box> clip;
};

// The clip of the clipping panels at and above the object, in picture pixels; nullopt: unclipped.
std::optional<Box> ClipOf(const Engine& engine, const GameObject& object, Box screen) {
    std::optional<Box> clip;
    for (const GameObject* o = &object; o != nullptr; o = o->parent()) {
        const Panel* p = o->GetComponent<Panel>();
        if (p == nullptr || !p->hasClipping()) {
            continue;
        }
        // The region holds its centre in x and y and its size in z and w: centre 10 and width 100
        // give edges -40 and 60.
        const Vector4 r = p->finalClipRegion();
        const Box b = BoxOf(engine, o->transform(), {r.x - r.z * 0.5f, r.y - r.w * 0.5f, 0},
                            {r.x + r.z * 0.5f, r.y + r.w * 0.5f, 0});
        const std::optional<Box> within = Intersect(clip.value_or(screen), b);
        // An empty box stands for "nothing visible". Falling back to nullopt would make the widget
        // unclipped, and later intersections with the empty box stay empty.
        clip = within.value_or(Box{0, 0, 0, 0});
    }
    return clip;
}

void DrawWidgets(Engine& engine, Image& image) {
    const Box screen{0, 0, static_cast<float>(image.width()), static_cast<float>(image.height())};
    std::vector<Entry> entries;
    for (UiRoot* root : engine.FindObjectsOfType<UiRoot>()) {
        // A root without any UI camera is still drawn; only a camera that is found and disabled
        // hides it.
        const UiCamera* camera = root->gameObject().GetComponentInChildren<UiCamera>(true);
        if (camera != nullptr && !camera->enabled()) {
            continue;
        }
        root->gameObject().VisitDepthFirst(false, [&](GameObject& o) {
            for (Widget* w : o.GetComponents<Widget>()) {
                if (!w->enabled()) {
                    continue;
                }
                const Panel* p = Panel::Find(o);
                entries.push_back({w, p != nullptr ? p->depth : 0, static_cast<int>(entries.size()),
                                   ClipOf(engine, o, screen)});
            }
            return true;
        });
    }
    // The sort must be stable: widgets equal in panel depth and widget depth keep the tree order
    // in which they were gathered, so the later one is painted on top.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.panelDepth != b.panelDepth) {
            return a.panelDepth < b.panelDepth;
        }
        return a.widget->depth < b.widget->depth;
    });
    Geometry g;
    for (const Entry& e : entries) {
        if (e.clip && (e.clip->x1 <= e.clip->x0 || e.clip->y1 <= e.clip->y0)) {
            continue;
        }
        g.Clear();
        e.widget->OnFill(g);
        const Panel* panel = Panel::Find(e.widget->gameObject());
        const float panelAlpha = panel != nullptr ? panel->finalAlpha() : 1.0f;
        const Transform& t = e.widget->transform();
        // Each four vertices are one quad, in the corner order that AddQuad writes. A remainder of
        // fewer than four is ignored, and a widget that fills nothing paints nothing.
        for (std::size_t q = 0; q + 3 < g.verts.size(); q += 4) {
            Box b = BoxOf(engine, t, g.verts[q], g.verts[q + 2]);
            // Taking in all four corners gives the upright bounding box even when the widget is
            // rotated.
            for (std::size_t k = q; k < q + 4; ++k) {
                const Box corner = BoxOf(engine, t, g.verts[k], g.verts[k]);
                b = {std::min(b.x0, corner.x0), std::min(b.y0, corner.y0), std::max(b.x1, corner.x1),
                     std::max(b.y1, corner.y1)};
            }
            const std::optional<Box> shown = Intersect(b, e.clip.value_or(screen));
            if (!shown) {
                continue;
            }
            Rgba c{g.cols[q].r, g.cols[q].g, g.cols[q].b, g.cols[q].a};
            c.a =
                static_cast<std::uint8_t>(std::lround(static_cast<float>(c.a) * Mathf::Clamp01(panelAlpha)));
            FillBox(image, *shown, c);
        }
    }
}

// ScreenRect has its origin at the bottom left: with h 600, a y of 100 and a height of 50 give the
// rows 450 to 500.
Box PictureBox(const Image& image, const ScreenRect& r) {
    const float h = static_cast<float>(image.height());
    return {r.x, h - (r.y + r.height), r.x + r.width, h - r.y};
}

void DrawCanvases(Engine& engine, Image& image) {
    std::vector<CanvasUi::Canvas*> canvases = engine.FindObjectsOfType<CanvasUi::Canvas>();
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const CanvasUi::Canvas* a, const CanvasUi::Canvas* b) {
                         return a->sortingOrder < b->sortingOrder;
                     });
    for (CanvasUi::Canvas* canvas : canvases) {
        const float scale = canvas->scaleFactor();
        canvas->gameObject().VisitDepthFirst(false, [&](GameObject& o) {
            for (CanvasUi::Element* e : o.GetComponents<CanvasUi::Element>()) {
                if (!e->enabled()) {
                    continue;
                }
                const ScreenRect r = e->screenRect();
                const Box b = PictureBox(image, r);
                const Vector2 centre{(b.x0 + b.x1) * 0.5f, (b.y0 + b.y1) * 0.5f};
                // These casts are separate tests, not an else chain, so an element matching
                // several is painted in layers: background first, then slider fill or text.
                if (auto* image2 = dynamic_cast<CanvasUi::Image*>(e)) {
                    FillBox(image, b, Rgba::FromColor(image2->color));
                }
                if (auto* slider = dynamic_cast<CanvasUi::Slider*>(e)) {
                    Box fill = b;
                    // The fill grows from the left edge: a box from 100 to 300 with a normalized
                    // value of 0.25 is filled up to 150.
                    fill.x1 = b.x0 + (b.x1 - b.x0) * slider->normalizedValue();
                    Color darker = slider->color;
                    darker.r *= 0.5f;
                    darker.g *= 0.5f;
                    darker.b *= 0.5f;
                    FillBox(image, fill, Rgba::FromColor(darker));
                }
                if (auto* field = dynamic_cast<CanvasUi::InputField*>(e)) {
                    DrawText(image, field->text(), centre, r.height * 0.6f, Color::black());
                }
                if (auto* text = dynamic_cast<CanvasUi::TextMeshLabel*>(e)) {
                    DrawText(image, text->text, centre, text->fontSize * scale, text->color);
                }
            }
            return true;
        });
    }
}

}  // namespace

void DrawText(Image& image, std::string_view text, Vector2 centre, float fontSize, Color colour) {
    const float unit = fontSize / static_cast<float>(BitmapFont::kCellHeight);
    // Each char takes one advance, so the width is known before drawing and x can start half of it
    // left of the centre.
    const float width = static_cast<float>(text.size()) * BitmapFont::Advance(fontSize);
    const float top = centre.y - BitmapFont::LineHeight(fontSize) * 0.5f;
    const Rgba c = Rgba::FromColor(colour);
    float x = centre.x - width * 0.5f;
    for (char ch : text) {
        const BitmapFont::Glyph& glyph = BitmapFont::GlyphOf(ch);
        for (int gy = 0; gy < BitmapFont::kGlyphHeight; ++gy) {
            for (int gx = 0; gx < BitmapFont::kGlyphWidth; ++gx) {
                // The leftmost glyph column is the highest of the kGlyphWidth bits, so column gx
                // is found by shifting right by kGlyphWidth - 1 - gx.
                if ((glyph[static_cast<std::size_t>(gy)] >> (BitmapFont::kGlyphWidth - 1 - gx) & 1) != 0) {
                    const float px = x + static_cast<float>(gx) * unit;
                    const float py = top + static_cast<float>(gy) * unit;
                    FillBox(image, {px, py, px + unit, py + unit}, c);
                }
            }
        }
        x += BitmapFont::Advance(fontSize);
    }
}

// The order of the two passes decides what covers what, as both blend over the pixels already
// there.
Image Photograph(Engine& engine, Rgba background) {
    Image image(engine.screen().width, engine.screen().height, background);
    DrawWidgets(engine, image);
    DrawCanvases(engine, image);
    return image;
}

}  // namespace Platform::Ui
