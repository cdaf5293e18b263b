#pragma once
// The back key (reported as Escape): it closes the topmost open popup or, with none open, runs the
// latest back action a screen registered, once per frame the key goes down. One controller for
// the process, kept across scenes. HardwareButtonIntercept lets a scene object answer the back or
// the menu key with a named message.

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "foundation/client/singleton.h"
#include "platform/scene/component.h"
#include "platform/scene/object.h"

namespace BrasskeepApp {

// A back action. Two are equal when they call the same member function on the same object, so a
// screen removes its action by binding an equal one. An action bound to a scene object looks at
// it through an ObjectRef; any other object must outlive its actions on the stack.
class FuncBack {
  public:
    template <class T>
    static FuncBack Bind(T& object, void (T::*method)()) {
        FuncBack f;
        f.object_ = &object;
        f.method_ = typeid(T).name();
        f.method_.append(reinterpret_cast<const char*>(&method), sizeof method);
        if constexpr (std::is_base_of_v<Platform::Object, T>) {
            // A scene object's action whose object is gone does nothing.
            f.call_ = [ref = Platform::ObjectRef<T>(&object), method] {
                if (T* o = ref.Get()) {
                    (o->*method)();
                }
            };
        } else {
            f.call_ = [&object, method] { (object.*method)(); };
        }
        return f;
    }
    void operator()() const { call_(); }
    bool operator==(const FuncBack& other) const {
        return object_ == other.object_ && method_ == other.method_;
    }

  private:
    const void* object_ = nullptr;
    std::string method_;
    std::function<void()> call_;
};

class HardwareButtonController final : public SingletonCrossScene<HardwareButtonController> {
  public:
    static constexpr const char* BACK_KEY = "escape";

    // Nothing: asking for the instance creates the controller.
    void Init() {}
    // Pushes the popup unless it is already on the stack (where it keeps its place).
    void Subscribe(Platform::GameObject& popup);
    void Unsubscribe(Platform::GameObject& popup);
    void Subscribe(FuncBack act);
    void Unsubscribe(const FuncBack& act);
    void Subscribe(const std::string& name, FuncBack listener);
    void Unsubscribe(const std::string& name);
    void Reset();
    bool isTutorial() const { return _istut; }
    void SetIsTutorial(bool value) { _istut = value; }
    void OnDialogEvent(int /*e*/) {}

    std::size_t PopupCount() const { return _popups.size(); }
    std::size_t BackActionCount() const { return _back_actions.size(); }

    void Update() override;

  private:
    // One step of the back key; false when it only dropped a popup that was already closed.
    bool HandleEscape();

    std::map<std::string, FuncBack> _listeners;
    std::vector<Platform::ObjectRef<Platform::GameObject>> _popups;
    std::vector<FuncBack> _back_actions;
    bool _istut = false;
};

class HardwareButtonIntercept final : public Platform::Component {
  public:
    enum class Button { Back = 0, Menu = 1 };
    static constexpr const char* MENU_KEY = "menu";

    Platform::ObjectRef<Platform::GameObject> target;
    std::string functionName;
    Button button = Button::Back;

    void Update() override;

  private:
    // The message goes with the sender's name: a message carries no object.
    void Send();
};

}  // namespace BrasskeepApp
