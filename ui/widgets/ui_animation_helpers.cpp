/*
 * Holds small components that animate objects or switch them on and off, most of the latter
 * through UIUtils::SetActive. The flicker is a cycle: Update schedules RunAnimation, which starts
 * a routine that distorts the widget and then restores it, and the flag _animationEnded lets the
 * next round begin. The clip player and the alpha tween apply their progress to an animation state
 * and to a material copy. The rest react to a start, a click, a press or a key.
 */
#include "ui/widgets/ui_animation_helpers.h"

#include <cmath>

#include "platform/animation/legacy_animation.h"
#include "platform/core/engine.h"
#include "platform/core/log_sink.h"
#include "platform/math/mathf.h"
#include "platform/render/renderer.h"
#include "presentation/units/unit.h"
#include "ui/widgets/ui_utils.h"

namespace BrasskeepClient {

using Platform::Vector3;

RandomAnimation::RandomAnimation() {
    // Update passes this name to Invoke, so the two strings must stay equal.
    AnswerMessage("RunAnimation", &RandomAnimation::RunAnimation);
}

Platform::Ui::Widget* RandomAnimation::target() const {
    Platform::GameObject* o = widget.Get();
    return o != nullptr ? o->GetComponent<Platform::Ui::Widget>() : nullptr;
}

bool RandomAnimation::CanWork() const {
    return target() != nullptr && _animatedTransform.Get() != nullptr;
}

// Eases out with a fifth power: fast at first, slow near the end. Halfway, t is -0.5 and the
// factor is 1 - 0.03125 = 0.96875, so an alpha going from 1 to 0.15 is already near 0.18. The
// duration must not be zero.
float RandomAnimation::AnimateFunction(float time, float start, float end, float duration) {
    const float t = time / duration - 1.0f;
    return start + (end - start) * (t * t * t * t * t + 1.0f);
}

// Records the resting position and scale that every restoring pass returns to, so the widget has
// to be in its normal pose here.
void RandomAnimation::Awake() {
    if (Platform::Ui::Widget* w = target()) {
        _animatedTransform = &w->gameObject();
        _initialPosition = w->transform().localPosition();
        _initialScale = w->transform().localScale();
    } else {
        SetEnabled(false);
    }
    _animationEnded = true;
}

void RandomAnimation::Update() {
    if (!CanWork()) {
        SetEnabled(false);
        return;
    }
    if (!gameObject().activeInHierarchy() || !_animationEnded) {
        return;
    }
    // Cleared before the delay starts, or each frame of the delay would schedule another run.
    _animationEnded = false;
    if (rndDelayBetweenAnimations) {
        // With the default values the delay lies between 0.1 and 0.4 seconds.
        Invoke("RunAnimation", minimalDelay + engine().random().value() * delayRndMul);
    } else {
        RunAnimation();
    }
}

void RandomAnimation::RunAnimation() {
    // A delayed call can arrive after the object has been hidden.
    if (!gameObject().activeInHierarchy()) {
        return;
    }
    // Two passes at once would write to the same alpha, position and scale.
    StopAllRoutines();
    StartRoutine(Flicker(animDuration, false));
}

void RandomAnimation::OnDisable() {
    if (CanWork()) {
        StopAllRoutines();
        // A stopped routine can no longer set the flag itself, and without it Update would not
        // start a new round after the object is enabled again.
        _animationEnded = true;
    }
}

// Runs twice per round: the first pass moves away from the current pose, then awaits a second pass
// with restore set. The second returns early, so the flag is raised by the first pass alone, once
// both are done.
Platform::Routine RandomAnimation::Flicker(float duration, bool restore) {
    _animationEnded = false;
    const float d = duration <= 0.0f ? 0.01f : duration;
    // One random number serves both axes, so the shift runs along a fixed line. A value of 0.9
    // gives q = 0.4, and a positionRndMul of (10, 5) then shifts by (4, 2).
    const float q = engine().random().value() - 0.5f;
    const Vector3 jitter{q, q, 0.0f};
    Platform::Ui::Widget* w = target();
    Platform::Transform& t = _animatedTransform->transform();
    const float startAlpha = w->alpha();
    const Vector3 startPosition = t.localPosition();
    const Vector3 startScale = t.localScale();
    // Alpha returns to the configured normalAlpha, not to a value read in Awake as position and
    // scale do.
    const float endAlpha = restore ? normalAlpha : animAlpha;
    const Vector3 endPosition =
        restore ? _initialPosition : startPosition + Vector3::Scale(jitter, positionRndMul);
    const Vector3 endScale = restore ? _initialScale : startScale + Vector3::Scale(jitter, scaleRndMul);
    for (float time = 0.0f; time < d;) {
        // Looked up on each pass because the widget may be gone after a frame's wait.
        if (Platform::Ui::Widget* now = target()) {
            now->SetAlpha(AnimateFunction(time, startAlpha, endAlpha, d));
        }
        t.SetLocalPosition({AnimateFunction(time, startPosition.x, endPosition.x, d),
                            AnimateFunction(time, startPosition.y, endPosition.y, d), startPosition.z});
        t.SetLocalScale({AnimateFunction(time, startScale.x, endScale.x, d),
                         AnimateFunction(time, startScale.y, endScale.y, d), startScale.z});
        time += engine().time().unscaledDeltaTime();
        co_await Platform::NextFrame{};
    }
    if (restore) {
        co_return;
    }
    co_await StartRoutine(Flicker(restoreDuration, true));
    _animationEnded = true;
}

// Prepares the state and leaves the advancing to Update. An index without a state changes nothing,
// so a clip already playing goes on.
void AnimationPlayer::PlayAnimation(int index) {
    auto* anim = GetComponent<Platform::Animation>();
    Platform::AnimationState* state = anim != nullptr ? anim->GetState(index) : nullptr;
    if (state == nullptr) {
        return;
    }
    _accumTime = 0.0f;
    _state = index;
    state->weight = 1.0f;
    state->blendMode = Platform::AnimationBlendMode::Blend;
    state->wrapMode = Platform::WrapMode::Once;
    state->SetNormalizedTime(0.0f);
    state->enabled = true;
    isPlaying = true;
}

void AnimationPlayer::Update() {
    if (!isPlaying) {
        return;
    }
    auto* anim = GetComponent<Platform::Animation>();
    // The index is kept rather than the pointer, so a state that has disappeared ends playback
    // here.
    Platform::AnimationState* state = anim != nullptr ? anim->GetState(_state) : nullptr;
    if (state == nullptr) {
        isPlaying = false;
        return;
    }
    _accumTime += engine().time().unscaledDeltaTime();
    // Half a second into a clip of 2 seconds gives 0.25. A clip of no length goes straight to its
    // end, which avoids a division by zero, and is finished by the test below.
    state->SetNormalizedTime(state->length > 0.0f ? _accumTime / state->length : 1.0f);
    if (_accumTime >= state->length) {
        state->enabled = false;
        isPlaying = false;
    }
}

AnimAdditiveTweenAlpha& AnimAdditiveTweenAlpha::Begin(Platform::GameObject& object, float duration,
                                                      float alpha) {
    auto& tween = Tweener::Begin<AnimAdditiveTweenAlpha>(object, duration);
    tween.from = tween.value();
    tween.to = alpha;
    // A duration of zero or less applies the final alpha at once and leaves nothing to run.
    if (duration <= 0.0f) {
        tween.Sample(1.0f, true);
        tween.SetEnabled(false);
    }
    return tween;
}

// Even reading the alpha makes the copy on first use. The copy is then kept, so a material
// assigned to the renderer later is not picked up and writes still go to the kept one.
Platform::Material* AnimAdditiveTweenAlpha::GetMaterial() {
    if (_material != nullptr) {
        return _material.get();
    }
    auto* renderer = GetComponent<Platform::Renderer>();
    if (renderer != nullptr && !renderer->sharedMaterials.empty() &&
        renderer->sharedMaterials.front() != nullptr) {
        // The object's own copy, so the shared asset keeps its colour.
        renderer->sharedMaterials.front() =
            std::make_shared<Platform::Material>(*renderer->sharedMaterials.front());
        _material = renderer->sharedMaterials.front();
        return _material.get();
    }
    Platform::LogOutput::Write(
        Platform::LogLevel::Error,
        "AnimAdditiveTweenAlpha: renderer not fount or shader doesn't have Main Color");
    return nullptr;
}

float AnimAdditiveTweenAlpha::value() {
    const Platform::Material* m = GetMaterial();
    return m != nullptr ? m->color.a : 0.0f;
}

void AnimAdditiveTweenAlpha::SetValue(float v) {
    if (Platform::Material* m = GetMaterial()) {
        m->color.a = v;
    }
}

void AnimAdditiveTweenAlpha::OnUpdate(float factor, bool /*isFinished*/) {
    SetValue(Platform::Mathf::Lerp(from, to, factor));
}

void UIShowHide::SetShow(bool isShow) {
    // Stored before the message goes out, so a receiver that reads isActivated sees the new state.
    isActivated = isShow;
    gameObject().SendMessage("OnActivate", isShow, Platform::SendMessageOptions::DontRequireReceiver);
}

void HideOnStart::Start() {
    UIUtils::SetActive(&gameObject(), false, false);
}

// Adds the offset once, in local space: an object at (10, 0, 0) with translate (0, 5, 0) ends at
// (10, 5, 0). An unset target means the component's own object.
void UITranslateObject::Start() {
    if (target.Get() == nullptr) {
        target = &gameObject();
    }
    Platform::Transform& t = target->transform();
    t.SetLocalPosition(t.localPosition() + translate);
}

// Applies a fixed state instead of toggling, so repeated clicks give the same result.
void UIButtonActivateExtended::OnClick() {
    if (target.Get() != nullptr) {
        UIUtils::SetActive(target.Get(), state, false);
    }
}

// With state true the target shows while the button is held; with state false it hides while held
// and returns on release.
void UIButtonPressSwitch::OnPress(bool pressed) {
    UIUtils::SetActive(target.Get(), pressed == state, false);
}

void HideUI::Awake() {
    Platform::Ui::UiRoot* root = Platform::Ui::UiRoot::Find(engine());
    if (root == nullptr) {
        SetEnabled(false);
        return;
    }
    _uiRoot = &root->gameObject();
    _uiCamera = Platform::Ui::UiCamera::Find(engine());
    _isActive = root->gameObject().activeSelf();
}

void HideUI::Update() {
    if (!engine().input().GetKeyUp("u")) {
        return;
    }
    if (Platform::Ui::UiCamera* camera = _uiCamera.Get()) {
        // The camera and the units both use the old value, so the flip comes last. From true, the
        // camera goes off and the unit panels on; the next press reverses both. Units created
        // between presses are reached by the next one.
        camera->SetEnabled(!_isActive);
    }
    for (Unit* unit : engine().FindObjectsOfType<Unit>()) {
        unit->ShowHUD(_isActive);
    }
    _isActive = !_isActive;
}

}  // namespace BrasskeepClient
