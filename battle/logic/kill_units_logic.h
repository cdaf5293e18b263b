#pragma once
// KillUnitsLogic: plays a group of units dying at once (a scripted effect or a card that removes
// every unit of a kind). It kills each listed unit on the client's copy with itself as the killer,
// lets the damage and death animations run, and ends when they have reported and finished. A
// group whose views never report (no animation sends a damage or death notification) ends after
// CONFIRM_TIMEOUT seconds, so the playback queue cannot stall on it.

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/logic/abstract_logic.h"

namespace BrasskeepServer {
class KillUnitsEvent;
}  // namespace BrasskeepServer

namespace BrasskeepClient {

class KillUnitsLogic final : public AbstractLogic {
  public:
    enum class State : std::uint8_t {
        None = 0,
        GoToUnit = 1,
        KillUnits = 2,
        WaitEndAllAnimations = 3,
        RestoreCamera = 4
    };
    static constexpr float CONFIRM_TIMEOUT = 3.0f;

    KillUnitsLogic(ILogicHost& host, LogicProcessor& processor) : AbstractLogic(host, processor) {}

    // True for a null event; otherwise only when the host has a unit for every id.
    static bool IsEventValid(ILogicHost& host, const BrasskeepServer::KillUnitsEvent* e);

    // Both refuse: a kill is prepared from its kill event.
    void Prepare(IUnit* unit, Card card, std::int32_t cardIndex, bool isMainLogic,
                 std::int32_t actionPoints) override;
    void Prepare(const std::shared_ptr<BrasskeepServer::CardUsedEvent>& e, bool isMainLogic) override;
    void Prepare(const std::shared_ptr<BrasskeepServer::KillUnitsEvent>& e, bool isMainLogic);
    void SetDamageWeaponId(std::int32_t weaponId) { _weaponId = weaponId; }
    void Clear() override;
    void Update() override;
    void OnEvent(GameLogicEvents eventId, const GameLogicEventArgs& args) override;
    bool CanBeCanceled() const override { return false; }
    void OnServerResponse(const BrasskeepServer::AbstractResponse& /*response*/) override {}
    void OnServerEvent(const BrasskeepServer::AbstractEvent& /*e*/) override {}

    State GetCurrentState() const { return _state; }
    IUnit* GetFocusUnit() const { return _unit; }

    bool needRestoreCameraPosition = false;

  private:
    State _state = State::None;
    std::vector<IUnit*> _units;
    std::vector<IUnit*> _damagedUnits;
    bool _confirmed = false;
    float _waited = 0.0f;
    std::int32_t _weaponId = -1;
};

}  // namespace BrasskeepClient
