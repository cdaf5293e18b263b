/*
 * Advances a factor each frame and passes its eased value to OnUpdate, where each kind of tween
 * blends from and to and writes the result to its object. The first Update after a reset only
 * fixes the start time and samples; later ones wait out the delay, then move the factor by the
 * signed rate and apply the style.
 */
#include "platform/ui/tweens.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/math/mathf.h"

namespace Platform::Ui {

// Only the sign of the stored field counts; the size comes from the current duration, so 0.5 s
// gives 2 per second.
float Tweener::amountPerDelta() const {
    const float magnitude = duration > 0.0f ? 1.0f / duration : 1000.0f;
    return amountPerDelta_ < 0.0f ? -magnitude : magnitude;
}

// The immediate Update shows the tween in this frame: one already under way advances by a frame's
// step, a fresh one is only sampled.
void Tweener::Play(bool forward) {
    amountPerDelta_ = forward ? 1.0f : -1.0f;
    SetEnabled(true);
    Update();
}

void Tweener::ResetToBeginning() {
    started_ = false;
    factor_ = amountPerDelta() < 0.0f ? 1.0f : 0.0f;
    Sample(factor_, false);
}

// The easing method, delay and onFinished stay as they were, and onFinished isn't called when a
// duration of 0 or less ends the tween here.
void Tweener::BeginOver(float d) {
    started_ = false;
    duration = d;
    factor_ = 0.0f;
    amountPerDelta_ = 1.0f;
    style = Style::Once;
    SetEnabled(true);
    if (d <= 0.0f) {
        Sample(1.0f, true);
        SetEnabled(false);
    }
}

void Tweener::Update() {
    const Clock& clock = engine().time();
    const float dt = ignoreTimeScale ? clock.unscaledDeltaTime() : clock.deltaTime();
    const double now = ignoreTimeScale ? clock.unscaledTimeAsDouble() : clock.timeAsDouble();
    if (!started_) {
        started_ = true;
        startTime_ = now + delay;
        // The frame that starts the tween moves it no further.
        Sample(factor_, false);
        return;
    }
    if (now < startTime_) {
        return;
    }
    factor_ += amountPerDelta() * dt;
    if (style == Style::Loop) {
        // The overshoot is kept: 1.25 continues at 0.25.
        if (factor_ > 1.0f) {
            factor_ -= std::floor(factor_);
        }
    } else if (style == Style::PingPong) {
        // The factor is mirrored at the end and the direction turned: 1.2 becomes 0.8, and -0.2
        // becomes 0.2.
        if (factor_ > 1.0f) {
            factor_ = 1.0f - (factor_ - std::floor(factor_));
            amountPerDelta_ = -amountPerDelta_;
        } else if (factor_ < 0.0f) {
            factor_ = -factor_;
            factor_ -= std::floor(factor_);
            amountPerDelta_ = -amountPerDelta_;
        }
    }
    if (style == Style::Once && (duration == 0.0f || factor_ > 1.0f || factor_ < 0.0f)) {
        factor_ = Mathf::Clamp01(factor_);
        Sample(factor_, true);
        // Disabled before the callback, so that a callback can start the tween again. Calling a
        // copy lets it also replace onFinished while running.
        SetEnabled(false);
        if (onFinished) {
            auto call = onFinished;
            call();
        }
    } else {
        Sample(factor_, false);
    }
}

void Tweener::Sample(float factor, bool isFinished) {
    // Clamping here keeps every eased value within 0 to 1. For 0.25, EaseIn gives 0.0625, EaseOut
    // 0.4375 and EaseInOut about 0.156.
    float v = Mathf::Clamp01(factor);
    switch (method) {
        case Method::Linear:
            break;
        case Method::EaseIn:
            v = v * v;
            break;
        case Method::EaseOut:
            v = 1.0f - (1.0f - v) * (1.0f - v);
            break;
        case Method::EaseInOut:
            v = v * v * (3.0f - 2.0f * v);
            break;
    }
    OnUpdate(v, isFinished);
}

Vector3 TweenPosition::value() const {
    return worldSpace ? transform().position() : transform().localPosition();
}

void TweenPosition::SetValue(Vector3 v) {
    if (worldSpace) {
        transform().SetPosition(v);
    } else {
        transform().SetLocalPosition(v);
    }
}

void TweenPosition::OnUpdate(float f, bool /*isFinished*/) {
    SetValue(Vector3::LerpUnclamped(from, to, f));
}

void TweenScale::OnUpdate(float f, bool /*isFinished*/) {
    transform().SetLocalScale(Vector3::LerpUnclamped(from, to, f));
}

// The widget goes first, as in SetValue, so reading and writing use the same component; with
// neither, the value is 0.
float TweenAlpha::value() const {
    if (const Widget* w = GetComponent<Widget>()) {
        return w->alpha();
    }
    if (const Panel* p = GetComponent<Panel>()) {
        return p->alpha;
    }
    return 0.0f;
}

void TweenAlpha::SetValue(float v) {
    if (Widget* w = GetComponent<Widget>()) {
        w->SetAlpha(v);
    } else if (Panel* p = GetComponent<Panel>()) {
        p->alpha = v;
    }
}

void TweenAlpha::OnUpdate(float f, bool /*isFinished*/) {
    SetValue(Mathf::LerpUnclamped(from, to, f));
}

void TweenColor::SetStartToCurrentValue() {
    if (const Widget* w = GetComponent<Widget>()) {
        from = w->color;
    }
}

void TweenColor::SetEndToCurrentValue() {
    if (const Widget* w = GetComponent<Widget>()) {
        to = w->color;
    }
}

void TweenColor::OnUpdate(float f, bool /*isFinished*/) {
    if (Widget* w = GetComponent<Widget>()) {
        w->color = {Mathf::LerpUnclamped(from.r, to.r, f), Mathf::LerpUnclamped(from.g, to.g, f),
                    Mathf::LerpUnclamped(from.b, to.b, f), Mathf::LerpUnclamped(from.a, to.a, f)};
        // The colour is a plain field, so the widget has to be told that it changed.
        w->MarkAsChanged();
    }
}

void TweenRotation::OnUpdate(float f, bool /*isFinished*/) {
    transform().SetLocalEulerAngles(Vector3::LerpUnclamped(from, to, f));
}

}  // namespace Platform::Ui
