/*
 * Common groundwork for the playback logics: preparing one binds it to a unit and card and
 * registers it on that unit, and clearing takes the registration away again.
 */
#include "battle/logic/abstract_logic.h"

#include <utility>

#include "battle/logic/logic_host.h"
#include "battle/logic/logic_processor.h"
#include "battle/views/i_unit.h"

namespace BrasskeepClient {

void AbstractLogic::Prepare(IUnit* unit, Card card, std::int32_t cardIndex, bool isMainLogic,
                            std::int32_t /*actionPoints*/) {
    // A repeated Prepare unlinks the earlier unit first, so that unit does not keep pointing at a
    // logic that now drives another.
    if (_unit != nullptr) {
        _unit->SetCurrentLogic(nullptr);
    }
    _card = std::move(card);
    _unit = unit;
    _cardIndex = cardIndex;
    _isMainLogic = isMainLogic;
    // Assigned either way, so preparing again with a unit and a card revives an ended logic.
    _isEnd = _unit == nullptr || _card == nullptr;
    if (_unit != nullptr) {
        _unit->SetCurrentLogic(this);
    }
}

void AbstractLogic::Clear() {
    _receivedGameEndedEvent = false;
    if (_unit != nullptr) {
        _unit->SetCurrentLogic(nullptr);
    }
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
