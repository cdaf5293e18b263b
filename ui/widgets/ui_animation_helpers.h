#pragma once
// Small components of the toolkit's screens for animation and for showing and hiding: a random
// flicker of a widget, a player of one clip of the older animation component on unscaled time, a
// tween of a material's alpha, the show/hide marker UIUtils::SetActive goes through, one-shot
// start-up helpers, two button helpers and the key that hides the interface.

#include <memory>

#include "platform/scene/routine.h"
#include "platform/ui/tweens.h"
#include "platform/ui/ui_camera.h"

namespace Platform {
struct Material;
}  // namespace Platform

namespace BrasskeepClient {

class RandomAnimation : public Platform::Component {
  public:
    Platform::ObjectRef<Platform::GameObject> widget;  // carries the widget that flickers
    float animDuration = 0.15f;
    float restoreDuration = 0.03f;
    bool rndDelayBetweenAnimations = true;
    float minimalDelay = 0.1f;
    float delayRndMul = 0.3f;
    float normalAlpha = 1.0f;
    float animAlpha = 0.15f;
    Platform::Vector3 positionRndMul;
    Platform::Vector3 scaleRndMul;

    RandomAnimation();
    RandomAnimation(const RandomAnimation&) = default;

    bool CanWork() const;
    void RunAnimation();
    static float AnimateFunction(float time, float start, float end, float duration);

    void Awake() override;
    void Update() override;
    void OnDisable() override;

  private:
    Platform::Routine Flicker(float duration, bool restore);
    Platform::Ui::Widget* target() const;

    Platform::ObjectRef<Platform::GameObject> _animatedTransform;
    Platform::Vector3 _initialPosition;
    Platform::Vector3 _initialScale;
    bool _animationEnded = true;
};

class AnimationPlayer : public Platform::Component {
  public:
    void PlayAnimation(int index);
    bool isPlaying = false;

    void Update() override;

  private:
    float _accumTime = 0.0f;
    int _state = -1;
};

class AnimAdditiveTweenAlpha : public Platform::Ui::Tweener {
  public:
    static constexpr const char* COLOR_NAME = "Main Color";

    float from = 1.0f;
    float to = 1.0f;

    static AnimAdditiveTweenAlpha& Begin(Platform::GameObject& object, float duration, float alpha);
    float value();
    void SetValue(float v);
    Platform::Material* GetMaterial();
    void SetStartToCurrentValue() override { from = value(); }
    void SetEndToCurrentValue() override { to = value(); }

  protected:
    void OnUpdate(float factor, bool isFinished) override;

  private:
    std::shared_ptr<Platform::Material> _material;  // the renderer's own copy, which it shares
};

class UIShowHide : public Platform::Component {
  public:
    bool isActivated = false;
    // Records the state and sends "OnActivate" with it; never switches the object itself.
    void SetShow(bool isShow);
};

class HideOnStart : public Platform::Component {
  public:
    void Start() override;
};

class UITranslateObject : public Platform::Component {
  public:
    Platform::ObjectRef<Platform::GameObject> target;
    Platform::Vector3 translate;
    void Start() override;
};

class UIButtonActivateExtended : public Platform::Component, public Platform::Ui::TouchHandler {
  public:
    Platform::ObjectRef<Platform::GameObject> target;
    bool state = true;
    void OnClick() override;
};

class UIButtonPressSwitch : public Platform::Component, public Platform::Ui::TouchHandler {
  public:
    Platform::ObjectRef<Platform::GameObject> target;
    bool state = true;
    void OnPress(bool pressed) override;
};

// The key U switches the interface off (and the units' stat panels on) and back.
class HideUI : public Platform::Component {
  public:
    void Awake() override;
    void Update() override;
    bool isActive() const { return _isActive; }

  private:
    Platform::ObjectRef<Platform::GameObject> _uiRoot;
    Platform::ObjectRef<Platform::Ui::UiCamera> _uiCamera;
    bool _isActive = false;
};

}  // namespace BrasskeepClient
