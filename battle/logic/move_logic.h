#pragma once
// MoveLogic: plays one move (or jump) the server has already decided. It finds the path on the
// client's copy, walks the unit's scene object along a smooth curve through the path's cells and
// moves the unit's cell as it arrives on each one, so that mines and trigger zones react on the
// cell where they are, in frame time. The copy takes the same steps as the authority: a walk
// visits every cell of its path, its first included, a jump only its landing; a mine stops the
// unit on its cell, facing along the step. Without a path on the copy the unit is put on the end
// cell at once.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "battle/logic/abstract_logic.h"
#include "battle/logic/simple_spline.h"
#include "platform/math/vector.h"
#include "rules/units/unit_direction.h"

namespace BrasskeepServer {
class CellData;
namespace PathFind {
class CellPath;
}  // namespace PathFind
}  // namespace BrasskeepServer

namespace Platform {
class Transform;
}  // namespace Platform

namespace BrasskeepClient {

class Cell;
class CellMap;

class MoveLogic final : public AbstractLogic {
  public:
    enum class State : std::uint8_t {
        WaitingMoveConfirm = 0,
        Move = 1,
        WaitingAnimationFinish = 2,
        WaitingCameraTrackFinish = 3,
    };
    static constexpr float DEFAULT_MOVE_SPEED = 3.0f;

    MoveLogic(ILogicHost& host, LogicProcessor& processor) : AbstractLogic(host, processor) {}

    void Prepare(IUnit* unit, Card card, std::int32_t cardIndex, bool isMainLogic,
                 std::int32_t actionPoints) override;
    void Prepare(const std::shared_ptr<BrasskeepServer::CardUsedEvent>& e, bool isMainLogic) override;
    void Clear() override;
    void Update() override;
    void OnEvent(GameLogicEvents /*eventId*/, const GameLogicEventArgs& /*args*/) override {}
    bool CanBeCanceled() const override { return false; }
    void OnServerResponse(const BrasskeepServer::AbstractResponse& /*response*/) override {}
    // The facing the move ends with arrives while the walk plays: kept, and set once it is over,
    // after the walk's own turns.
    void OnServerEvent(const BrasskeepServer::AbstractEvent& e) override;

    State GetCurrentState() const { return _state; }
    bool IsPathBuilded() const { return !_waypoints.empty(); }
    void ClearPath();
    void EndMove();
    bool IsKilledByOverwatch() const { return _killedByOverwatch; }
    const SimpleSpline& GetSpline() const { return _spline; }
    // 3 without a unit or an animation, else the animation's speed when above 0.
    static float GetMoveSpeed(IUnit* unit);

    float moveSpeed = DEFAULT_MOVE_SPEED;

  private:
    void BuildPath();
    void StartMove();
    void SetupSpline();
    void UpdateMove();
    void UpdateWaitingAnimationFinish();
    bool NextWaypoint();
    void UpdateSplineMove();
    // Steps onto the cell on the copy; true when the step stopped the walk there. The cell's trigger
    // zones are visited apart (VisitTriggers), once the walk knows whether it ends there.
    bool Step(Cell& cell, bool isLastStep);
    void VisitTriggers(Cell& cell, bool isLastStep);
    // Ends the walk and its animation.
    void StopWalk();
    Platform::Vector3 UnitPosition(const Cell& cell) const;
    BrasskeepServer::CellData* DataOf(const Cell* cell) const;

    Platform::Transform* _transform = nullptr;
    Cell* _startCell = nullptr;
    Cell* _endCell = nullptr;
    std::shared_ptr<const BrasskeepServer::PathFind::CellPath> _path;
    std::vector<Cell*> _waypoints;
    SimpleSpline _spline{false};
    CellMap* _map = nullptr;
    Platform::Vector3 _direction;
    Platform::Vector3 _destination;
    Cell* _destinationCell = nullptr;
    Cell* _previousCell = nullptr;  // the cell of the step before; the end cell before the first
    float _distance = 0.0f;
    float _splineMoveSpeed = 0.0f;
    float _passedSplineDistance = 0.0f;
    std::size_t _currentIndex = 0;
    std::int32_t _movePoints = 0;
    bool _isJump = false;
    bool _isInterrupted = false;
    State _state = State::WaitingMoveConfirm;
    bool _killedByOverwatch = false;
    std::optional<BrasskeepServer::UnitDirection> _endDirection;
};

}  // namespace BrasskeepClient
