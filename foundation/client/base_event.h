/*
 * Gives event names a single spelling as compile-time string views, so code that raises an event
 * and code that waits for it can use the same constant.
 */
#pragma once
// Names of generic events.

#include <string_view>

class BaseEvent {
  public:
    // The class is only a scope for the constants; deleting the constructor keeps anyone from
    // creating an object of it.
    BaseEvent() = delete;

    static constexpr std::string_view READY = "ready";
    static constexpr std::string_view LOADED = "loaded";
    static constexpr std::string_view FAILED = "failed";
    static constexpr std::string_view CHANGED = "changed";
    static constexpr std::string_view COMPLETE = "complete";
    static constexpr std::string_view INITIALIZED = "initialized";
    static constexpr std::string_view NO = "no";
    static constexpr std::string_view YES = "yes";
    static constexpr std::string_view OPEN = "open";
    static constexpr std::string_view CLOSED = "close";
    static constexpr std::string_view CLICK = "click";
    static constexpr std::string_view DOUBLE_CLICK = "double_click";
    static constexpr std::string_view ANIMATION_STARTED = "animation_started";
    static constexpr std::string_view ANIMATION_COMPLETE = "animation_complete";
};
