/*
 * Plays one unit's walk or jump on the client: it finds a route on the client's own level data,
 * turns it into a spline and moves the view along it frame by frame. A server card event enters
 * through Prepare, which builds the path and starts the move; Update then advances it until the
 * last cell is entered or a cell stops the unit. Each entered cell first gets the unit, then its
 * visit rules, then its trigger zones. The move then waits for the unit's animations to settle,
 * announces its end, lets queued passable actions through and ends on a later update.
 */
#include "battle/logic/move_logic.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "battle/ai/ai_haste_manager.h"
#include "battle/cells/cell.h"
#include "battle/cells/cell_map.h"
#include "battle/logic/logic_host.h"
#include "battle/logic/logic_processor.h"
#include "battle/views/i_unit.h"
#include "battle/views/i_unit_animation.h"
#include "foundation/core/log.h"
#include "protocol/events/battle_events.h"
#include "rules/cells/grid_utils.h"
#include "rules/level/level_data.h"
#include "rules/pathfind/path_finder.h"

namespace BrasskeepClient {

using BrasskeepServer::CellData;
using BrasskeepServer::ServerUnit;
using Platform::Vector3;

// A missing unit, a missing animation or a speed of zero or less falls back to the default,
// because SetupSpline divides by this result.
float MoveLogic::GetMoveSpeed(IUnit* unit) {
    const IUnitAnimation* animation = unit != nullptr ? unit->GetAnimation() : nullptr;
    if (animation == nullptr || animation->GetMoveSpeed() <= 0.0f) {
        return DEFAULT_MOVE_SPEED;
    }
    return animation->GetMoveSpeed();
}

CellData* MoveLogic::DataOf(const Cell* cell) const {
    return cell != nullptr ? host_.GetLevel().GetCell(cell->i, cell->j) : nullptr;
}

// A large unit covers size by size cells from its anchor towards higher i and j, and stands midway
// between the two corner cells. With size 2 at (3, 5), that is halfway to (4, 6). If the far
// corner is off the map, the anchor's own position is used.
Vector3 MoveLogic::UnitPosition(const Cell& cell) const {
    const std::int32_t size = _unit->GetSize();
    if (size <= 1 || _map == nullptr) {
        return cell.position;
    }
    const Cell* far = _map->GetCell(cell.i + size - 1, cell.j + size - 1);
    return far != nullptr ? (cell.position + far->position) * 0.5f : cell.position;
}

void MoveLogic::Prepare(IUnit* unit, Card card, std::int32_t cardIndex, bool isMainLogic,
                        std::int32_t actionPoints) {
    AbstractLogic::Prepare(unit, std::move(card), cardIndex, isMainLogic, 1);
    _map = host_.Map();
    if (_isEnd || _map == nullptr) {
        EndMove();
        return;
    }
    _transform = &_unit->GetTransform();
    _endCell = nullptr;
    _startCell = _unit->GetCell();
    _currentIndex = 0;
    _isJump = _card->IsJump();
    const ServerUnit* rules = _unit->GetServerUnit();
    // Multiplied in 64 bits so that large inputs cannot overflow before the clamp: 2 action points
    // with a range of 5 give 10, a negative product gives 0. The upper bound stays one below the
    // maximum, leaving room for the start cell that BuildPath adds.
    const std::int64_t reach = static_cast<std::int64_t>(actionPoints) *
                               (rules != nullptr ? _card->GetMovePointsOrJumpRange(*rules) : 0);
    _movePoints = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(reach, 0, std::numeric_limits<std::int32_t>::max() - 1));
    _destination = Vector3::zero();
    _direction = Vector3::zero();
}

