#pragma once
// A component: behaviour attached to one GameObject, which owns it. Every component receives the
// lifecycle calls below (all empty by default), in this engine's order:
//   Awake       once, when its object is first active in a loaded scene (at once for AddComponent)
//   OnEnable    each time it becomes enabled and active
//   Start       once, before its first Update
//   FixedUpdate on each fixed step; Update for all, then LateUpdate for all, every frame
//   OnDisable   each time it stops being enabled and active; OnDestroy before it is freed (if awoken)
// Within a frame components are called in creation order.

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/scene/message.h"
#include "platform/scene/object.h"
#include "platform/scene/routine.h"

namespace Platform {

class Engine;
class GameObject;
class Transform;

class Component : public Object {
  public:
    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    Engine& engine() const;
    const std::string& tag() const;
    bool CompareTag(std::string_view tag) const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool isActiveAndEnabled() const;

    template <class T>
    T* GetComponent() const;

    // Routines owned by this component (see routine.h).
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();

    // Calls the named method after delay seconds of scaled time; unknown names log an error then.
    void Invoke(const std::string& method, float delay);
    void CancelInvoke();
    void CancelInvoke(const std::string& method);
    bool IsInvoking(const std::string& method) const;

    bool AnswersMessage(std::string_view name) const;
    // Calls this component's handler; returns whether it had one.
    bool ReceiveMessage(std::string_view name, const MessageArg& arg);

    std::string ToString() const override;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void FixedUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationQuit() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationFocus(bool /*focused*/) {}

  protected:
    Component() = default;
    // Copies the settings; the copy is unattached, not awoken and runs no routines.
    Component(const Component& other);

    template <class T, class M>
    void AnswerMessage(std::string name, M T::*method) {
        messages_.emplace_back(std::move(name), Detail::MakeHandler<T>(method));
    }

  private:
    friend class GameObject;
    friend class Engine;

    // The frame phases a type may do work in: those it (or a base below Component) declares. A
    // name the type's own scope can't resolve plainly (overloads, several bases) counts as declared.
    enum Phase : std::uint8_t { kFixedUpdate = 1, kUpdate = 2, kLateUpdate = 4, kAllPhases = 7 };
    template <class T>
    static constexpr std::uint8_t PhasesOf() {
        std::uint8_t phases = kAllPhases;
        if constexpr (requires {
                          requires std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>;
                      }) {
            phases &= ~kFixedUpdate;
        }
        if constexpr (requires { requires std::is_same_v<decltype(&T::Update), void (Component::*)()>; }) {
            phases &= ~kUpdate;
        }
        if constexpr (requires {
                          requires std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>;
                      }) {
            phases &= ~kLateUpdate;
        }
        return phases;
    }

    using Cloner = std::unique_ptr<Component> (*)(const Component&);

    GameObject* owner_ = nullptr;
    Cloner cloner_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;  // Awake ran and OnDestroy did not yet
    bool started_ = false;
    bool enabledCalled_ = false;  // OnEnable ran and OnDisable did not yet
    bool destroying_ = false;
    std::uint8_t phases_ = kAllPhases;
    std::vector<std::pair<std::string, MessageHandler>> messages_;
};

}  // namespace Platform
