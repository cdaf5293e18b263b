/*
 * Hands the form's texts to the mail sender and calls that sender's Update from its own, so
 * finished sends are reported on the thread that runs this component's frames.
 */
#include "app/mail/mail_screen_ui.h"

#include "app/mail/smtp_mail_sender.h"
#include "foundation/core/log.h"
#include "platform/scene/game_object.h"

namespace BrasskeepApp {

void MailScreenUI::ShowScreen(bool value) {
    gameObject().SetActive(value);
}

void MailScreenUI::SendMail() {
    if (mailSender == nullptr) {
        BrasskeepServer::Log::Error("MailScreenUI: no mail sender");
        return;
    }
    mailSender->SendEmail(sender, message);
}

void MailScreenUI::Update() {
    if (mailSender != nullptr) {
        mailSender->Update();
    }
}

}  // namespace BrasskeepApp
