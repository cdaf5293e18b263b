/*
 * Turns the engine's mouse and touch state into press, click, drag, pinch and twist values once
 * per update. Update first decides whether the UI owns the press, then passes mouse buttons and
 * fingers through the same ProcessMouseOrTouch, and last measures the twist from the finger
 * records left by that step. Press and release calls go out from inside those steps, right after
 * the record concerned is updated. MouseMode picks which set of records the getters read; on
 * Desktop both sets are kept up to date and the mouse answers.
 */
#include "battle/input/input_manager.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/math/mathf.h"

namespace BrasskeepClient {

using Platform::Vector2;
using Platform::Vector3;

namespace {

bool IsEnd(Platform::TouchPhase phase) {
    return phase == Platform::TouchPhase::Ended || phase == Platform::TouchPhase::Canceled;
}

}  // namespace

// Both flags start true, so Desktop runs mouse and touch together. The editor cases leave
// _useMouse at that default and only turn touch off.
void InputManager::Awake() {
    switch (engine().input().platform()) {
        case Platform::RuntimePlatform::Android:
        case Platform::RuntimePlatform::IPhone:
            _useMouse = false;
            _useTouch = true;
            break;
        case Platform::RuntimePlatform::WindowsEditor:
        case Platform::RuntimePlatform::MacEditor:
            _isEditor = true;
            _useTouch = false;
            break;
        case Platform::RuntimePlatform::Desktop:
            break;
    }
}

void InputManager::Update() {
    // Must come first: OnPress and OnUnpress check the flag set here, so a press on a UI element
    // would otherwise reach the listeners before it is noticed.
    ProcessGUI();
    if (MouseMode()) {
        ProcessMouse();
    }
    if (_useTouch) {
        ProcessTouches();
        ProcessRotationGesture();
    }
}

void InputManager::Subscribe(IListener* listener) {
    if (listener != nullptr &&
        std::find(_listeners.begin(), _listeners.end(), listener) == _listeners.end()) {
        _listeners.push_back(listener);
    }
}

void InputManager::Unsubscribe(IListener* listener) {
    std::erase(_listeners, listener);
}

// Called for each of the three mouse buttons and each tracked finger, while IsPressed in mouse
// mode looks at button 0 alone. The id is not passed on to listeners.
void InputManager::OnPress(int /*id*/) {
    if (_uiProcessInput) {
        return;
    }
    // A listener may unsubscribe (or subscribe another) while it is told.
    const std::vector<IListener*> listeners = _listeners;
    for (IListener* listener : listeners) {
        // Skips a listener removed earlier in this same round, which may already be deleted. One
        // added during the round is not in the copy and first hears the next press.
        if (std::find(_listeners.begin(), _listeners.end(), listener) != _listeners.end()) {
            listener->OnPress();
        }
    }
}

void InputManager::OnUnpress(int /*id*/) {
    if (_uiProcessInput) {
        return;
    }
    const std::vector<IListener*> listeners = _listeners;
    for (IListener* listener : listeners) {
        if (std::find(_listeners.begin(), _listeners.end(), listener) != _listeners.end()) {
            listener->OnUnpress();
        }
    }
}

Vector2 InputManager::GetPosition() {
    UpdatePosition();
    return _cursorPosition;
}

bool InputManager::IsPressed() const {
    if (_uiProcessInput) {
        return false;
    }
    if (MouseMode()) {
        return _mouse[0].pressStarted;
    }
    // Looks for finger id 0, whereas GetPosition and GetDelta take the first used slot whatever
    // its finger id.
    const MouseOrTouch* touch = FindTouch(DEFAULT_TOUCH_ID);
    return touch != nullptr && touch->pressStarted;
}

bool InputManager::IsClicked() const {
    if (_uiProcessInput) {
        return false;
    }
    if (MouseMode()) {
        return _mouse[0].click;
    }
    const MouseOrTouch* touch = FindTouch(DEFAULT_TOUCH_ID);
    return touch != nullptr && touch->click;
}

bool InputManager::IsDrag() const {
    if (_uiProcessInput) {
        return false;
    }
    if (MouseMode()) {
        return _mouse[0].dragStarted;
    }
    const MouseOrTouch* touch = FindTouch(DEFAULT_TOUCH_ID);
    return touch != nullptr && touch->dragStarted;
}

// Does not look at the UI flag, unlike IsDrag, so a caller that must ignore UI presses has to ask
// one of the guarded queries as well.
Vector2 InputManager::GetDelta() const {
    if (MouseMode()) {
        return _mouse[0].delta;
    }
    const MouseOrTouch* first = TrackedTouch(0);
    return first != nullptr ? first->delta : Vector2{};
}

float InputManager::GetScrollDelta() const {
    if (MouseMode()) {
        return engine().input().GetAxis("Mouse ScrollWheel");
    }
    // The pinch must first add up to touchPinchMin. From then on each update returns its own
    // change, not the sum.
    return _overallPinch < touchPinchMin ? 0.0f : GetPinchDelta();
}

bool InputManager::IsScrolled() const {
    return !_uiProcessInput && std::fabs(GetScrollDelta()) > Platform::Mathf::Epsilon;
}

int InputManager::GetTouchCount() const {
    return static_cast<int>(
        std::count_if(_touches.begin(), _touches.end(), [](const TouchSlot& s) { return s.used; }));
}

Vector2 InputManager::ConvertToRelative(Vector2 pixel) {
    const Platform::ScreenState& screen = Platform::Engine::Current().screen();
    return {screen.width > 0 ? pixel.x / static_cast<float>(screen.width) : 0.0f,
            screen.height > 0 ? pixel.y / static_cast<float>(screen.height) : 0.0f};
}

bool InputManager::PrimaryDown() const {
    const Platform::Input& in = engine().input();
    return in.GetMouseButtonDown(0) ||
           (in.touchCount() > 0 && in.GetTouch(0).phase == Platform::TouchPhase::Began);
}

bool InputManager::PrimaryHeld() const {
    const Platform::Input& in = engine().input();
    return in.GetMouseButton(0) || (in.touchCount() > 0 && !IsEnd(in.GetTouch(0).phase));
}

Vector2 InputManager::PrimaryPosition() const {
    const Platform::Input& in = engine().input();
    if (in.touchCount() > 0) {
        return in.GetTouch(0).position;
    }
    const Vector3 mouse = in.mousePosition();
    return {mouse.x, mouse.y};
}

void InputManager::ProcessGUI() {
    // The end flag holds the latch for one more update, so the update in which the pointer goes up
    // is still muted; clearing at once would let its OnUnpress and click through. After clearing,
    // control falls to the check below, so a new press over the UI can set the latch again in the
    // same update.
    if (_uiProcessEnd) {
        _uiProcessInput = false;
        _uiProcessEnd = false;
    } else if (_uiProcessInput) {
        if (!PrimaryHeld()) {
            _uiProcessEnd = true;
        }
        return;
    }
    if (PrimaryDown() && engine().input().IsOverUiElement(PrimaryPosition())) {
        _uiProcessInput = true;
    }
}

void InputManager::ProcessMouse() {
    const Platform::Input& in = engine().input();
    const Vector3 mouse = in.mousePosition();
    _mouse[0].pos = {mouse.x, mouse.y};
    _mouse[0].delta = _mouse[0].pos - _lastTouchPosition;
    _lastTouchPosition = _mouse[0].pos;
    for (int button = 0; button < 3; ++button) {
        MouseOrTouch& record = _mouse[button];
        record.pos = _mouse[0].pos;
        record.delta = _mouse[0].delta;
        const bool pressed = in.GetMouseButtonDown(button);
        const bool released = in.GetMouseButtonUp(button);
        // The record changes before the calls go out, so a listener that asks IsPressed or
        // GetPosition gets this update's state.
        ProcessMouseOrTouch(record, pressed, released, false);
        if (pressed) {
            OnPress(button);
        }
        if (released) {
            OnUnpress(button);
        }
    }
}

void InputManager::ProcessTouches() {
    const Platform::Input& in = engine().input();
    const int count = std::min(in.touchCount(), MAX_TOUCHES_COUNT);
    // Clicks kept from the last update end here, before new touches are read. Otherwise a new
    // touch with the same finger id would be given the old record instead of a fresh one.
    for (std::size_t k = 0; k < _touches.size(); ++k) {
        if (_touches[k].used && _touches[k].record.click) {
            _touches[k].used = false;
            freeSlots_.push_back(k);
        }
    }
    for (int index = 0; index < count; ++index) {
        const Platform::Touch& touch = in.GetTouch(index);
        MouseOrTouch& record = GetOrCreateTouch(touch.fingerId);
        // A fresh record has touchBegan set, so a finger first seen in a later phase still counts
        // as a press. Its delta is then zero, because the record holds no earlier position to
        // measure from.
        const bool began = touch.phase == Platform::TouchPhase::Began || record.touchBegan;
        const bool ended = IsEnd(touch.phase);
        record.touchBegan = false;
        record.delta = began ? Vector2{} : touch.position - record.pos;
        record.pos = touch.position;
        _lastTouchPosition = record.pos;
        ProcessMouseOrTouch(record, began, ended, true);
        // Stores the position before RemoveTouch can free the slot. When a lone finger lifts after
        // a drag, OnUnpress can still get the release point from GetPosition, which keeps the
        // stored value while no touch is tracked.
        UpdatePosition();
        if (ended && !record.click) {
            RemoveTouch(touch.fingerId);
        }
        if (began) {
            OnPress(touch.fingerId);
        }
        if (ended) {
            OnUnpress(touch.fingerId);
        }
    }
    if (count > 1) {
        // Absolute values are added, so spreading and closing both count towards the minimum.
        // Dropping to one finger starts the sum again.
        _overallPinch += std::fabs(GetPinchDelta());
    } else {
        _overallPinch = 0.0f;
    }
}

void InputManager::ProcessMouseOrTouch(MouseOrTouch& record, bool pressed, bool released,
                                       bool isTouch) const {
    // The limit scales with the screen width on both axes: at 1000 pixels wide, a touch must get
    // more than 30 away from its press point. totalDelta is a net offset, so 20 right and 20 back
    // makes 0, not 40.
    const float threshold = isTouch ? touchDragTreshold : mouseDragTreshold;
    record.click = false;
    if (!isTouch) {
        record.dragStarted = false;
    }
    if (pressed) {
        record.pressStarted = true;
        record.totalDelta = {};
        if (isTouch) {
            record.dragStarted = false;
        }
    } else if ((record.pressStarted || isTouch) && record.delta.sqrMagnitude() > Platform::Mathf::Epsilon) {
        record.totalDelta += record.delta;
        if (record.totalDelta.magnitude() > threshold * static_cast<float>(engine().screen().width) &&
            !record.dragStarted) {
            record.dragStarted = true;
        }
    }
    if (released) {
        // A press and a release in the same update still make a click, because pressStarted was
        // set above before it is read here.
        record.click = record.pressStarted && !record.dragStarted;
        record.pressStarted = false;
        record.dragStarted = false;
        record.totalDelta = {};
    }
}

void InputManager::UpdatePosition() {
    if (MouseMode()) {
        _cursorPosition = _mouse[0].pos;
    } else if (const MouseOrTouch* first = TrackedTouch(0)) {
        _cursorPosition = first->pos;
    }
}

float InputManager::GetPinchDelta() const {
    const MouseOrTouch* first = TrackedTouch(0);
    const MouseOrTouch* second = TrackedTouch(1);
    if (first == nullptr || second == nullptr || !first->dragStarted || !second->dragStarted) {
        return 0.0f;
    }
    // Compares the finger distance now with that of one update ago. On a 1000 by 500 screen,
    // fingers level at x 400 and 600 that each moved 10 outwards give 0.2 now and 0.18 before, so
    // the result is 0.2. Closing fingers give a negative value.
    const Vector2 current = ConvertToRelative(first->pos - second->pos);
    const Vector2 previous = ConvertToRelative((first->pos - first->delta) - (second->pos - second->delta));
    return (current.magnitude() - previous.magnitude()) * 10.0f;
}

void InputManager::ProcessRotationGesture() {
    const MouseOrTouch* first = TrackedTouch(0);
    const MouseOrTouch* second = TrackedTouch(1);
    if (first == nullptr || second == nullptr) {
        _rotateGesture = false;
        _rotateStarted = false;
        return;
    }
    const Vector2 v = second->pos - first->pos;
    // The first update with two fingers only stores the reference line. Later angles are measured
    // from that line and not from the previous update, so the result is the whole twist so far.
    if (!_rotateGesture) {
        _startRotationVector = v;
        _rotateGesture = true;
        return;
    }
    _currentRotationAngle = Vector3::Angle(_startRotationVector, v);
    // Tested before the sign is applied, so a twist either way can pass. The flag then stays set
    // until fewer than two records are tracked, even if the fingers twist back.
    if (_currentRotationAngle > rotationGestureMinAngle) {
        _rotateStarted = true;
    }
    // Gives the angle a direction. From (100, 0) to (100, -100) the angle is 45 and the cross
    // product's z is 100 * -100 - 0 * 100 = -10000, so the result is -45.
    if (Vector3::Cross(_startRotationVector, v).z < 0.0f) {
        _currentRotationAngle = -_currentRotationAngle;
    }
}

InputManager::MouseOrTouch& InputManager::GetOrCreateTouch(int fingerId) {
    for (TouchSlot& slot : _touches) {
        if (slot.used && slot.fingerId == fingerId) {
            return slot.record;
        }
    }
    // The old size is the index the new slot will get. The returned reference lasts only until
    // another slot is added, since growing the vector may move the records.
    std::size_t k = _touches.size();
    if (!freeSlots_.empty()) {
        k = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        _touches.emplace_back();
    }
    _touches[k] = TouchSlot{true, fingerId, MouseOrTouch{}};
    return _touches[k].record;
}

const InputManager::MouseOrTouch* InputManager::FindTouch(int fingerId) const {
    for (const TouchSlot& slot : _touches) {
        if (slot.used && slot.fingerId == fingerId) {
            return &slot.record;
        }
    }
    return nullptr;
}

void InputManager::RemoveTouch(int fingerId) {
    for (std::size_t k = 0; k < _touches.size(); ++k) {
        if (_touches[k].used && _touches[k].fingerId == fingerId) {
            // Marked free and not erased, because erasing would shift the later slots and make the
            // indexes in freeSlots_ wrong.
            _touches[k].used = false;
            freeSlots_.push_back(k);
            return;
        }
    }
}

const InputManager::MouseOrTouch* InputManager::TrackedTouch(int n) const {
    for (const TouchSlot& slot : _touches) {
        // n drops only on used slots. With slot 0 free and slots 1 and 2 used, n = 1 passes slot 1
        // and returns slot 2.
        if (slot.used && n-- == 0) {
            return &slot.record;
        }
    }
    return nullptr;
}

}  // namespace BrasskeepClient
