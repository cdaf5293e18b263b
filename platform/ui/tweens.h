#pragma once
// The toolkit's tweens: a factor driven from 0 to 1 over a duration (after a delay), eased, once,
// looped or ping-ponged, forward or backward, on unscaled time unless told otherwise. Each kind
// turns the factor into a value of its object: position, scale, alpha, colour, rotation.

#include <functional>

#include "platform/ui/widget.h"

namespace Platform::Ui {

class Tweener : public Component {
  public:
    enum class Method { Linear, EaseIn, EaseOut, EaseInOut };
    enum class Style { Once, Loop, PingPong };

    Method method = Method::Linear;
    Style style = Style::Once;
    float delay = 0.0f;
    float duration = 1.0f;
    bool ignoreTimeScale = true;
    std::function<void()> onFinished;

    float tweenFactor() const { return factor_; }
    // Positive when playing forward.
    float amountPerDelta() const;
    bool forward() const { return amountPerDelta() >= 0.0f; }

    // Plays in that direction from the current point (and enables the tween).
    void Play(bool forward);
    void PlayForward() { Play(true); }
    void PlayReverse() { Play(false); }
    // Back to the start of the current direction, sampled there.
    void ResetToBeginning();
    void Sample(float factor, bool isFinished);

    virtual void SetStartToCurrentValue() {}
    virtual void SetEndToCurrentValue() {}

    // The tween of that kind on the object (added when missing), started over duration from its
    // beginning; a duration of 0 or less samples its end at once and disables it.
    template <class T>
    static T& Begin(GameObject& object, float duration) {
        T* t = object.GetComponent<T>();
        if (t == nullptr) {
            t = &object.AddComponent<T>();
        }
        t->BeginOver(duration);
        return *t;
    }

    void Update() override;

  protected:
    virtual void OnUpdate(float factor, bool isFinished) = 0;

  private:
    void BeginOver(float duration);

    bool started_ = false;
    double startTime_ = 0.0;
    float amountPerDelta_ = 1000.0f;
    float factor_ = 0.0f;
};

class TweenPosition : public Tweener {
  public:
    Vector3 from;
    Vector3 to;
    bool worldSpace = false;
    Vector3 value() const;
    void SetValue(Vector3 v);
    void SetStartToCurrentValue() override { from = value(); }
    void SetEndToCurrentValue() override { to = value(); }

  protected:
    void OnUpdate(float factor, bool isFinished) override;
};

class TweenScale : public Tweener {
  public:
    Vector3 from = Vector3::one();
    Vector3 to = Vector3::one();
    void SetStartToCurrentValue() override { from = transform().localScale(); }
    void SetEndToCurrentValue() override { to = transform().localScale(); }

  protected:
    void OnUpdate(float factor, bool isFinished) override;
};

// The alpha of the widget on the object, else of its panel.
class TweenAlpha : public Tweener {
  public:
    float from = 1.0f;
    float to = 1.0f;
    float value() const;
    void SetValue(float v);
    void SetStartToCurrentValue() override { from = value(); }
    void SetEndToCurrentValue() override { to = value(); }

  protected:
    void OnUpdate(float factor, bool isFinished) override;
};

// The colour of the widget on the object.
class TweenColor : public Tweener {
  public:
    Color from = Color::white();
    Color to = Color::white();
    void SetStartToCurrentValue() override;
    void SetEndToCurrentValue() override;

  protected:
    void OnUpdate(float factor, bool isFinished) override;
};

// Local Euler angles, interpolated per axis.
class TweenRotation : public Tweener {
  public:
    Vector3 from;
    Vector3 to;
    void SetStartToCurrentValue() override { from = transform().localEulerAngles(); }
    void SetEndToCurrentValue() override { to = transform().localEulerAngles(); }

  protected:
    void OnUpdate(float factor, bool isFinished) override;
};

}  // namespace Platform::Ui