void MoveLogic::Prepare(const std::shared_ptr<BrasskeepServer::CardUsedEvent>& e, bool isMainLogic) {
    if (e == nullptr) {
        return;
    }
    if (e->id != BrasskeepServer::EventId::CardUsed) {
        BrasskeepServer::Log::Error("Wrong server event id for prepare : " + std::string(EnumName(e->id)));
        return;
    }
    IUnit* unit = host_.FindUnit(e->unitId);
    Card card = BrasskeepServer::GameData::CardsDB::Find(e->cardId);
    if (unit == nullptr || card == nullptr || host_.Map() == nullptr) {
        _isEnd = true;  // abandoned: the processor drops it on its first update
        return;
    }
    _prepareFromServerEvent = true;
    Prepare(unit, std::move(card), -1, isMainLogic, e->actionPoints);
    if (_isEnd) {
        return;
    }
    _unit->SetHighlightVisible(false);
    SetUnitsStatsVisible(false);
    // The search stops at the first overwatch shot that will kill the unit, so a later harmless
    // one cannot reset the flag.
    if (e->triggeredEvents) {
        for (const std::shared_ptr<BrasskeepServer::AbstractGameEvent>& triggered : *e->triggeredEvents) {
            const auto* overwatch = dynamic_cast<const BrasskeepServer::OverwatchUsedEvent*>(triggered.get());
            if (overwatch == nullptr || overwatch->cardUsedEvent == nullptr ||
                overwatch->cardUsedEvent->useCardProcessor == nullptr) {
                continue;
            }
            _killedByOverwatch = overwatch->cardUsedEvent->useCardProcessor->TargetWillDie();
            if (_killedByOverwatch) {
                BrasskeepServer::Log::Debug("Unit Killed by Overwatch");
                break;
            }
        }
    }
    // Read only after the shared Prepare, which resets _endCell. A target equal to the unit's own
    // cell skips path, steps and triggers; only the camera moves, and Update holds the wind-down
    // until it has arrived.
    _endCell = _map->GetCell(e->targetI, e->targetJ);
    if (_endCell == _unit->GetCell()) {
        EndMove();
        MoveCameraToPosition(_transform->position());
        return;
    }
    BuildPath();
    StartMove();
}

// Every failure leaves _waypoints empty, which StartMove takes as having no route.
void MoveLogic::BuildPath() {
    _waypoints.clear();
    CellData* start = DataOf(_startCell);
    CellData* end = DataOf(_endCell);
    const ServerUnit* rules = _unit->GetServerUnit();
    if (start == nullptr || end == nullptr || rules == nullptr) {
        return;
    }
    _path = BrasskeepServer::PathFind::PathFinder::FindPath(host_.GetLevel(), *rules, start, end, _isJump,
                                                            _movePoints);
    if (_path == nullptr) {
        return;
    }
    for (const CellData* cell : _path->GetCells()) {
        if (Cell* onMap = _map->GetCell(cell->i, cell->j)) {
            _waypoints.push_back(onMap);
        }
    }
    // The first waypoint is the cell the unit starts from and costs nothing, so 3 move points
    // allow 4 waypoints.
    if (_waypoints.size() > static_cast<std::size_t>(_movePoints) + 1) {
        _waypoints.resize(static_cast<std::size_t>(_movePoints) + 1);
    }
    _currentIndex = _waypoints.empty() ? 0 : 1;
}

void MoveLogic::StartMove() {
    if (_waypoints.size() < 2) {
        // The copy finds no way to where the authority went: it follows the authority at once, so
        // the queue drains and the sync repairs the rest.
        if (_endCell != nullptr) {
            _unit->SetCell(_endCell);
        }
        // Has to follow SetCell, because EndMove overwrites _endCell with the cell the unit is on.
        EndMove();
        return;
    }
    moveSpeed = GetMoveSpeed(_unit);
    const AIHasteManager* haste = host_.GetAIHasteManager();
    // Without a haste manager the limit is the largest float, so the walk animation plays; a unit
    // already at or above the hasted speed glides without it. The comparison needs the unit's
    // plain speed, so it comes before SetupSpline rewrites moveSpeed.
    const float hasted =
        haste != nullptr ? haste->GetHastedAIDefaults().moveSpeed : std::numeric_limits<float>::max();
    IUnitAnimation* animation = _unit->GetAnimation();
    if (moveSpeed < hasted && animation != nullptr) {
        animation->Walk(true);
    }
    SetupSpline();
    _state = State::Move;
    // A move starts with a step on its own cell, as the authority's does.
    _previousCell = _endCell;
    Cell& start = *_waypoints.front();
    const bool stopped = Step(start, false);
    if (stopped) {
        StopWalk();
    }
    VisitTriggers(start, stopped);
}

