/*
 * Lays out a grid's children around its centre and fits a panel's clip region to the camera's
 * view. The grid stays disabled at rest: SetRepositionNow raises a flag and enables it, and the
 * next Update does the layout and disables it again. Reposition collects the children, picks a
 * start corner, places them row by row, then scales and constrains the grid. The clip stretcher
 * finds its camera and root once in Init and stretches again through a resize listener.
 */
#include "ui/widgets/grid_centered.h"

#include <algorithm>
#include <cmath>

#include "platform/animation/legacy_animation.h"
#include "platform/core/engine.h"
#include "platform/ui/layout.h"
#include "platform/ui/ui_camera.h"

namespace BrasskeepClient {

using Platform::Transform;
using Platform::Vector3;

void UIGridCentered::SetRepositionNow(bool value) {
    // Passing false does not cancel a layout already asked for.
    if (value) {
        mReposition = true;
        SetEnabled(true);
    }
}

void UIGridCentered::Init() {
    mInitDone = true;
    mPanel = Platform::Ui::Panel::Find(gameObject());
}

void UIGridCentered::Start() {
    if (!mInitDone) {
        Init();
    }
    // The first layout places children directly instead of springing them in from wherever they
    // were; the caller's setting is restored afterwards.
    const bool smooth = animateSmoothly;
    animateSmoothly = false;
    Reposition();
    animateSmoothly = smooth;
    SetEnabled(false);
}

void UIGridCentered::Update() {
    if (mReposition) {
        Reposition();
    }
    SetEnabled(false);
}

void UIGridCentered::RepositionForce() {
    mForceReposition = true;
    Reposition();
}

void UIGridCentered::Sort(std::vector<Transform*>& list) {
    // Names compare as plain text, so "item10" comes before "item2", and children with equal names
    // have no fixed order.
    std::sort(list.begin(), list.end(),
              [](const Transform* a, const Transform* b) { return a->name() < b->name(); });
}

float UIGridCentered::Rows(int n) const {
    // Seven children at 3 per line need 3 rows. A maxPerLine of zero or less means a single
    // endless row.
    return maxPerLine > 0 ? std::ceil(static_cast<float>(n) / static_cast<float>(maxPerLine)) : 1.0f;
}

float UIGridCentered::CalcStartPositionX(int n) const {
    const int k = maxPerLine > 0 && n > maxPerLine ? maxPerLine : n;
    // This is the centre of the first cell: three cells of width 100 start at -100, so the row
    // sits at -100, 0 and 100.
    float x = cellWidth * 0.5f - cellWidth * static_cast<float>(k) * 0.5f;
    if (arrangement == Arrangement::CenteredIfFits) {
        const Platform::Ui::Panel* p = mPanel.Get();
        const Platform::Ui::Vector4 clip = p != nullptr ? p->finalClipRegion() : Platform::Ui::Vector4{};
        const float w = clip.z != 0.0f ? clip.z : static_cast<float>(engine().screen().width);
        if (w < cellWidth * static_cast<float>(k)) {
            // A row wider than the view starts at its left edge instead of being centred. With a
            // clip centred on 0, width 250 and three cells of 100, the first centre is -75 and its
            // left side touches -125.
            x = clip.x - w * 0.5f + cellWidth * 0.5f;
        }
    }
    return x;
}

float UIGridCentered::CalcStartPositionY(int n) const {
    const float m = Rows(n);
    // The value counts downwards, as Reposition negates it. Two rows of height 100 give -50, which
    // puts them at y = 50 and y = -50.
    float y = cellHeight * 0.5f - cellHeight * m * 0.5f;
    if (arrangement == Arrangement::CenteredIfFits) {
        const Platform::Ui::Panel* p = mPanel.Get();
        const Platform::Ui::Vector4 clip = p != nullptr ? p->finalClipRegion() : Platform::Ui::Vector4{};
        const float h = clip.w != 0.0f ? clip.w : static_cast<float>(engine().screen().height);
        if (h < cellHeight * m) {
            y = clip.y - h * 0.5f + cellHeight * 0.5f;
        }
    }
    return y;
}

void UIGridCentered::Reposition() {
    // An active grid that is not initialised yet leaves the layout to Start. An inactive one
    // cannot count on Start running soon, so it initialises itself below, as a forced call does.
    if (!mInitDone && gameObject().activeInHierarchy() && !mForceReposition) {
        mReposition = true;
        return;
    }
    if (!mInitDone) {
        Init();
    }
    mReposition = false;
    std::vector<Transform*> list;
    for (int i = 0; i < transform().childCount(); ++i) {
        Transform& t = transform().GetChild(i);
        // Only the child's own active flag counts, so a grid under an inactive parent still lays
        // out its children.
        if (!hideInactive || t.gameObject().activeSelf()) {
            list.push_back(&t);
        }
    }
    if (sorted) {
        Sort(list);
    }
    const int n = static_cast<int>(list.size());
    float sx = 0.0f;
    float sy = 0.0f;
    if (direction != Direction::Vertical) {
        sx = CalcStartPositionX(n);
    }
    if (direction != Direction::Horizontal) {
        sy = CalcStartPositionY(n);
    }
    // This arrangement overrides both start values, whatever the direction, and does not look at
    // the panel's clip region.
    if (arrangement == Arrangement::CenteredFromCeneter) {
        sx = CalcStartPositionX(n);
        sy = cellHeight * 0.5f - cellHeight * Rows(n) * 0.5f;
    }
    int c = 0;
    int r = 0;
    for (Transform* t : list) {
        const Vector3 p{sx + cellWidth * static_cast<float>(c), -sy - cellHeight * static_cast<float>(r),
                        t->localPosition().z};
        if (animateSmoothly) {
            Platform::Ui::SpringPosition::Begin(t->gameObject(), p, 15.0f).updateScrollView = true;
        } else {
            t->SetLocalPosition(p);
        }
        // The second test keeps an unlimited row from wrapping after every child, since the first
        // is true at once when maxPerLine is 0.
        if (++c >= maxPerLine && maxPerLine > 0) {
            c = 0;
            ++r;
        }
    }
    if (arrangement == Arrangement::CenteredFromCeneter && useAutoScale && maxElementsCount != -1 &&
        maxScale > 1.0f) {
        // An empty grid has no share of the extra scale to hand out.
        float s = n == 0 ? 1.0f : minScale;
        // The extra scale is shared by the number of children: minScale 1, maxScale 1.6 and 3 of
        // at most 5 children give 1.2. A grid at or above maxElementsCount stays at minScale.
        if (n > 0 && maxElementsCount - n > 0) {
            s += (maxScale - minScale) / static_cast<float>(n);
        }
        transform().SetLocalScale({s, s, s});
    }
    // Constraining comes after scaling because the scale changes the grid's bounds.
    if (keepWithinPanel) {
        if (Platform::Ui::Panel* p = mPanel.Get()) {
            p->ConstrainTargetToBounds(transform());
        }
    }
    if (onReposition) {
        // Calling a copy lets the callback replace or clear onReposition while it runs.
        auto call = onReposition;
        call();
    }
    mForceReposition = false;
}

void UIStretchClipping::Awake() {
    _anim = GetComponent<Platform::Animation>();
    _panel = GetComponent<Platform::Ui::Panel>();
    _rect = {};
    // The listener holds a checked reference instead of `this`, so a call after the component is
    // gone does nothing.
    Platform::ObjectRef<UIStretchClipping> self(this);
    resizeListener_ = Platform::Ui::UiRoot::AddResizeListener([self] {
        if (UIStretchClipping* s = self.Get()) {
            s->ScreenSizeChanged();
        }
    });
    if (runOnAwake) {
        Init();
    }
}

void UIStretchClipping::OnDestroy() {
    Platform::Ui::UiRoot::RemoveResizeListener(resizeListener_);
}

void UIStretchClipping::Init() {
    if (_started) {
        return;
    }
    if (uiCamera.Get() == nullptr) {
        if (Platform::Ui::UiCamera* camera = Platform::Ui::UiCamera::Find(engine())) {
            uiCamera = &camera->gameObject();
        }
    }
    _root = gameObject().GetComponentInParent<Platform::Ui::UiRoot>();
    Stretch();
    _started = true;
}

void UIStretchClipping::ScreenSizeChanged() {
    // Resizes before Init are ignored, as camera and root are not resolved until then.
    if (_started && runOnlyOnce) {
        Stretch();
    }
}

void UIStretchClipping::Stretch() {
    if (Platform::Animation* anim = _anim.Get()) {
        for (int i = 0; i < anim->GetClipCount(); ++i) {
            // A running animation blocks the stretch. This return and the one for a missing camera
            // also skip the disabling at the end.
            if (anim->GetState(i)->enabled) {
                return;
            }
        }
    }
    const Platform::GameObject* cameraObject = uiCamera.Get();
    const Platform::Ui::UiCamera* camera =
        cameraObject != nullptr ? cameraObject->GetComponent<Platform::Ui::UiCamera>() : nullptr;
    if (camera == nullptr) {
        return;
    }
    _rect = camera->pixelRect();
    float w = _rect.z;
    float h = _rect.w;
    const Platform::Ui::UiRoot* root = _root.Get();
    if (root != nullptr && root->GetPixelSizeAdjustment(engine().screen().height) != 1.0f && h > 1.0f) {
        // The width is scaled first because it needs the old height: a 1920 by 1080 view with an
        // active height of 720 becomes 1280 by 720.
        w = w * static_cast<float>(root->activeHeight()) / h;
        h = static_cast<float>(root->activeHeight());
    }
    if (Platform::Ui::Panel* panel = _panel.Get()) {
        const Platform::Ui::Vector4 clip = panel->baseClipRegion;
        // Vertical keeps the panel's width and Horizontal keeps its height; any other style sets
        // both.
        const float width = style != Style::Vertical ? w * relativeSize.x : clip.z;
        const float height = style != Style::Horizontal ? h * relativeSize.y : clip.w;
        panel->baseClipRegion = {clip.x, clip.y, width, height};
        panel->SetClipOffset({});
    }
    if (runOnlyOnce) {
        SetEnabled(false);
    }
}

}  // namespace BrasskeepClient
