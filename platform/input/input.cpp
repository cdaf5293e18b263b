/*
 * Steps the input state once per frame and answers queries that compare the current frame with the
 * previous one. BeginFrame must run once per frame, before the queries, or button and key edges
 * would repeat or be missed.
 */
#include "platform/input/input.h"

#include <algorithm>

namespace Platform {

void Input::BeginFrame() {
    reset_ = false;
    // Saved before current_ is replaced; down, up and pointer movement are differences between the
    // two.
    previous_ = current_;
    if (!queued_.empty()) {
        current_ = std::move(queued_.front());
        queued_.pop_front();
        return;
    }
    // Nothing was queued: held buttons and keys stay, but one-frame values such as the wheel must
    // not repeat.
    current_.scroll = 0.0f;
    std::erase_if(current_.touches, [](const Touch& t) {
        return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    });
    for (Touch& t : current_.touches) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = {};
    }
}

float Input::GetAxis(std::string_view axis) const {
    if (axis == "Mouse ScrollWheel") {
        return current_.scroll;
    }
    if (axis == "Mouse X") {
        return current_.mousePosition.x - previous_.mousePosition.x;
    }
    if (axis == "Mouse Y") {
        return current_.mousePosition.y - previous_.mousePosition.y;
    }
    return 0.0f;
}

int Input::AddUiElement(ScreenRect area) {
    const int id = nextUiElementId_++;
    uiElements_.push_back({id, area});
    return id;
}

void Input::RemoveUiElement(int id) {
    std::erase_if(uiElements_, [id](const UiElement& e) { return e.id == id; });
}

bool Input::IsOverUiElement(Vector2 point) const {
    return std::any_of(uiElements_.begin(), uiElements_.end(),
                       [point](const UiElement& e) { return e.area.Contains(point); });
}

bool Input::HasKey(const InputFrame& f, const std::string& key) {
    return std::find(f.keysHeld.begin(), f.keysHeld.end(), key) != f.keysHeld.end();
}

}  // namespace Platform
