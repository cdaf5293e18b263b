/*
 * Turns one press of the back key into at most one step back: the newest popup still open is
 * closed, and only with the popup stack empty does the newest back action run. Screens push and
 * remove entries through Subscribe and Unsubscribe, and Update works the stacks down through
 * HandleEscape. The intercept component polls the keys on its own and sends its target a message
 * instead.
 */
#include "app/shell/hardware_buttons.h"

#include <algorithm>

#include "platform/core/engine.h"

namespace BrasskeepApp {

void HardwareButtonController::Subscribe(Platform::GameObject& popup) {
    const bool held =
        std::any_of(_popups.begin(), _popups.end(),
                    [&](const Platform::ObjectRef<Platform::GameObject>& p) { return p.Get() == &popup; });
    if (!held) {
        _popups.emplace_back(&popup);
    }
}

void HardwareButtonController::Unsubscribe(Platform::GameObject& popup) {
    const auto found =
        std::find_if(_popups.begin(), _popups.end(),
                     [&](const Platform::ObjectRef<Platform::GameObject>& p) { return p.Get() == &popup; });
    if (found != _popups.end()) {
        _popups.erase(found);
    }
}

void HardwareButtonController::Subscribe(FuncBack act) {
    _back_actions.push_back(std::move(act));
}

void HardwareButtonController::Unsubscribe(const FuncBack& act) {
    // Actions are pushed without a duplicate check, unlike popups, so one subscribed twice needs
    // two removals; the older copy goes first.
    const auto found = std::find(_back_actions.begin(), _back_actions.end(), act);
    if (found != _back_actions.end()) {
        _back_actions.erase(found);
    }
}

void HardwareButtonController::Subscribe(const std::string& name, FuncBack listener) {
    _listeners.insert_or_assign(name, std::move(listener));
}

void HardwareButtonController::Unsubscribe(const std::string& name) {
    _listeners.erase(name);
}

// The named listeners and the tutorial flag stay as they are.
void HardwareButtonController::Reset() {
    _popups.clear();
    _back_actions.clear();
}

void HardwareButtonController::Update() {
    if (engine().input().GetKeyDown(BACK_KEY) && !_istut) {
        // Ends because a false return has always popped one popup. With open A, closed B and
        // destroyed C on the stack, one press drops C and B and closes A.
        while (!HandleEscape()) {
        }
    }
}

bool HardwareButtonController::HandleEscape() {
    if (!_popups.empty()) {
        Platform::GameObject* popup = _popups.back().Get();
        _popups.pop_back();
        if (popup == nullptr || !popup->activeSelf()) {
            return false;
        }
        popup->SetActive(false);
        return true;
    }
    if (!_back_actions.empty()) {
        // Taken off first, so an action that unsubscribes itself finds nothing to remove.
        const FuncBack action = std::move(_back_actions.back());
        _back_actions.pop_back();
        action();
    }
    // Having nothing to do also counts as handled, or the loop in Update would not end.
    return true;
}

void HardwareButtonIntercept::Update() {
    Platform::Input& input = engine().input();
    if (input.GetKeyDown(HardwareButtonController::BACK_KEY) && button == Button::Back) {
        Send();
        input.ResetInputAxes();
    }
    if (input.GetKeyDown(MENU_KEY) && button == Button::Menu) {
        Send();
        input.ResetInputAxes();
    }
}

void HardwareButtonIntercept::Send() {
    if (functionName.empty()) {
        return;
    }
    // The fallback to the component's own object is stored, so later sends go there too.
    if (!target) {
        target = Platform::ObjectRef<Platform::GameObject>(&gameObject());
    }
    target->SendMessage(functionName, gameObject().name(), Platform::SendMessageOptions::DontRequireReceiver);
}

}  // namespace BrasskeepApp