// The walk animation must be switched off here: the waiting state entered by EndMove does not
// finish while the unit still walks.
void MoveLogic::StopWalk() {
    EndMove();
    if (IUnitAnimation* animation = _unit->GetAnimation()) {
        animation->Walk(false);
    }
}

void MoveLogic::VisitTriggers(Cell& cell, bool isLastStep) {
    host_.GetLevel().VisitTriggers(_unit->GetServerUnit(), DataOf(&cell), isLastStep);
}

// Needs at least one waypoint, which StartMove has checked. The spline runs through the first
// position, the middle of each segment and the last position, so corners are rounded off:
// waypoints at 0, 2 and 4 give points at 0, 1, 3 and 4.
void MoveLogic::SetupSpline() {
    _spline.Clear();
    std::vector<Vector3> positions;
    positions.reserve(_waypoints.size());
    for (const Cell* cell : _waypoints) {
        positions.push_back(UnitPosition(*cell));
    }
    _spline.AddPoint(positions.front());
    float sum = 0.0f;
    for (std::size_t k = 0; k + 1 < positions.size(); ++k) {
        const Vector3 step = positions[k + 1] - positions[k];
        _spline.AddPoint(positions[k] + step.normalized() * (step.magnitude() * 0.5f));
        sum += Vector3::Distance(_waypoints[k]->position, _waypoints[k + 1]->position);
    }
    _spline.AddPoint(positions.back());
    _spline.RecalcTangents();
    const float s = GetMoveSpeed(_unit);
    _splineMoveSpeed = s;
    _passedSplineDistance = 0.0f;
    const float length = _spline.GetTotalLength();
    // Reduces to sum * s / length, so counting down the straight cell distances takes about as
    // long as travelling the spline. With sum 10, length 8 and s 4, the spline takes 2 seconds and
    // moveSpeed becomes 5.
    moveSpeed = length > 0.0f ? sum / (sum / s + (length / s - sum / s)) : s;
}

void MoveLogic::Update() {
    if (_isEnd || IsCameraMoveToPosition()) {
        return;
    }
    switch (_state) {
        case State::Move:
            UpdateMove();
            break;
        case State::WaitingAnimationFinish:
            UpdateWaitingAnimationFinish();
            break;
        case State::WaitingCameraTrackFinish:
            // Reached at the earliest one update after the end was announced, so the logic is
            // still running when the passable actions are let through.
            _isEnd = true;
            break;
        case State::WaitingMoveConfirm:
            break;
    }
}

// Returns true when the cell stops the unit. Only then is the unit's direction set, from the
// previous cell to this one; a step on the same cell has no direction and leaves it alone.
bool MoveLogic::Step(Cell& cell, bool isLastStep) {
    ServerUnit* rules = _unit->GetServerUnit();
    BrasskeepServer::LevelData& level = host_.GetLevel();
    CellData* data = DataOf(&cell);
    // A jump touches down only on its landing.
    const bool visit = !_isJump || isLastStep;
    const bool stopped = visit && level.VisitCell(rules, data, isLastStep, false);
    if (stopped && _previousCell != nullptr && _previousCell != &cell) {
        bool isDiagonal = false;
        CellData* from = DataOf(_previousCell);
        if (from != nullptr && data != nullptr) {
            _unit->SetDirection(BrasskeepServer::GridUtils::GetDirection(*from, *data, isDiagonal));
            _unit->RotateByCurrentDirection();
        }
    }
    _previousCell = &cell;
    return stopped;
}

