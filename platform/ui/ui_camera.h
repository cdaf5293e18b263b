#pragma once
// The toolkit's UI camera: it turns the engine's input frames into touch events on the objects
// under the finger (those with a box collider below a UI root, the one of greatest widget depth
// on top). Events go to every component of the object that is a TouchHandler, enabled or not, so
// a handler that must not answer while disabled checks it itself.
//
// A finger that goes down presses the object under it; once it has moved more than dragThreshold
// pixels it drags that object (each frame's delta), and an object it moves onto while dragging is
// told the drag is over it; lifting it releases the pressed object, which is also clicked when the
// finger never dragged and is still over it. The mouse pointer hovers (and presses with its left
// button) the same way when no finger is down.

#include <vector>

#include "platform/ui/widget.h"

namespace Platform::Ui {

// What one finger (or the mouse, id -1) is doing; handlers may take it over while it is current.
struct TouchRecord {
    int id = 0;
    Vector2 pos;
    Vector2 delta;
    Vector2 totalDelta;
    bool dragStarted = false;
    ObjectRef<GameObject> current;
    ObjectRef<GameObject> pressed;
    ObjectRef<GameObject> dragged;
    ObjectRef<GameObject> last;
};

inline TouchRecord NewTouch(int id) {
    TouchRecord r;
    r.id = id;
    return r;
}

class TouchHandler {
  public:
    virtual ~TouchHandler() = default;
    virtual void OnPress(bool /*pressed*/) {}
    virtual void OnClick() {}
    virtual void OnDrag(Vector2 /*delta*/) {}
    virtual void OnDragOver(GameObject* /*dragged*/) {}
    virtual void OnHover(bool /*over*/) {}
};

class UiCamera : public Component {
  public:
    float dragThreshold = 5.0f;

    // The live UI camera, or nullptr.
    static UiCamera* Find(Engine& engine);
    // The touch whose event is being delivered; nullptr between events.
    static TouchRecord* currentTouch();

    // The UI's world space: screen pixels from the screen's centre.
    static Vector3 ScreenToWorld(const Engine& engine, Vector2 screen);
    static Vector2 WorldToScreen(const Engine& engine, Vector3 world);
    // The screen's pixel rectangle (x, y, width, height).
    Vector4 pixelRect() const;

    // The topmost object with a box collider under the screen point, or nullptr.
    GameObject* Raycast(Vector2 screen) const;

    void Update() override;

  private:
    void Process(TouchRecord& touch, Vector2 pos, bool began, bool ended);
    void Notify(GameObject* target, TouchRecord& touch, void (*call)(TouchHandler&, void*), void* arg);
    void Hover(TouchRecord& touch, GameObject* over);

    std::vector<TouchRecord> touches_;
    TouchRecord mouse_ = NewTouch(-1);
    bool mouseHeld_ = false;
};

// A binding of a touch event to an operation by name: the message is sent to the target's
// components (its own object when unset).
class ButtonMessage : public Component, public TouchHandler {
  public:
    enum class Trigger { OnClick = 0, OnMouseOver = 1, OnMouseOut = 2, OnPress = 3, OnRelease = 4 };

    ObjectRef<GameObject> target;
    std::string functionName;
    Trigger trigger = Trigger::OnClick;

    void OnPress(bool pressed) override;
    void OnClick() override;
    void OnHover(bool over) override;

  private:
    void Send();
};

}  // namespace Platform::Ui
