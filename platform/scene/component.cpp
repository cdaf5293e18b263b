/*
 * Forwards a component's requests to its owner and the engine, and keeps its enabled state in step
 * with its callbacks. Routines and invokes are held by the engine and found again by instance ID.
 * The forwarding calls need an owner.
 */
#include "platform/scene/component.h"

#include "platform/core/engine.h"
#include "platform/core/type_name.h"

namespace Platform {

// owner_ and enabledCalled_ are not in this list, so the copy does not take over the source's
// place on an object or its record of having been enabled.
Component::Component(const Component& other)
    : Object(other),
      cloner_(other.cloner_),
      enabled_(other.enabled_),
      phases_(other.phases_),
      messages_(other.messages_) {}

Transform& Component::transform() const {
    return owner_->transform();
}
Engine& Component::engine() const {
    return owner_->engine();
}
const std::string& Component::tag() const {
    return owner_->tag();
}
bool Component::CompareTag(std::string_view tag) const {
    return owner_->CompareTag(tag);
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && owner_ != nullptr && owner_->live_ && !destroying_;
}

// The flag changes before callbacks run, so a nested call with the same value returns at once.
// Without a live owner only the flag is recorded.
void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) {
        return;
    }
    enabled_ = enabled;
    if (owner_ == nullptr || !owner_->live_) {
        return;
    }
    if (enabled) {
        owner_->ActivateComponent(*this);
    } else if (enabledCalled_) {
        // Cleared before the call, so code inside OnDisable already finds it unset.
        enabledCalled_ = false;
        OnDisable();
    }
}

RoutineHandle Component::StartRoutine(Routine routine) {
    return engine().StartRoutine(*this, std::move(routine));
}
void Component::StopRoutine(RoutineHandle handle) {
    engine().StopRoutine(GetInstanceID(), handle);
}
void Component::StopAllRoutines() {
    engine().StopRoutines(GetInstanceID());
}

void Component::Invoke(const std::string& method, float delay) {
    engine().Invoke(*this, method, delay);
}
void Component::CancelInvoke() {
    engine().CancelInvokes(GetInstanceID(), nullptr);
}
void Component::CancelInvoke(const std::string& method) {
    engine().CancelInvokes(GetInstanceID(), &method);
}
bool Component::IsInvoking(const std::string& method) const {
    return engine().IsInvoking(GetInstanceID(), method);
}

bool Component::AnswersMessage(std::string_view name) const {
    for (const auto& [n, handler] : messages_) {
        if (n == name) {
            return true;
        }
    }
    return false;
}

// Only the first handler with the name runs. After it returns, no member is touched, since the
// component may be gone.
bool Component::ReceiveMessage(std::string_view name, const MessageArg& arg) {
    for (const auto& [n, handler] : messages_) {
        if (n == name) {
            // Copied first: the handler may change the table (or destroy this component).
            const MessageHandler call = handler;
            call(*this, arg);
            return true;
        }
    }
    return false;
}

std::string Component::ToString() const {
    // typeid(*this) names the derived class; a component without an owner falls back to its own
    // name.
    return (owner_ != nullptr ? owner_->name() : name()) + " (" + TypeName(typeid(*this)) + ")";
}

}  // namespace Platform
