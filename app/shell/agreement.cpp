/*
 * Runs the agreement dialog from one flag: the agree box toggles it, the accept button obeys it,
 * and acceptance is written to the settings store.
 */
#include "app/shell/agreement.h"

#include "app/shell/hardware_buttons.h"
#include "foundation/client/settings_keys.h"
#include "platform/core/engine.h"
#include "platform/settings/settings_store.h"

namespace BrasskeepApp {

// Stops the build if the public constant and the settings key drift apart, since reads and writes
// go through the key alone.
static_assert(EULAManager::PLAYER_PREF_STRING == SettingsKeys::UserAcceptedEula.key);

void PrivacyDialog::Show(bool updateText) {
    if (updateText) {
        _inited = false;
    }
    // Without a root object nothing is shown, though a requested text update has already cleared
    // _inited.
    if (!rootObject) {
        return;
    }
    rootObject->SetActive(true);
    if (textScrollView) {
        textScrollView->transform().SetLocalPosition({});
    }
    if (HardwareButtonController* controller = HardwareButtonController::Instance()) {
        controller->Subscribe(*rootObject);
    }
}

void PrivacyDialog::OnCloseButtonClick() {
    if (rootObject) {
        rootObject->SetActive(false);
    }
}

EULAManager::ButtonHooks EULAManager::SetButtonHooks(ButtonHooks hooks) {
    return std::exchange(_buttons, std::move(hooks));
}

void EULAManager::ShowEULA(const std::function<void()>& acceptCallback) const {
    if (acceptCallback) {
        acceptCallback();
    }
}

void EULAManager::OnAcceptButtonPressed() {
    Platform::SettingsStore& settings = engine().settings();
    [[maybe_unused]] const int accepted = SettingsKeys::Read(settings, SettingsKeys::UserAcceptedEula);
    // The flag is tested here as well as on the button, because without a setEnabled hook the
    // button's look never changes.
    if (!_agree) {
        return;
    }
    // Stored before the dialog hides and the callback runs, so the callback already finds the
    // acceptance in the settings.
    SettingsKeys::Write(settings, SettingsKeys::UserAcceptedEula, 1);
    if (eulaDialog) {
        eulaDialog->SetActive(false);
    }
    if (_onAcceptButtonPressed) {
        _onAcceptButtonPressed();
    }
}

void EULAManager::OnReadButtonPressed() {
    if (PrivacyDialog* dialog = privacyDialog.Get()) {
        dialog->Show(false);
    }
}

void EULAManager::OnAgreeClick(const std::string& /*sender*/) {
    _agree = !_agree;
    UpdateCheckBox();
}

void EULAManager::UpdateCheckBox() {
    // Kept even when no hook or button is present, so acceptEnabled() still follows the box.
    acceptEnabled_ = _agree;
    if (acceptButton && _buttons.setEnabled) {
        _buttons.setEnabled(*acceptButton, _agree);
    }
    if (agreeCheckBox && _buttons.setHighlight) {
        _buttons.setHighlight(*agreeCheckBox, _agree);
    }
}

}  // namespace BrasskeepApp
