/*
 * Keeps one process-wide relay pointer, null at first; setting it returns the old one for later
 * restoring.
 */
#include "battle/driver/level_event_relay.h"

#include <utility>

namespace BrasskeepClient {

namespace {
ILevelEventRelay* gRelay = nullptr;
}  // namespace

ILevelEventRelay* SetLevelEventRelay(ILevelEventRelay* relay) {
    return std::exchange(gRelay, relay);
}

ILevelEventRelay* LevelEventRelay() {
    return gRelay;
}

}  // namespace BrasskeepClient
