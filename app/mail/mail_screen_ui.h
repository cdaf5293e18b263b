#pragma once
// MailScreenUI: the feedback form. The sender's address and the message are the texts of its two
// input fields; the send button sends them through the scene's mail sender, whose outcome comes
// back on this object's frames. The form stays open after a send and keeps its texts.

#include <string>

#include "platform/scene/component.h"

namespace BrasskeepApp {

class SmtpMailSender;

class MailScreenUI final : public Platform::Component {
  public:
    // The texts of the input fields, as typed.
    std::string sender;
    std::string message;
    // Only looks: the sender outlives the form.
    SmtpMailSender* mailSender = nullptr;

    void ShowScreen(bool value);
    void SendMail();

    void Update() override;
};

}  // namespace BrasskeepApp