void MoveLogic::UpdateMove() {
    // A zero direction means that no segment is under way, as in the first frame after Prepare.
    if (_direction == Vector3::zero() && !NextWaypoint()) {
        return;
    }
    const float dt = host_.DeltaTime();
    // Two counters run side by side: _distance decides when the next cell is entered,
    // _passedSplineDistance where the unit is drawn.
    _distance -= moveSpeed * dt;
    _passedSplineDistance += _splineMoveSpeed * dt;
    if (_distance >= 0.0f) {
        UpdateSplineMove();
        return;
    }
    const float overshoot = -_distance;
    // Kept aside because NextWaypoint replaces _destinationCell before the triggers are visited.
    Cell* entered = _destinationCell;
    // The unit must be on the new cell before Step applies its rules and before EndMove reads the
    // unit's cell.
    _unit->SetCell(entered);
    // NextWaypoint has already moved the index past the cell being entered, so on a path of 4
    // waypoints it is 4 when the last one is reached.
    _isInterrupted = Step(*entered, _currentIndex >= _waypoints.size());
    // The walk stops before the cell's zones hear of the unit, so a zone on the last cell sets
    // off what it holds with the unit standing.
    const bool isLastStep = _isInterrupted || !NextWaypoint();
    if (isLastStep) {
        StopWalk();
    } else {
        // Carries the surplus into the next segment: 0.2 too far leaves 0.8 of a segment of 1.0.
        // One cell is entered per frame at most; a surplus longer than the segment leaves
        // _distance negative, and the next frame enters that cell.
        _distance -= overshoot;
        UpdateSplineMove();
    }
    VisitTriggers(*entered, isLastStep);
}

// Loads the next segment, measured from where the view is now, and advances the index. Returns
// false with a zero direction once the path is used up.
bool MoveLogic::NextWaypoint() {
    _direction = Vector3::zero();
    _destination = Vector3::zero();
    if (_currentIndex >= _waypoints.size()) {
        return false;
    }
    _destinationCell = _waypoints[_currentIndex];
    _destination = UnitPosition(*_destinationCell);
    ++_currentIndex;
    _direction = _destination - _transform->position();
    _distance = _direction.magnitude();
    _direction = _direction.normalized();
    if (_direction == Vector3::zero()) {
        _direction = Vector3{0.0f, 0.0f, 1.0f};  // a segment of no length still has to be entered
    }
    return true;
}

void MoveLogic::UpdateSplineMove() {
    const float length = _spline.GetTotalLength();
    const float u = length > 0.0f ? _passedSplineDistance / length : 1.0f;
    _transform->SetPosition(_spline.InterpolateConstantSpeed(u));
    // A point slightly further along the curve gives the facing. Its height is levelled to the
    // unit's so that slopes do not tilt the view, and identical points are skipped because they
    // give no direction.
    Vector3 ahead = _spline.InterpolateConstantSpeed(u + 0.0001f);
    if (!_unit->IsRotate()) {
        ahead.y = _transform->position().y;
        if (ahead != _transform->position()) {
            _transform->LookAt(ahead);
        }
    }
}

// Holds until walking, jumping, dying and damage animations are all over. The state change at the
// end makes the notification and the pass-back happen once per move.
void MoveLogic::UpdateWaitingAnimationFinish() {
    const IUnitAnimation* animation = _unit != nullptr ? _unit->GetAnimation() : nullptr;
    if (animation != nullptr &&
        (animation->IsWalk() || animation->IsJump() || animation->IsDeath() || animation->IsTakeDamage())) {
        return;
    }
    host_.SendEvent(GameLogicEvents::EndMove, std::monostate{});
    processor_.PassBackCurrentGameAction();
    _state = State::WaitingCameraTrackFinish;
}

void MoveLogic::ClearPath() {
    _waypoints.clear();
    _currentIndex = 0;
}

// Starts the wind-down without setting _isEnd, so later updates still wait for animations and send
// the notification.
void MoveLogic::EndMove() {
    _endCell = _unit != nullptr ? _unit->GetCell() : nullptr;
    _state = State::WaitingAnimationFinish;
}

void MoveLogic::OnServerEvent(const BrasskeepServer::AbstractEvent& e) {
    if (const auto* turned = dynamic_cast<const BrasskeepServer::UnitChangedDirectionEvent*>(&e)) {
        // Held until Clear, since turning the unit now would be undone by the walk, which keeps
        // rotating the view along the spline.
        _endDirection = turned->direction;
    }
}

// Undoes what the event's Prepare hid, and applies the server's final direction last so that it
// wins over the facing left by the walk.
void MoveLogic::Clear() {
    AbstractLogic::Clear();
    if (_unit != nullptr) {
        _unit->SetHighlightVisible(true);
        if (_endDirection) {
            _unit->SetDirection(*_endDirection);
            _unit->RotateByCurrentDirection();
        }
    }
    _endDirection.reset();
    SetUnitsStatsVisible(true);
    _killedByOverwatch = false;
}

}  // namespace BrasskeepClient
