/*
 * Plays an equip or a reload as a small state machine that SetSlotIndex starts and the per-frame
 * Update advances. Where the logic came from decides its path: a locally prepared one sends its
 * request on the first update and ends, while one prepared from a card-used event locks input,
 * changes the unit, plays a sound and waits out a short delay before unlocking. Either Prepare
 * must come before SetSlotIndex, which throws without a unit and a card.
 */
#include "battle/logic/equip_or_reload_logic.h"

#include <stdexcept>
#include <string>
#include <utility>

#include "battle/logic/logic_host.h"
#include "battle/views/i_unit.h"
#include "foundation/core/log.h"
#include "platform/scene/transform.h"
#include "protocol/core/abstract_response.h"
#include "protocol/events/battle_events.h"
#include "protocol/requests/battle_requests.h"
#include "services/link/server_request.h"

namespace BrasskeepClient {

void EquipOrReloadLogic::Prepare(IUnit* unit, Card card, std::int32_t cardIndex, bool isMainLogic,
                                 std::int32_t /*actionPoints*/) {
    AbstractLogic::Prepare(unit, std::move(card), cardIndex, isMainLogic, 1);
    // The base has already marked a logic without a unit or card as ended, and Update checks that
    // flag before it touches either.
    if (_isEnd) {
        return;
    }
    _slotIndex = -1;
    _confirmed = false;
    _requestSent = false;
    _reload = false;
    // Update idles in this state, so nothing plays until SetSlotIndex supplies the slot.
    _state = State::None;
}

void EquipOrReloadLogic::Prepare(const std::shared_ptr<BrasskeepServer::CardUsedEvent>& e, bool isMainLogic) {
    if (e == nullptr) {
        return;
    }
    if (e->id != BrasskeepServer::EventId::CardUsed) {
        BrasskeepServer::Log::Error("Wrong server event id for prepare : " + std::string(EnumName(e->id)));
        return;
    }
    IUnit* unit = host_.FindUnit(e->unitId);
    Card card = BrasskeepServer::GameData::CardsDB::Find(e->cardId);
    if (unit == nullptr || card == nullptr) {
        _isEnd = true;
        return;
    }
    // Set before SetSlotIndex runs, because the flag keeps the stat bars untouched there and later
    // steers Update away from sending a request.
    _prepareFromServerEvent = true;
    Prepare(unit, std::move(card), -1, isMainLogic, 1);
    SetSlotIndex(e->equipSlotIndex, e->action == BrasskeepServer::UseCardRequest::ACTION_RELOAD);
    // The event is itself the server's confirmation. This has to follow the other Prepare, which
    // resets the flag to false.
    _confirmed = true;
}

void EquipOrReloadLogic::SetSlotIndex(std::int32_t slotIndex, bool reload) {
    if (_unit == nullptr || _card == nullptr) {
        throw std::logic_error("Logic not prepared!");
    }
    _reload = reload;
    _slotIndex = slotIndex;
    host_.SetUnitControlsVisible(false);
    host_.SetUnitsHighlightVisible(false);
    SetUnitsStatsVisible(false);
    MoveCameraToPosition(_unit->GetTransform().position());
    _state = State::EquipOrReload;
}

void EquipOrReloadLogic::OnServerResponse(const BrasskeepServer::AbstractResponse& response) {
    if (response.code == BrasskeepServer::OperationCodes::UseCard) {
        _confirmed = true;
    }
}

void EquipOrReloadLogic::Update() {
    if (_isEnd || IsCameraMoveToPosition()) {
        return;
    }
    switch (_state) {
        case State::EquipOrReload:
            if (!_prepareFromServerEvent) {
                const BrasskeepServer::ServerUnit* rules = _unit->GetServerUnit();
                BrasskeepServer::ServerRequest::EquipCard(_cardIndex, _card != nullptr ? _card->id : -1,
                                                          _slotIndex, _reload,
                                                          rules != nullptr ? rules->id : 0, {});
                // Handed over: the change plays from the server's card-used event, which the driver
                // holds back while a logic runs; waiting for the answer here would wait for ever.
                _requestSent = true;
                _isEnd = true;
                return;
            }
            // Only the server-driven path reaches this lock, and EndDelay releases it. The change
            // itself waits for the next update at the earliest.
            SetLockInput(true);
            _state = State::WaitingConfirm;
            break;
        case State::WaitingConfirm:
            if (_confirmed) {
                const char* sound = nullptr;
                if (_reload) {
                    _unit->Reload(_slotIndex);
                    sound = "weapons_reload";
                } else {
                    _unit->Equip(_card, _slotIndex);
                    sound = "weapons_equip";
                }
                host_.PlayFxSoundAtPosition(sound, _unit->GetTransform().position());
                // Restarted here so that the pause is measured from the change and not from the
                // start of the logic.
                _timer = 0.0f;
                _state = State::EndDelay;
            }
            break;
        case State::EndDelay:
            _timer += host_.DeltaTime();
            // The comparison is strict and made once per frame, so the pause rounds up to whole
            // frames: with steps of 0.25 s the timer reads 0.25, 0.5, then 0.75, and the third
            // update ends the logic.
            if (_timer > END_DELAY) {
                SetLockInput(false);
                _isEnd = true;
            }
            break;
        case State::None:
            break;
    }
}

void EquipOrReloadLogic::Clear() {
    // The base call leaves the unit pointer set and only removes the unit's link to this logic.
    // The highlight and stat bars hidden by SetSlotIndex then come back, the bars only for a
    // locally started logic.
    AbstractLogic::Clear();
    host_.SetUnitsHighlightVisible(true);
    SetUnitsStatsVisible(true);
}

}  // namespace BrasskeepClient
