#pragma once
// Game actions: the steps of the battle client's ordered playback queue. Design note.
//
// - The logic processor owns every queued action from `AddGameAction` until the update in which
//   the action reports that it has finished; an action holds no resources of its own.
// - Three flags decide how the processor's walk treats an action: `isPassable` (a move's pass-back
//   may move it ahead of the head), `alwaysLast` (never updated in a pass in which an earlier
//   action still runs; new actions at the end go in front of a trailing run of them) and
//   `isParallel` (while it runs the walk goes on, but only to further parallel actions).
// - Time comes from the host's frame delta, so a host without frames can feed any step.
// - Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/math/vector.h"

namespace BrasskeepServer {
class SpawnEvent;
namespace GameEvents {
class GameEvent;
}  // namespace GameEvents
}  // namespace BrasskeepServer

namespace Platform {
class GameObject;
class Transform;
}  // namespace Platform

namespace BrasskeepClient {

class ILogicHost;

class AbstractGameAction {
  public:
    virtual ~AbstractGameAction() = default;
    AbstractGameAction(const AbstractGameAction&) = delete;
    AbstractGameAction& operator=(const AbstractGameAction&) = delete;

    // True while the action still runs; an ended action is never updated again.
    bool Update();

    bool isPassable() const { return isPassable_; }
    void SetPassable(bool passable) { isPassable_ = passable; }
    bool alwaysLast = false;
    bool isParallel = false;

  protected:
    AbstractGameAction() = default;
    virtual bool OnUpdate() = 0;

  private:
    bool isPassable_ = false;
    bool _isEnd = false;
};

// Runs while its function returns true.
class UpdateFuncGameAction final : public AbstractGameAction {
  public:
    explicit UpdateFuncGameAction(std::function<bool()> updateFunction);

  protected:
    bool OnUpdate() override;

  private:
    std::function<bool()> _updateFunction;
};

// Waits its delay of frame time, then calls its function once.
class CallFuncGameAction final : public AbstractGameAction {
  public:
    CallFuncGameAction(const ILogicHost& host, std::function<void()> function, float delay);

  protected:
    bool OnUpdate() override;

  private:
    const ILogicHost& host_;
    std::function<void()> _function;
    float _delay;
};

// A plain wait.
class TimerGameAction final : public AbstractGameAction {
  public:
    TimerGameAction(const ILogicHost& host, float duration);

  protected:
    bool OnUpdate() override;

  private:
    const ILogicHost& host_;
    float _duration;
};

using GameEventPtr = std::shared_ptr<const BrasskeepServer::GameEvents::GameEvent>;

// Hands its messages to the HUD's message manager and runs while a message is on screen.
class GameMessageGameAction final : public AbstractGameAction {
  public:
    // Passable; a null message is refused.
    GameMessageGameAction(ILogicHost& host, GameEventPtr message);
    void AddMessage(GameEventPtr message);

  protected:
    bool OnUpdate() override;

  private:
    ILogicHost& host_;
    std::vector<GameEventPtr> _gameMessages;
};

// A spawner's units, handed to the driver on the first update; ends on the second.
class SpawnerSpawnUnitsGameAction final : public AbstractGameAction {
  public:
    enum class State : std::uint8_t { None = 0, Spawn = 1 };

    // Passable.
    SpawnerSpawnUnitsGameAction(ILogicHost& host,
                                std::vector<std::shared_ptr<BrasskeepServer::SpawnEvent>> spawnEvents);

  protected:
    bool OnUpdate() override;

  private:
    ILogicHost& host_;
    std::vector<std::shared_ptr<BrasskeepServer::SpawnEvent>> _spawnEvents;
    State _state;
};

// A camera step of a level script. No constructor enters a camera state, so the action ends on
// its first update without moving the camera.
class CameraGameAction final : public AbstractGameAction {
  public:
    enum class Type : std::uint8_t { MoveToPosition = 0, PlayTrack = 1 };
    enum class State : std::uint8_t { None = 0, Prepare = 1, WaitEnd = 2, WaitRestore = 3 };

    explicit CameraGameAction(Platform::Vector3 position);
    // At the object's world position. Like every form it enters no camera state, so the turn
    // effect it asks for is never shown and not kept.
    CameraGameAction(const Platform::GameObject& object, bool playTurnEffect);
    CameraGameAction(const Platform::Transform* transform, std::int32_t trackId);

    void SetHideUI(bool val) { _hideUI = val; }
    void SetHideStats(bool val) { _hideStats = val; }
    Type GetType() const { return _type; }
    State GetState() const { return _state; }
    Platform::Vector3 GetPosition() const { return _position; }
    const Platform::Transform* GetTransform() const { return _transform; }
    std::int32_t GetTrackId() const { return _trackId; }
    bool HidesUI() const { return _hideUI; }
    bool HidesStats() const { return _hideStats; }
    bool PlaysTurnEffect() const { return _playTurnEffect; }

  protected:
    bool OnUpdate() override;

  private:
    Type _type = Type::MoveToPosition;
    Platform::Vector3 _position;
    const Platform::Transform* _transform = nullptr;  // where a track starts; only looks
    std::int32_t _trackId = 0;
    State _state = State::None;
    bool _hideUI = false;
    bool _hideStats = false;
    bool _playTurnEffect = false;
};

}  // namespace BrasskeepClient
