#pragma once
// InputManager: the battle scene's one pointer model over the engine's mouse and touches. Design
// note.
//
// - Readers poll it (position, press, click, drag, per-frame movement, scroll or pinch, two-finger
//   rotation) and listeners hear presses and releases; nobody else reads the engine's pointer, so
//   a press that starts on the second UI system's elements is kept from all of them in one place.
// - A pointer is a MouseOrTouch record: three for the mouse buttons, and one per tracked finger
//   (at most three) in a table that keeps slot order, a new finger taking the slot freed last.
//   The first record of that table answers the touch queries; a clicked touch stays one update
//   longer so that its click can be read once by readers running before or after the manager.
// - It decides no picking: the battle driver casts rays through GetPosition.

#include <vector>

#include "foundation/client/singleton.h"
#include "platform/math/vector.h"

namespace BrasskeepClient {

class InputManager : public SingletonOneScene<InputManager> {
  public:
    class IListener {
      public:
        virtual ~IListener() = default;
        virtual void OnPress() = 0;
        virtual void OnUnpress() = 0;
    };

    struct MouseOrTouch {
        Platform::Vector2 pos;
        Platform::Vector2 delta;
        Platform::Vector2 totalDelta;
        bool touchBegan = true;
        bool pressStarted = false;
        bool dragStarted = false;
        bool click = false;
    };

    static constexpr int DEFAULT_TOUCH_ID = 0;
    static constexpr int MAX_TOUCHES_COUNT = 3;

    // Fractions of the screen width a pointer must travel before it drags.
    float mouseDragTreshold = 0.02f;
    float touchDragTreshold = 0.03f;
    // Degrees a two-finger twist must pass before it rotates.
    float rotationGestureMinAngle = 10.0f;
    // Accumulated pinch before pinching scrolls.
    float touchPinchMin = 0.01f;

    void Awake() override;
    void Update() override;

    // A listener is heard until it unsubscribes; it must do so before it dies.
    void Subscribe(IListener* listener);
    void Unsubscribe(IListener* listener);
    void OnPress(int id);
    void OnUnpress(int id);

    Platform::Vector2 GetPosition();
    bool IsPressed() const;
    bool IsClicked() const;
    bool IsDrag() const;
    Platform::Vector2 GetDelta() const;
    float GetScrollDelta() const;
    bool IsScrolled() const;
    bool IsRotating() const { return _rotateStarted && !_uiProcessInput; }
    float GetRotationAngle() const { return _currentRotationAngle; }
    bool IsUseMouse() const { return _useMouse; }
    int GetTouchCount() const;
    // Pixels as fractions of the screen's width and height; an axis of a screen without size
    // reads 0.
    static Platform::Vector2 ConvertToRelative(Platform::Vector2 pixel);

  private:
    struct TouchSlot {
        bool used = false;
        int fingerId = 0;
        MouseOrTouch record;
    };

    bool MouseMode() const { return _useMouse || (_useTouch && _isEditor); }
    void ProcessGUI();
    void ProcessMouse();
    void ProcessTouches();
    void ProcessRotationGesture();
    void ProcessMouseOrTouch(MouseOrTouch& record, bool pressed, bool released, bool isTouch) const;
    void UpdatePosition();
    float GetPinchDelta() const;
    MouseOrTouch& GetOrCreateTouch(int fingerId);
    const MouseOrTouch* FindTouch(int fingerId) const;
    void RemoveTouch(int fingerId);
    // The first and second tracked records in slot order, or null.
    const MouseOrTouch* TrackedTouch(int n) const;
    bool PrimaryDown() const;
    bool PrimaryHeld() const;
    Platform::Vector2 PrimaryPosition() const;

    MouseOrTouch _mouse[3];
    std::vector<TouchSlot> _touches;
    std::vector<std::size_t> freeSlots_;  // the most recently freed last
    Platform::Vector2 _lastTouchPosition;
    bool _useMouse = true;
    bool _useTouch = true;
    bool _isEditor = false;
    bool _uiProcessInput = false;
    bool _uiProcessEnd = false;
    bool _rotateGesture = false;
    bool _rotateStarted = false;
    Platform::Vector2 _startRotationVector;
    float _currentRotationAngle = 0.0f;
    float _overallPinch = 0.0f;
    Platform::Vector2 _cursorPosition;
    std::vector<IListener*> _listeners;
};

}  // namespace BrasskeepClient
