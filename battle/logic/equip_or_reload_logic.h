#pragma once
// EquipOrReloadLogic: plays an equip of a card into an equipment slot, or the reload of a slot's
// weapon: the change on the unit (its view and its rules unit), the matching sound, and a short
// pause with the player's input locked. A logic started by the local player sends the equip
// request itself and ends: the server's card-used event for it plays the change, once.

#include <cstdint>
#include <memory>

#include "battle/logic/abstract_logic.h"

namespace BrasskeepClient {

class EquipOrReloadLogic final : public AbstractLogic {
  public:
    enum class State : std::uint8_t { None = 0, EquipOrReload = 1, WaitingConfirm = 2, EndDelay = 3 };
    static constexpr float END_DELAY = 0.7f;

    EquipOrReloadLogic(ILogicHost& host, LogicProcessor& processor) : AbstractLogic(host, processor) {}

    void Prepare(IUnit* unit, Card card, std::int32_t cardIndex, bool isMainLogic,
                 std::int32_t actionPoints) override;
    void Prepare(const std::shared_ptr<BrasskeepServer::CardUsedEvent>& e, bool isMainLogic) override;
    // Refused before the logic has a unit and a card: "Logic not prepared!".
    void SetSlotIndex(std::int32_t slotIndex, bool reload) override;
    std::int32_t GetSlotIndex() const override { return _slotIndex; }
    void Clear() override;
    void Update() override;
    void OnEvent(GameLogicEvents /*eventId*/, const GameLogicEventArgs& /*args*/) override {}
    bool CanBeCanceled() const override { return false; }
    void OnServerResponse(const BrasskeepServer::AbstractResponse& response) override;
    void OnServerEvent(const BrasskeepServer::AbstractEvent& /*e*/) override {}
    bool HandedOver() const override { return _isEnd && _requestSent; }

    State GetCurrentState() const { return _state; }

  private:
    std::int32_t _slotIndex = -1;
    bool _reload = false;
    State _state = State::None;
    bool _confirmed = false;
    bool _requestSent = false;
    float _timer = 0.0f;
};

}  // namespace BrasskeepClient
