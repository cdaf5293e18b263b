#pragma once
// What the connection scene shows while the flow runs: its dialogs, one at a time, and a status
// label that logs the progress. The flow drives it through IConnectionScreen, which the scene's
// widgets fill; until they exist RecordedConnectionScreen keeps what would be shown, so the flow
// can be followed (and tested) without a screen.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace BrasskeepServer {

enum class ConnectionDialog : std::int32_t {
    Status = 0,                  // connecting
    ConnectionFailed = 1,        // no connection; its button starts again at the login server
    DisconnectedFromServer = 2,  // a disconnect the flow did not ask for
    WrongBuild = 3,              // the client is too old for the servers
    ServersUnavailable = 4,      // maintenance or another login refusal
};

std::string_view EnumName(ConnectionDialog dialog);

class IConnectionScreen {
  public:
    virtual ~IConnectionScreen() = default;
    // Shows or hides the dialog (through its show-hide animation when it has one).
    virtual void SetDialogActive(ConnectionDialog dialog, bool active) = 0;
    // None when the scene has no status label.
    virtual std::optional<std::string> StatusText() const = 0;
    virtual void SetStatusText(std::string text) = 0;

  protected:
    IConnectionScreen() = default;
    IConnectionScreen(const IConnectionScreen&) = default;
    IConnectionScreen& operator=(const IConnectionScreen&) = default;
};

class RecordedConnectionScreen final : public IConnectionScreen {
  public:
    void SetDialogActive(ConnectionDialog dialog, bool active) override;
    std::optional<std::string> StatusText() const override { return statusText; }
    void SetStatusText(std::string text) override { statusText = std::move(text); }

    // The dialogs showing now, in the order they were shown.
    const std::vector<ConnectionDialog>& Visible() const { return visible_; }
    void Clear();

    // Every dialog shown, in order, a dialog shown again counted again.
    std::vector<ConnectionDialog> shown;
    std::string statusText;

  private:
    std::vector<ConnectionDialog> visible_;
};

}  // namespace BrasskeepServer
