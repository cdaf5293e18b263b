/*
 * Places elements from their anchors and turns the polled pointer into presses, drags, clicks and
 * selection. Rectangles are not cached: screenRect climbs the parents on each call, so hit tests
 * and slider drags see the current layout. EventSystem::Update first refreshes the areas given to
 * the input, then compares the pointer's held state with the previous frame's to choose between
 * press, drag and release. A press also moves the selection, which gives an input field its focus,
 * and Submit passes typed text to that field. Controls report their results through CallBinding.
 */
#include "platform/ui/canvas.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/math/mathf.h"

namespace Platform::CanvasUi {

float Canvas::scaleFactor() const {
    return referenceResolution.y > 0.0f ? static_cast<float>(engine().screen().height) / referenceResolution.y
                                        : 1.0f;
}

ScreenRect Canvas::rect() const {
    return {0.0f, 0.0f, static_cast<float>(engine().screen().width),
            static_cast<float>(engine().screen().height)};
}

ScreenRect Element::screenRect() const {
    const Canvas* c = canvas();
    const float s = c != nullptr ? c->scaleFactor() : 1.0f;
    ScreenRect parent{0.0f, 0.0f, static_cast<float>(engine().screen().width),
                      static_cast<float>(engine().screen().height)};
    if (const GameObject* up = gameObject().parent()) {
        // Only the direct parent is asked for an element. If it has none, the whole canvas is the
        // parent rectangle, even when an element sits further up.
        if (const Element* e = up->GetComponent<Element>()) {
            parent = e->screenRect();
        } else if (c != nullptr) {
            parent = c->rect();
        }
    }
    const Vector2 aMin{parent.x + anchorMin.x * parent.width, parent.y + anchorMin.y * parent.height};
    const Vector2 aMax{parent.x + anchorMax.x * parent.width, parent.y + anchorMax.y * parent.height};
    // The anchors span part of the parent, and the size delta is added to that span. On a 2560 ×
    // 1440 screen with reference height 720 the scale is 2, so a centred 100 × 100 element with
    // both anchors and pivot at 0.5 becomes 200 × 200 at (1180, 620).
    const Vector2 size = (aMax - aMin) + sizeDelta * s;
    const Vector2 pivotAt{aMin.x + (aMax.x - aMin.x) * pivot.x + anchoredPosition.x * s,
                          aMin.y + (aMax.y - aMin.y) * pivot.y + anchoredPosition.y * s};
    return {pivotAt.x - pivot.x * size.x, pivotAt.y - pivot.y * size.y, size.x, size.y};
}

void BoundElement::CallBinding(const MessageArg& arg) {
    if (method.empty()) {
        return;
    }
    GameObject* to = target.Get() != nullptr ? target.Get() : &gameObject();
    to->SendMessage(method, arg);
}

void Button::OnPointerClick() {
    if (!interactable) {
        return;
    }
    if (onClickListener) {
        onClickListener();
    }
    CallBinding();
}

void Slider::SetValue(float v) {
    // The limits may be given in reverse, which makes a slider whose value falls from left to
    // right, so they are ordered for the clamp.
    float next = Mathf::Clamp(v, std::min(minValue, maxValue), std::max(minValue, maxValue));
    if (wholeNumbers) {
        next = std::round(next);
    }
    if (next == value_) {
        return;
    }
    // Stored before anyone is told, so a listener reads the new value, and one that sets the same
    // value again stops at the comparison above.
    value_ = next;
    if (onValueChangedListener) {
        onValueChangedListener(value_);
    }
    CallBinding(value_);
}

float Slider::normalizedValue() const {
    return maxValue != minValue ? (value_ - minValue) / (maxValue - minValue) : 0.0f;
}

void Slider::OnDrag(Vector2 screen) {
    if (!interactable) {
        return;
    }
    const ScreenRect r = screenRect();
    // A rectangle from x = 100 with width 200 and the pointer at 150 gives 0.25, which is 2.5 on a
    // range of 0 to 10. Without a width the minimum is used.
    const float t = r.width > 0.0f ? Mathf::Clamp01((screen.x - r.x) / r.width) : 0.0f;
    SetValue(minValue + (maxValue - minValue) * t);
}

void InputField::SetText(const std::string& text) {
    std::string kept;
    for (char c : text) {
        // A minus is accepted only while nothing has been kept, so "a-1b2" becomes "-12". Refused
        // characters are skipped before the limit is tested and do not count towards it.
        if (contentType == ContentType::IntegerNumber &&
            !(std::isdigit(static_cast<unsigned char>(c)) || (c == '-' && kept.empty()))) {
            continue;
        }
        if (characterLimit > 0 && static_cast<int>(kept.size()) >= characterLimit) {
            break;
        }
        kept.push_back(c);
    }
    text_ = std::move(kept);
}

void InputField::Append(const std::string& typed) {
    if (focused_) {
        // The joined text is filtered again as a whole, so a minus typed after digits is dropped
        // and the limit covers old and new characters together.
        SetText(text_ + typed);
    }
}

void InputField::OnSelect(bool selected) {
    const bool was = focused_;
    focused_ = selected;
    if (was && !selected) {
        CallBinding(text_);
    }
}

Element* EventSystem::Raycast(Vector2 screen) const {
    Element* best = nullptr;
    int bestOrder = 0;
    for (Canvas* canvas : engine().FindObjectsOfType<Canvas>()) {
        canvas->gameObject().VisitDepthFirst(false, [&](GameObject& o) {
            for (Element* e : o.GetComponents<Element>()) {
                // An equal order replaces the earlier hit, so within one canvas the element
                // visited last wins. A canvas with a lower order cannot take the hit from a higher
                // one.
                if (e->raycastTarget && e->enabled() && e->screenRect().Contains(screen) &&
                    (best == nullptr || canvas->sortingOrder >= bestOrder)) {
                    best = e;
                    bestOrder = canvas->sortingOrder;
                }
            }
            return true;
        });
    }
    return best;
}

InputField* EventSystem::focused() const {
    auto* field = dynamic_cast<InputField*>(selected_.Get());
    return field != nullptr && field->isFocused() ? field : nullptr;
}

void EventSystem::Submit(const std::string& typed) {
    if (InputField* field = focused()) {
        field->Append(typed);
    }
}

void EventSystem::Register() {
    Input& input = engine().input();
    // The areas are rebuilt from nothing on each update because elements may have moved or been
    // disabled; the old ids must go first or their areas would pile up.
    for (int id : registered_) {
        input.RemoveUiElement(id);
    }
    registered_.clear();
    for (Canvas* canvas : engine().FindObjectsOfType<Canvas>()) {
        canvas->gameObject().VisitDepthFirst(false, [&](GameObject& o) {
            for (Element* e : o.GetComponents<Element>()) {
                if (e->raycastTarget && e->enabled()) {
                    registered_.push_back(input.AddUiElement(e->screenRect()));
                }
            }
            return true;
        });
    }
}

void EventSystem::OnDisable() {
    for (int id : registered_) {
        engine().input().RemoveUiElement(id);
    }
    registered_.clear();
}

void EventSystem::Update() {
    Register();
    const Input& input = engine().input();
    bool held = false;
    Vector2 pos;
    if (input.touchCount() > 0) {
        const Touch& t = input.GetTouch(0);
        // An ended or cancelled touch is still listed but counts as released, so the release is
        // handled at the touch's last position.
        held = t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled;
        pos = t.position;
    } else {
        held = input.GetMouseButton(0);
        pos = {input.mousePosition().x, input.mousePosition().y};
    }
    if (held && !held_) {
        Element* hit = Raycast(pos);
        if (hit != selected_.Get()) {
            // The old element is deselected first, so an input field losing focus delivers its
            // text before the new element is selected. A press on empty space clears the
            // selection.
            if (Element* old = selected_.Get()) {
                old->OnSelect(false);
            }
            selected_ = hit;
            if (hit != nullptr) {
                hit->OnSelect(true);
            }
        }
        pressed_ = hit;
        pressPos_ = pos;
        if (hit != nullptr) {
            hit->OnPointerDown(pos);
        }
    } else if (held && held_) {
        if (Element* e = pressed_.Get(); e != nullptr && !(pos == pressPos_)) {
            e->OnDrag(pos);
        }
    } else if (!held && held_) {
        if (Element* e = pressed_.Get()) {
            e->OnPointerUp(pos);
            // A click needs the release to hit the element that took the press; sliding off it
            // before letting go gives only the pointer-up.
            if (Raycast(pos) == e) {
                e->OnPointerClick();
            }
        }
        pressed_ = nullptr;
    }
    held_ = held;
}

}  // namespace Platform::CanvasUi
