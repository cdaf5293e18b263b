/*
 * Names the dialogs and keeps, in memory, both the dialogs now visible and the history of those
 * shown.
 */
#include "services/connection/connection_screen.h"

#include <algorithm>

namespace BrasskeepServer {

std::string_view EnumName(ConnectionDialog dialog) {
    // The order must follow the enum's values, since the value is the index.
    static constexpr std::string_view names[] = {"Status", "ConnectionFailed", "DisconnectedFromServer",
                                                 "WrongBuild", "ServersUnavailable"};
    const auto index = static_cast<std::size_t>(dialog);
    return index < std::size(names) ? names[index] : std::string_view{};
}

void RecordedConnectionScreen::SetDialogActive(ConnectionDialog dialog, bool active) {
    const auto found = std::find(visible_.begin(), visible_.end(), dialog);
    if (!active) {
        if (found != visible_.end()) {
            visible_.erase(found);
        }
        return;
    }
    // The history grows even for a visible dialog: showing Status twice leaves two entries here
    // and one in visible_.
    shown.push_back(dialog);
    if (found == visible_.end()) {
        visible_.push_back(dialog);
    }
}

void RecordedConnectionScreen::Clear() {
    shown.clear();
    statusText.clear();
    visible_.clear();
}

}  // namespace BrasskeepServer
