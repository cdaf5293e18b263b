#pragma once
// The battle client reaches the scene's views (presentation, above it) only through the interfaces
// of this folder. Each real view is a scene component that also implements its interface, so the
// engine finds it by interface and the view dies with its object. ViewRef keeps a view across
// frames the way ObjectRef keeps a component: it reads null once the view's object is gone.

#include <type_traits>

#include "platform/scene/component.h"
#include "platform/scene/game_object.h"

namespace BrasskeepClient {

// The component behind a view; null for null or for a view that is no component.
template <class I>
auto* ViewComponent(I* view) {
    using C = std::conditional_t<std::is_const_v<I>, const Platform::Component, Platform::Component>;
    return dynamic_cast<C*>(view);
}

// The scene object of a view; null as above.
template <class I>
Platform::GameObject* ViewObject(I* view) {
    auto* component = ViewComponent(view);
    return component != nullptr ? &component->gameObject() : nullptr;
}

template <class I>
class ViewRef {
  public:
    ViewRef() = default;
    ViewRef(I* view) : component_(ViewComponent(view)), view_(view) {}  // NOLINT

    I* Get() const { return component_ ? view_ : nullptr; }
    I* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    friend bool operator==(const ViewRef& a, const ViewRef& b) { return a.Get() == b.Get(); }
    friend bool operator==(const ViewRef& a, const I* b) { return a.Get() == b; }

  private:
    Platform::ObjectRef<Platform::Component> component_;
    I* view_ = nullptr;
};

}  // namespace BrasskeepClient
