#pragma once
// UseCardLogic: plays one use of an attack, ability or active-equipment card. The server has
// already decided the outcome (the card-use event's processor, every roll calculated); the logic
// turns the user to the target, starts the attack animation, lets the animation's hit moments
// drive the effects controller, and at the first hit replays the server's processor on the
// client's copy of the level, so damage, deaths and statuses appear when the blow lands. It ends
// when the attack and every take-damage or death animation it caused are over; a use whose
// animation never hits is replayed once the attack animation has ended.

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/logic/abstract_logic.h"
#include "battle/logic/use_effects_controller.h"

namespace BrasskeepServer {
class CellData;
class UseCardProcessor;
}  // namespace BrasskeepServer

namespace BrasskeepClient {

class Cell;
class IUnitAnimation;
class IWeapon;

class UseCardLogic final : public AbstractLogic {
  public:
    enum class State : std::uint8_t {
        SelectTarget = 0,
        RotateToTarget = 1,
        MoveCamera = 2,
        ReadyToUse = 3,
        Using = 4,
        RestoreCamera = 5,
    };

    UseCardLogic(ILogicHost& host, LogicProcessor& processor)
        : AbstractLogic(host, processor), _effectsController(host) {}

    void Prepare(IUnit* unit, Card card, std::int32_t cardIndex, bool isMainLogic,
                 std::int32_t actionPoints) override;
    void Prepare(const std::shared_ptr<BrasskeepServer::CardUsedEvent>& e, bool isMainLogic) override;
    void Clear() override;
    void Update() override;
    void OnEvent(GameLogicEvents eventId, const GameLogicEventArgs& args) override;
    bool CanBeCanceled() const override { return _state == State::SelectTarget; }
    void OnServerResponse(const BrasskeepServer::AbstractResponse& response) override;
    void OnServerEvent(const BrasskeepServer::AbstractEvent& /*e*/) override {}

    State GetCurrentState() const { return _state; }
    const std::vector<IUnit*>& GetTargets() const { return _targets; }
    bool IsReplayed() const { return _replayed; }

  private:
    bool NeedUseWeapon() const;
    bool NeedRotateToTarget() const;
    void PrepareActions(std::shared_ptr<BrasskeepServer::UseCardProcessor> processor);
    void GrabTargets();
    void StartRotateToTarget();
    void Use();
    void UpdateUse();
    void UseCard();

    IWeapon* _weapon = nullptr;
    IUnitAnimation* _unitAnimation = nullptr;
    std::shared_ptr<BrasskeepServer::UseCardProcessor> _useCardProcessor;
    bool _paramsCalculated = false;
    bool _replayed = false;
    std::vector<IUnit*> _damagedUnits;
    std::vector<IUnit*> _targets;
    Cell* _targetCell = nullptr;
    BrasskeepServer::CellData* _targetCellData = nullptr;
    State _state = State::SelectTarget;
    UseEffectsController _effectsController;
    bool _isProcessingUse = false;
};

}  // namespace BrasskeepClient
