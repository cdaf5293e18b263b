#pragma once
// UseCardLogic: plays one use of an attack, ability or active-equipment card. The server has
// already decided the outcome (the card-use event's processor, every roll calculated); the logic
// turns the user to the target, starts the attack animation, lets the animation's hit moments
// drive the effects controller, and at the first hit replays the server's processor on the
// client's copy of the level, so damage, deaths and statuses appear when the blow lands. It ends
// when the attack and every take-damage or death animation it caused are over; a use whose
// animation never hits is replayed once the attack animation has ended.
//
// Started from a card the player prepares, the logic first runs the card's target selection and
// then sends the use request itself. The server answers it with the same card-use event that
// every other use arrives as, and that event's logic plays it: the local logic ends once its
// request is out, so one use is replayed on the copy once, and the event (which the driver holds
// back while a logic runs) is not kept waiting behind it.

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/logic/abstract_logic.h"
#include "battle/logic/use_effects_controller.h"
#include "battle/selection/select_logic.h"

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
    bool HandedOver() const override { return _isEnd && _requestSent && !_paramsCalculated; }

    State GetCurrentState() const { return _state; }
    const std::vector<IUnit*>& GetTargets() const { return _targets; }
    bool IsReplayed() const { return _replayed; }
    SelectLogic* GetSelectLogic() const { return _select.get(); }
    // The local form's use request has gone out.
    bool IsRequestSent() const { return _requestSent; }

  private:
    bool NeedUseWeapon() const;
    bool NeedRotateToTarget() const;
    void PrepareActions(std::shared_ptr<BrasskeepServer::UseCardProcessor> processor);
    void PrepareSelection();
    void UpdateSelectTarget();
    void GrabTargets();
    void GrabSelectedTargets();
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
    std::unique_ptr<SelectLogic> _select;
    bool _requestSent = false;
    UseEffectsController _effectsController;
    bool _isProcessingUse = false;
};

}  // namespace BrasskeepClient
