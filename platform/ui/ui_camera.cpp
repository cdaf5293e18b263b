/*
 * Turns touches and the mouse into calls on the TouchHandler components of the object under the
 * pointer. Each frame, Update feeds every finger's record to Process, or the mouse's record when
 * there are no touches. Process finds the object by Raycast, tracks press, drag and release in the
 * record, and sends the events through Notify. Notify exposes the record as the current touch only
 * while handlers run. ButtonMessage is such a handler and turns chosen events into a message to an
 * object.
 */
#include "platform/ui/ui_camera.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/physics/collider.h"

namespace Platform::Ui {

namespace {

// Returns a reference to the pointer, so that Notify can set and restore it through the call.
TouchRecord*& Current() {
    static TouchRecord* current = nullptr;
    return current;
}

}  // namespace

UiCamera* UiCamera::Find(Engine& engine) {
    return engine.FindObjectOfType<UiCamera>();
}

TouchRecord* UiCamera::currentTouch() {
    return Current();
}

// One world unit is one pixel and the world's origin lies at the screen's centre: on a 1920 x 1080
// screen, (0, 0) becomes (-960, -540). WorldToScreen is the inverse and drops z.
Vector3 UiCamera::ScreenToWorld(const Engine& engine, Vector2 s) {
    return {s.x - static_cast<float>(engine.screen().width) * 0.5f,
            s.y - static_cast<float>(engine.screen().height) * 0.5f, 0.0f};
}

Vector2 UiCamera::WorldToScreen(const Engine& engine, Vector3 w) {
    return {w.x + static_cast<float>(engine.screen().width) * 0.5f,
            w.y + static_cast<float>(engine.screen().height) * 0.5f};
}

Vector4 UiCamera::pixelRect() const {
    return {0.0f, 0.0f, static_cast<float>(engine().screen().width),
            static_cast<float>(engine().screen().height)};
}

GameObject* UiCamera::Raycast(Vector2 screen) const {
    const Vector3 world = ScreenToWorld(engine(), screen);
    GameObject* best = nullptr;
    int bestDepth = 0;
    for (UiRoot* root : engine().FindObjectsOfType<UiRoot>()) {
        root->gameObject().VisitDepthFirst(false, [&](GameObject& o) {
            const BoxCollider* box = o.GetComponent<BoxCollider>();
            if (box == nullptr || !box->enabled()) {
                return true;
            }
            // Testing in the object's local space lets the box be compared unrotated and unscaled.
            // Only x and y count, and a point exactly on the edge is a hit.
            const Vector3 local = o.transform().InverseTransformPoint(world);
            if (std::fabs(local.x - box->center.x) > box->size.x * 0.5f ||
                std::fabs(local.y - box->center.y) > box->size.y * 0.5f) {
                return true;
            }
            const Widget* w = o.GetComponent<Widget>();
            // A collider without a widget competes at depth 0. The null test below is needed
            // because a first hit of negative depth would lose against the initial bestDepth.
            const int depth = w != nullptr ? w->depth : 0;
            // Later objects lie above earlier ones of the same depth.
            if (best == nullptr || depth >= bestDepth) {
                best = &o;
                bestDepth = depth;
            }
            return true;
        });
    }
    return best;
}

void UiCamera::Notify(GameObject* target, TouchRecord& touch, void (*call)(TouchHandler&, void*), void* arg) {
    if (target == nullptr) {
        return;
    }
    // The earlier record is put back at the end, so a handler that causes another Notify still
    // finds its own touch afterwards.
    TouchRecord* previous = Current();
    Current() = &touch;
    ObjectRef<GameObject> keep(target);
    // The components are copied to a list first, because a handler may add or remove some and
    // upset a loop over the object's own list.
    for (Component* c : [&] {
             std::vector<Component*> list;
             for (const auto& owned : target->components()) {
                 list.push_back(owned.get());
             }
             return list;
         }()) {
        // A handler may destroy the target; the remaining pointers must then not be used.
        if (keep.Get() == nullptr) {
            break;
        }
        if (auto* handler = dynamic_cast<TouchHandler*>(c)) {
            call(*handler, arg);
        }
    }
    Current() = previous;
}

// The old object hears that the pointer left before the new one hears that it came. Nothing is
// sent while the object stays the same, and either side may be null.
void UiCamera::Hover(TouchRecord& touch, GameObject* over) {
    if (over == touch.last.Get()) {
        return;
    }
    bool off = false;
    bool on = true;
    Notify(
        touch.last.Get(), touch, [](TouchHandler& h, void* a) { h.OnHover(*static_cast<bool*>(a)); }, &off);
    touch.last = over;
    Notify(
        over, touch, [](TouchHandler& h, void* a) { h.OnHover(*static_cast<bool*>(a)); }, &on);
}

void UiCamera::Process(TouchRecord& touch, Vector2 pos, bool began, bool ended) {
    // A new press has no movement, even though the record still holds an older position.
    touch.delta = began ? Vector2{} : pos - touch.pos;
    touch.pos = pos;
    touch.current = Raycast(pos);
    if (began) {
        // The mouse's record is used for every press, so all drag state starts afresh here.
        // Setting last to the pressed object keeps OnDragOver from firing for the place where the
        // drag began.
        touch.pressed = touch.current;
        touch.dragged = nullptr;
        touch.totalDelta = {};
        touch.dragStarted = false;
        touch.last = touch.current;
        bool down = true;
        Notify(
            touch.pressed.Get(), touch, [](TouchHandler& h, void* a) { h.OnPress(*static_cast<bool*>(a)); },
            &down);
        return;
    }
    if (touch.delta.x != 0.0f || touch.delta.y != 0.0f) {
        // The total is a vector sum, not a path length: 6 pixels right and 6 back left give 0.
        // Once it passes the threshold, the drag lasts until release, even if the pointer returns.
        touch.totalDelta += touch.delta;
        if (!touch.dragStarted && touch.pressed.Get() != nullptr &&
            touch.totalDelta.magnitude() > dragThreshold) {
            touch.dragStarted = true;
            touch.dragged = touch.pressed;
        }
        if (touch.dragStarted) {
            Vector2 delta = touch.delta;
            Notify(
                touch.dragged.Get(), touch,
                [](TouchHandler& h, void* a) { h.OnDrag(*static_cast<Vector2*>(a)); }, &delta);
            // Each newly entered object is told once. Empty space leaves last unchanged, so going
            // out and back over the same object sends nothing more.
            GameObject* over = touch.current.Get();
            if (over != nullptr && over != touch.last.Get()) {
                GameObject* dragged = touch.dragged.Get();
                touch.last = over;
                Notify(
                    over, touch, [](TouchHandler& h, void* a) { h.OnDragOver(static_cast<GameObject*>(a)); },
                    dragged);
            }
        }
    }
    if (ended) {
        GameObject* pressed = touch.pressed.Get();
        bool up = false;
        Notify(
            pressed, touch, [](TouchHandler& h, void* a) { h.OnPress(*static_cast<bool*>(a)); }, &up);
        // The release has been sent before the click. A click needs a press and a release over the
        // same object with no drag between. Reading current again through its reference yields
        // null if the release handler destroyed the object, so no click follows.
        if (!touch.dragStarted && pressed != nullptr && touch.current.Get() == pressed) {
            Notify(
                pressed, touch, [](TouchHandler& h, void*) { h.OnClick(); }, nullptr);
        }
        touch.pressed = nullptr;
        touch.dragged = nullptr;
        touch.dragStarted = false;
    }
}

void UiCamera::Update() {
    const Input& input = engine().input();
    for (int i = 0; i < input.touchCount(); ++i) {
        const Touch& t = input.GetTouch(i);
        auto it = std::find_if(touches_.begin(), touches_.end(),
                               [&](const TouchRecord& r) { return r.id == t.fingerId; });
        if (it == touches_.end()) {
            // A finger whose start wasn't seen has no pressed object, so it is ignored until it
            // touches down anew.
            if (t.phase != TouchPhase::Began) {
                continue;
            }
            touches_.push_back(NewTouch(t.fingerId));
            it = touches_.end() - 1;
        }
        const bool ended = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
        Process(*it, t.position, t.phase == TouchPhase::Began, ended);
        if (ended) {
            // The record goes; Process may have grown the list, so look the finger up again.
            const int id = t.fingerId;
            touches_.erase(std::remove_if(touches_.begin(), touches_.end(),
                                          [id](const TouchRecord& r) { return r.id == id; }),
                           touches_.end());
        }
    }
    // Touches take precedence: the mouse is handled only in frames without any.
    if (input.touchCount() > 0) {
        return;
    }
    const Vector2 pos{input.mousePosition().x, input.mousePosition().y};
    const bool held = input.GetMouseButton(0);
    // Comparing with the last handled state finds the changes: newly held begins a press, and the
    // first frame no longer held ends it. Hovering is followed only while the button is up.
    if (held && !mouseHeld_) {
        Process(mouse_, pos, true, false);
    } else if (held || mouseHeld_) {
        Process(mouse_, pos, false, !held);
    } else {
        mouse_.pos = pos;
        Hover(mouse_, Raycast(pos));
    }
    mouseHeld_ = held;
}

// Without a target the message goes to the button's own object; an empty function name sends
// nothing.
void ButtonMessage::Send() {
    GameObject* to = target.Get() != nullptr ? target.Get() : &gameObject();
    if (!functionName.empty()) {
        to->SendMessage(functionName);
    }
}

// Process sends the release to the pressed object even after a drag or away from it, so OnRelease
// fires where OnClick wouldn't.
void ButtonMessage::OnPress(bool pressed) {
    if (enabled() &&
        ((pressed && trigger == Trigger::OnPress) || (!pressed && trigger == Trigger::OnRelease))) {
        Send();
    }
}

void ButtonMessage::OnClick() {
    if (enabled() && trigger == Trigger::OnClick) {
        Send();
    }
}

// Hover events come from the mouse alone, so the two hover triggers don't fire for touches.
void ButtonMessage::OnHover(bool over) {
    if (enabled() &&
        ((over && trigger == Trigger::OnMouseOver) || (!over && trigger == Trigger::OnMouseOut))) {
        Send();
    }
}

}  // namespace Platform::Ui
