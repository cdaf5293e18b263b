/*
 * Turns horizontal drags into rotation about the y axis for two kinds of widget. The step rotator
 * applies each drag directly, sums the angles, and past a limit or on release hands over to a
 * smooth turn that Update advances; drags are ignored meanwhile. The sliding one applies drags the
 * same way but feeds them to a momentum that Update plays out after release. Both return the
 * object to no rotation when enabled or disabled.
 */
#include "ui/widgets/drag_rotation.h"

#include <cmath>

#include "foundation/client/direction_utils.h"
#include "platform/core/engine.h"

namespace BrasskeepClient {

using Platform::Quaternion;
using Platform::Vector3;

float DragAngle(float dx, int screenWidth) {
    // On a screen 1000 pixels wide, a drag of 100 gives -36 degrees. A width of zero gives no turn
    // instead of a division by zero.
    return screenWidth > 0 ? dx * -360.0f / static_cast<float>(screenWidth) : 0.0f;
}

Platform::Transform* FixedStepRotator::target() {
    Platform::GameObject* o = objectToRotate.Get();
    return o != nullptr ? &o->transform() : nullptr;
}

void FixedStepRotator::ResetRotation() {
    // Falling back to the component's own object ensures that target() is not null below.
    if (objectToRotate.Get() == nullptr) {
        objectToRotate = &gameObject();
    }
    if (ResetsWorldRotation()) {
        target()->SetRotation(Quaternion::identity());
    } else {
        target()->SetLocalRotation(Quaternion::identity());
    }
}

void FixedStepRotator::RotateToStart() {
    Platform::Transform* t = target();
    if (!enabled() || t == nullptr) {
        return;
    }
    _rotator.Prepare(t, t->localPosition(), Quaternion::identity(), rotationTime, true);
    _isUpdating = true;
    // The rest of the current drag is ignored, so it cannot work against the smooth turn.
    _ignoreDrag = true;
}

void FixedStepRotator::Update() {
    if (_isUpdating) {
        _isUpdating = _rotator.Update();
    }
}

void FixedStepRotator::OnPress(bool pressed) {
    if (!enabled() || _rotator.IsMove()) {
        return;
    }
    if (pressed) {
        _angleAmount = 0.0f;
    } else if (!_ignoreDrag && SnapsOnRelease()) {
        // Only the sign of the argument counts: a positive value makes a release snap to the next
        // higher step.
        RotateToNearest(0.9f);
    }
    _ignoreDrag = false;
}

void FixedStepRotator::OnDrag(Platform::Vector2 delta) {
    if (!enabled() || DragsBlocked() || delta.x == 0.0f || _ignoreDrag || _rotator.IsMove()) {
        return;
    }
    const float a = DragAngle(delta.x, engine().screen().width);
    ApplyRotation({0.0f, a, 0.0f});
    _angleAmount += a;
    if (std::fabs(_angleAmount) > maxDragAngle) {
        // The direction follows the latest movement, not the sum, so a finger that reverses just
        // before the limit decides the side.
        RotateToNearest(a);
    }
}

void FixedStepRotator::OnDragOver(Platform::GameObject* /*dragged*/) {
    Platform::Ui::TouchRecord* touch = Platform::Ui::UiCamera::currentTouch();
    if (touch == nullptr || touch->dragged.Get() == &gameObject()) {
        return;
    }
    // A touch that began on another object is taken over by naming this one in every role, and
    // clearing the flag lets its drags turn this object.
    touch->current = &gameObject();
    touch->dragged = &gameObject();
    touch->pressed = &gameObject();
    touch->last = &gameObject();
    _ignoreDrag = false;
}

void FixedStepRotator::ApplyRotation(Vector3 angles) {
    if (Platform::Transform* t = target()) {
        t->SetLocalRotation(Quaternion::Euler(t->localEulerAngles() + angles));
    }
}

void FixedStepRotator::RotateToNearest(float lastDragValue) {
    Platform::Transform* t = target();
    if (t == nullptr) {
        return;
    }
    const float y = t->localEulerAngles().y;
    const float steps = y / angleStep;
    const float f = steps - std::floor(steps);
    const float d = lastDragValue < 0.0f ? 0.0f : 1.0f;
    // `f` is the part of a step already covered. With steps of 180 and y = 350 it is about 0.944,
    // so a negative drag goes down to 180 and a positive one up to 360. On an exact step `f` is 0,
    // so a plain click turns one whole step.
    const float to = Utils::ClampAngle(y + (d - f) * angleStep);
    _rotator.Prepare(t, t->localPosition(), Quaternion::Euler(0.0f, to, 0.0f), rotationTime, true);
    _angleAmount = 0.0f;
    _isUpdating = true;
    _ignoreDrag = true;
}

Platform::Transform* UISlideObjectRotate::target() {
    Platform::GameObject* o = objectToRotate.Get();
    return o != nullptr ? &o->transform() : nullptr;
}

void UISlideObjectRotate::ResetRotation() {
    if (objectToRotate.Get() == nullptr) {
        objectToRotate = &gameObject();
    }
    target()->SetRotation(Quaternion::identity());
}

void UISlideObjectRotate::ApplyRotation(Vector3 angles) {
    if (Platform::Transform* t = target()) {
        t->SetLocalRotation(Quaternion::Euler(t->localEulerAngles() + angles));
    }
}

void UISlideObjectRotate::OnPress(bool pressed) {
    if (!addMomentum) {
        return;
    }
    // A press halts any leftover spin and clears the momentum; drags then build it up again, and
    // the release lets Update play it.
    _isUpdating = !pressed;
    if (pressed) {
        _momentum.Reset();
    }
}

void UISlideObjectRotate::OnDrag(Platform::Vector2 delta) {
    if (delta.x == 0.0f) {
        return;
    }
    const Vector3 angles{0.0f, DragAngle(delta.x, engine().screen().width), 0.0f};
    ApplyRotation(angles);
    if (addMomentum) {
        _momentum.AddMove(angles);
    }
}

void UISlideObjectRotate::Update() {
    if (!_isUpdating) {
        return;
    }
    _momentum.Update(engine().time().deltaTime());
    if (_momentum.IsMomentumLeft()) {
        ApplyRotation(_momentum.val);
    } else {
        _isUpdating = false;
    }
}

}  // namespace BrasskeepClient
