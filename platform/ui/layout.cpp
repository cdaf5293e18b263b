/*
 * Turns anchors, grids, scroll views and springs into positions written to transforms. An anchor
 * computes a point in its container's units and converts it to world space every frame, or once
 * and again on a screen resize. A grid computes local cell positions and either sets them or hands
 * them to springs. A scroll view moves its transform and its panel's clip offset by opposite
 * amounts, so the two must change together. A moving spring can ask the scroll view above it to
 * correct its bounds after each step.
 */
#include "platform/ui/layout.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/ui/ui_camera.h"

namespace Platform::Ui {

namespace {

// The static is built on first use and starts as an empty function, which tests false, so
// PixelOffsetX uses the default until a source is set.
Anchor::PixelOffsetSource& OffsetSource() {
    static Anchor::PixelOffsetSource source;
    return source;
}

// The point of a side on a rectangle (x0, y0, x1, y1).
Vector2 SidePoint(Anchor::Side side, Vector4 r) {
    // Here y grows upward: r.y is the bottom edge and r.w the top one.
    const float cx = (r.x + r.z) * 0.5f;
    const float cy = (r.y + r.w) * 0.5f;
    switch (side) {
        case Anchor::Side::BottomLeft:
            return {r.x, r.y};
        case Anchor::Side::Left:
            return {r.x, cy};
        case Anchor::Side::TopLeft:
            return {r.x, r.w};
        case Anchor::Side::Top:
            return {cx, r.w};
        case Anchor::Side::TopRight:
            return {r.z, r.w};
        case Anchor::Side::Right:
            return {r.z, cy};
        case Anchor::Side::BottomRight:
            return {r.z, r.y};
        case Anchor::Side::Bottom:
            return {cx, r.y};
        case Anchor::Side::Center:
            return {cx, cy};
    }
    // Reached only by a value outside the enumeration, which is treated as the centre.
    return {cx, cy};
}

}  // namespace

void Anchor::SetPixelOffsetSource(PixelOffsetSource source) {
    OffsetSource() = std::move(source);
}

// The height is tested first, so a zero height never divides. A 2340 x 1080 screen has a ratio of
// about 2.167 and shifts its sides; 1920 x 1080 gives about 1.78 and returns 0. Top, Bottom and
// Center never shift.
float Anchor::DefaultPixelOffsetX(Side side, int screenWidth, int screenHeight) {
    if (screenHeight <= 0 || static_cast<float>(screenWidth) / static_cast<float>(screenHeight) <= 2.16f) {
        return 0.0f;
    }
    switch (side) {
        case Side::BottomLeft:
        case Side::Left:
        case Side::TopLeft:
            return 100.0f;
        case Side::TopRight:
        case Side::Right:
        case Side::BottomRight:
            return -100.0f;
        default:
            return 0.0f;
    }
}

float Anchor::PixelOffsetX() const {
    if (OffsetSource()) {
        return OffsetSource()(side);
    }
    return DefaultPixelOffsetX(side, engine().screen().width, engine().screen().height);
}

// Only an anchor that runs once needs the listener, since the others place themselves again in
// each Update. The lambda holds an ObjectRef instead of a bare pointer, so a call after the anchor
// is gone finds null and does nothing.
void Anchor::Awake() {
    ObjectRef<Anchor> self(this);
    resizeListener_ = UiRoot::AddResizeListener([self] {
        if (Anchor* a = self.Get(); a != nullptr && a->runOnlyOnce && a->isActiveAndEnabled()) {
            a->Place();
        }
    });
}

void Anchor::OnDestroy() {
    UiRoot::RemoveResizeListener(resizeListener_);
}

// Place sets placed_, so a direct call to it before the first Update already counts as the single
// run.
void Anchor::Update() {
    if (runOnlyOnce && placed_) {
        return;
    }
    Place();
}

void Anchor::Place() {
    placed_ = true;
    // The container's rectangle and the transform its units belong to; none: screen pixels.
    Vector4 rect;
    const Transform* space = nullptr;
    GameObject* c = container.Get();
    // A widget on the container wins over a panel. A container with neither, or whose panel
    // doesn't clip, is treated like no container and gives the screen's rectangle.
    const Widget* widget = c != nullptr ? c->GetComponent<Widget>() : nullptr;
    const Panel* panel = c != nullptr ? c->GetComponent<Panel>() : nullptr;
    if (widget != nullptr) {
        const auto corners = widget->localCorners();
        rect = {corners[0].x, corners[0].y, corners[2].x, corners[2].y};
        space = &c->transform();
    } else if (panel != nullptr && panel->hasClipping()) {
        // The clip region is a centre and a size, so (10, 0, 200, 100) becomes the edges -90, -50,
        // 110 and 50.
        const Vector4 clip = panel->finalClipRegion();
        rect = {clip.x - clip.z * 0.5f, clip.y - clip.w * 0.5f, clip.x + clip.z * 0.5f,
                clip.y + clip.w * 0.5f};
        space = &c->transform();
    } else {
        const ScreenState& screen = engine().screen();
        rect = {0, 0, static_cast<float>(screen.width), static_cast<float>(screen.height)};
    }
    Vector2 v = SidePoint(side, rect);
    // With a container 400 wide, a relative offset of 0.25 and a pixel offset of 10 move the point
    // by 110. Both are in the container's units, so its scale applies to them later.
    v.x += relativeOffset.x * (rect.z - rect.x) + pixelOffset.x;
    v.y += relativeOffset.y * (rect.w - rect.y) + pixelOffset.y;
    if (!ignoreiPhoneXOffset) {
        v.x += PixelOffsetX();
    }
    // Rounding comes before the conversion to world space, so the point is whole in the
    // container's units, not necessarily in world units.
    v = {std::nearbyint(v.x), std::nearbyint(v.y)};
    Vector3 world =
        space != nullptr ? space->TransformPoint({v.x, v.y, 0.0f}) : UiCamera::ScreenToWorld(engine(), v);
    // The anchor decides x and y only; the object keeps its own world depth.
    world.z = transform().position().z;
    transform().SetPosition(world);
}

void Grid::Reposition() {
    std::vector<Transform*> children;
    for (int i = 0; i < transform().childCount(); ++i) {
        Transform& t = transform().GetChild(i);
        if (!hideInactive || t.gameObject().activeSelf()) {
            children.push_back(&t);
        }
    }
    if (sorted) {
        // The sort works on the collected pointers and leaves the hierarchy's order alone. Being
        // stable, it keeps children of equal name in sibling order.
        std::stable_sort(children.begin(), children.end(),
                         [](const Transform* a, const Transform* b) { return a->name() < b->name(); });
    }
    int x = 0;
    int y = 0;
    for (Transform* t : children) {
        // x counts cells along a line and y counts lines; rows go down, hence the minus. With
        // maxPerLine 3 and cells of 200, the sixth child has x = 2 and y = 1: (400, -200) when
        // Horizontal, (200, -400) when Vertical.
        const Vector3 p = arrangement == Arrangement::Horizontal
                              ? Vector3{cellWidth * static_cast<float>(x),
                                        -cellHeight * static_cast<float>(y), t->localPosition().z}
                              : Vector3{cellWidth * static_cast<float>(y),
                                        -cellHeight * static_cast<float>(x), t->localPosition().z};
        if (animateSmoothly) {
            SpringPosition::Begin(t->gameObject(), p, 15.0f);
        } else {
            t->SetLocalPosition(p);
        }
        // x is incremented even when maxPerLine is 0 or less, and then it never wraps, so all
        // children share one line.
        if (++x >= maxPerLine && maxPerLine > 0) {
            x = 0;
            ++y;
        }
    }
    if (keepWithinPanel) {
        if (Panel* p = Panel::Find(gameObject())) {
            p->ConstrainTargetToBounds(transform());
        }
    }
}

// Moving the content by 30 to the right lowers the clip offset by 30, which cancels the panel's
// own movement.
void ScrollView::MoveRelative(Vector3 delta) {
    transform().SetLocalPosition(transform().localPosition() + delta);
    if (Panel* p = panel()) {
        p->SetClipOffset(p->clipOffset() - Vector2{delta.x, delta.y});
    }
}

// Dividing by the world scale turns pixels into local units: 30 pixels at a scale of 1.5 are 20
// units. An axis with zero scale doesn't move, which avoids dividing by zero.
void ScrollView::Drag(Vector2 screenDelta) {
    const Vector3 s = transform().lossyScale();
    Vector3 d{s.x != 0.0f ? screenDelta.x / s.x : 0.0f, s.y != 0.0f ? screenDelta.y / s.y : 0.0f, 0.0f};
    if (!canMoveHorizontally()) {
        d.x = 0.0f;
    }
    if (!canMoveVertically()) {
        d.y = 0.0f;
    }
    MoveRelative(d);
}

// The correction is applied in a single step. Locked axes are cleared first, so content larger or
// smaller than the region on such an axis can't shift the view sideways to its movement.
void ScrollView::RestrictWithinBounds() {
    Panel* p = panel();
    if (p == nullptr || !p->hasClipping()) {
        return;
    }
    const auto [min, max] = bounds();
    Vector3 offset = p->CalculateConstrainOffset({min.x, min.y}, {max.x, max.y});
    if (!canMoveHorizontally()) {
        offset.x = 0.0f;
    }
    if (!canMoveVertically()) {
        offset.y = 0.0f;
    }
    if (offset.sqrMagnitude() > 0.0f) {
        MoveRelative(offset);
    }
}

// An existing spring is reused and aimed anew. Its old onFinished is dropped, so a caller sets its
// callback after Begin; worldSpace and updateScrollView keep their earlier values.
SpringPosition& SpringPosition::Begin(GameObject& object, Vector3 position, float strength) {
    SpringPosition* sp = object.GetComponent<SpringPosition>();
    if (sp == nullptr) {
        sp = &object.AddComponent<SpringPosition>();
    }
    sp->target = position;
    sp->strength = strength;
    sp->onFinished = nullptr;
    sp->SetEnabled(true);
    return *sp;
}

void SpringPosition::Update() {
    const float dt = engine().time().unscaledDeltaTime();
    const Vector3 from = worldSpace ? transform().position() : transform().localPosition();
    // The exponential makes the glide independent of frame rate: at strength 10, one step of 0.1 s
    // covers about 63% of the rest, and so do two steps of 0.05 s.
    const float k = 1.0f - std::exp(-strength * dt);
    Vector3 next = from + (target - from) * k;
    // The glide only approaches its target, so the last hundredth of a unit is closed by a jump
    // that also ends it.
    const bool done = (target - next).magnitude() < 0.01f;
    if (done) {
        next = target;
    }
    if (worldSpace) {
        transform().SetPosition(next);
    } else {
        transform().SetLocalPosition(next);
    }
    if (updateScrollView) {
        // The search starts at the parent, so a scroll view on this very object isn't the one
        // told.
        if (GameObject* parent = gameObject().parent()) {
            if (ScrollView* view = parent->GetComponentInParent<ScrollView>()) {
                view->RestrictWithinBounds();
            }
        }
    }
    if (done) {
        // Disabling comes before the callback, so a callback that calls Begin on this object
        // leaves the spring running. The copy is needed because Begin clears onFinished, which
        // would destroy the function while it runs.
        SetEnabled(false);
        if (onFinished) {
            auto call = onFinished;
            call();
        }
    }
}

}  // namespace Platform::Ui
