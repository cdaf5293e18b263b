#pragma once
// The user-agreement dialog with its agree box, accept button and privacy text (EULAManager,
// PrivacyDialog), and two hooks present but inert: rate-the-app (RateUs) and advertising
// (AdsHelper). The agreement's entry accepts at once without showing anything; the dialog's
// buttons work where a scene shows it. The toolkit's buttons are reached through ButtonHooks
// until the widgets exist; absent hooks leave only the state below.

#include <functional>
#include <string>
#include <string_view>

#include "foundation/client/singleton.h"
#include "platform/scene/component.h"
#include "platform/scene/object.h"

namespace Platform {
class GameObject;
}

namespace BrasskeepApp {

class PrivacyDialog final : public Platform::Component {
  public:
    Platform::ObjectRef<Platform::GameObject> rootObject;
    Platform::ObjectRef<Platform::GameObject> textScrollView;
    Platform::ObjectRef<Platform::GameObject> closeButton;
    Platform::ObjectRef<Platform::GameObject> title;
    Platform::ObjectRef<Platform::GameObject> text;

    // Shows the dialog with its text scrolled back to the start; the back key closes it.
    void Show(bool updateText);
    void OnCloseButtonClick();

  private:
    bool _inited = false;
};

class EULAManager final : public SingletonOneScene<EULAManager> {
  public:
    struct ButtonHooks {
        std::function<void(Platform::GameObject& button, bool enabled)> setEnabled;
        std::function<void(Platform::GameObject& button, bool highlighted)> setHighlight;
    };
    static ButtonHooks SetButtonHooks(ButtonHooks hooks);

    static constexpr std::string_view PLAYER_PREF_STRING = "user_accepted_eula";

    Platform::ObjectRef<Platform::GameObject> eulaDialog;
    Platform::ObjectRef<Platform::GameObject> readButton;
    Platform::ObjectRef<Platform::GameObject> acceptButton;
    Platform::ObjectRef<Platform::GameObject> agreeCheckBox;
    Platform::ObjectRef<PrivacyDialog> privacyDialog;

    void ShowEULA(const std::function<void()>& acceptCallback) const;
    void OnAcceptButtonPressed();
    void OnReadButtonPressed();
    void OnAgreeClick(const std::string& sender);
    void UpdateCheckBox();

    bool agree() const { return _agree; }
    bool acceptEnabled() const { return acceptEnabled_; }

  private:
    static inline ButtonHooks _buttons;
    std::function<void()> _onAcceptButtonPressed;
    bool _agree = false;
    bool acceptEnabled_ = false;
};

class RateUs final : public Platform::Component {
  public:
    static constexpr std::string_view REVIEW_URL = "";

    void OpenRateAppDialog() {}
    void OnDialogEvent(int /*e*/) {}
    static void IncreaceLaunchCount() {}
    static bool IsTimeToRate() { return false; }

    bool isMainInstance = false;
    std::string appleAppId;
    std::string androidAppUrl;
};

class AdsHelper final : public SingletonCrossScene<AdsHelper> {};

}  // namespace BrasskeepApp
