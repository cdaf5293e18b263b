#pragma once
// The second UI system: a canvas over the screen, scaled from a reference resolution by the
// screen's height, with rectangle elements placed by anchors (fractions of the parent's rectangle),
// a pivot, a position and a size in reference pixels. Images, text-mesh labels, buttons, sliders
// and input fields are such elements. The event system raycasts the pointer against the elements
// that take it (the last drawn on top), tells the input which screen areas they cover, and sends
// the element under the finger its press, click and drags.

#include <functional>
#include <string>
#include <vector>

#include "platform/input/input.h"
#include "platform/math/geometry.h"
#include "platform/scene/game_object.h"

namespace Platform::CanvasUi {

class Canvas : public Component {
  public:
    Vector2 referenceResolution{1280.0f, 720.0f};
    int sortingOrder = 0;

    // Screen pixels per reference pixel.
    float scaleFactor() const;
    ScreenRect rect() const;
};

class Element : public Component {
  public:
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 anchoredPosition;
    Vector2 sizeDelta{100.0f, 100.0f};
    Vector2 pivot{0.5f, 0.5f};
    bool raycastTarget = false;

    // The element's screen rectangle, from its parent element's (or the canvas's).
    ScreenRect screenRect() const;
    Canvas* canvas() const { return gameObject().GetComponentInParent<Canvas>(); }

    virtual void OnPointerDown(Vector2 /*screen*/) {}
    virtual void OnPointerUp(Vector2 /*screen*/) {}
    virtual void OnPointerClick() {}
    virtual void OnDrag(Vector2 /*screen*/) {}
    virtual void OnSelect(bool /*selected*/) {}
};

class Image : public Element {
  public:
    Color color = Color::white();
    std::string sprite;
    Image() { raycastTarget = true; }
};

class TextMeshLabel : public Element {
  public:
    std::string text;
    float fontSize = 24.0f;
    Color color = Color::white();
};

// An element that calls an operation by name, as a screen file binds it: the method is sent to
// the target's components (the element's own object when unset); an unanswered one logs an error.
class BoundElement : public Image {
  public:
    ObjectRef<GameObject> target;
    std::string method;

  protected:
    void CallBinding(const MessageArg& arg = {});
};

class Button : public BoundElement {
  public:
    bool interactable = true;
    std::function<void()> onClickListener;

    void OnPointerClick() override;
};

// Its value follows the pointer from the left edge (minimum) to the right (maximum).
class Slider : public BoundElement {
  public:
    float minValue = 0.0f;
    float maxValue = 1.0f;
    bool wholeNumbers = false;
    bool interactable = true;
    std::function<void(float)> onValueChangedListener;

    float value() const { return value_; }
    // Clamped (and rounded for whole numbers); listeners hear a change only.
    void SetValue(float v);
    float normalizedValue() const;

    void OnPointerDown(Vector2 screen) override { OnDrag(screen); }
    void OnDrag(Vector2 screen) override;

  private:
    float value_ = 0.0f;
};

// Its binding is called with the text when it loses the focus.
class InputField : public BoundElement {
  public:
    enum class ContentType { Standard, IntegerNumber };

    ContentType contentType = ContentType::Standard;
    int characterLimit = 0;  // 0: none

    const std::string& text() const { return text_; }
    // Characters the content type refuses and those past the limit are dropped.
    void SetText(const std::string& text);
    bool isFocused() const { return focused_; }
    // Typed text while focused.
    void Append(const std::string& typed);

    void OnSelect(bool selected) override;

  private:
    std::string text_;
    bool focused_ = false;
};

class EventSystem : public Component {
  public:
    // The topmost raycast target under the point: canvases by sorting order, then the last drawn.
    Element* Raycast(Vector2 screen) const;
    InputField* focused() const;
    // Typed text goes to the focused input field.
    void Submit(const std::string& typed);

    void Update() override;
    void OnDisable() override;

  private:
    void Register();
    std::vector<int> registered_;
    ObjectRef<Element> pressed_;
    ObjectRef<Element> selected_;
    Vector2 pressPos_;
    bool held_ = false;
};

}  // namespace Platform::CanvasUi
