#include "battle/logic/abstract_logic.h"

#include <utility>

#include "battle/logic/logic_host.h"
#include "battle/logic/logic_processor.h"

namespace BrasskeepClient {

void AbstractLogic::Prepare(IUnit* unit, Card card, std::int32_t cardIndex, bool isMainLogic,
                            std::int32_t /*actionPoints*/) {
    _card = std::move(card);
    _unit = unit;
    _cardIndex = cardIndex;
    _isMainLogic = isMainLogic;
    _isEnd = _unit == nullptr || _card == nullptr;
}

void AbstractLogic::Clear() {
    _receivedGameEndedEvent = false;
}

void AbstractLogic::SetUnitsStatsVisible(bool visible) {
    if (!_prepareFromServerEvent) {
        host_.SetUnitsStatsVisible(visible);
    }
}

void AbstractLogic::SetLockInput(bool val) {
    processor_.SetCameraInputLock(this, val);
}

}  // namespace BrasskeepClient
