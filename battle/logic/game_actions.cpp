/*
 * The steps of the playback queue, each advanced by one Update call per pass until it reports that
 * it has finished. The base class latches the end, and the subclasses supply OnUpdate, which
 * returns true to keep running. Waiting steps count down the host's frame time, while the message
 * and spawn steps pass their content to the host's side.
 */
#include "battle/logic/game_actions.h"

#include <stdexcept>
#include <utility>

#include "battle/logic/logic_host.h"
#include "platform/scene/game_object.h"
#include "protocol/events/battle_events.h"

namespace BrasskeepClient {

bool AbstractGameAction::Update() {
    if (_isEnd) {
        return false;
    }
    const bool running = OnUpdate();
    // Latched, so a finished step cannot start again even if its OnUpdate would return true later.
    _isEnd = !running;
    return running;
}

UpdateFuncGameAction::UpdateFuncGameAction(std::function<bool()> updateFunction)
    : _updateFunction(std::move(updateFunction)) {}

bool UpdateFuncGameAction::OnUpdate() {
    // An empty function counts as finished, which ends the step on its first update.
    return _updateFunction != nullptr && _updateFunction();
}

CallFuncGameAction::CallFuncGameAction(const ILogicHost& host, std::function<void()> function, float delay)
    : host_(host), _function(std::move(function)), _delay(delay) {}

bool CallFuncGameAction::OnUpdate() {
    // The frame time is taken off before the test, so a delay of zero or less calls the function
    // on the first update. A delay of 0.5 s with 0.2 s frames leaves 0.3, 0.1, then -0.1, and the
    // call comes on the third.
    _delay -= host_.DeltaTime();
    if (_delay > 0.0f) {
        return true;
    }
    if (_function != nullptr) {
        // Moved out first: the function may queue actions, and this one ends whatever it does.
        const std::function<void()> function = std::move(_function);
        _function = nullptr;
        function();
    }
    return false;
}

TimerGameAction::TimerGameAction(const ILogicHost& host, float duration) : host_(host), _duration(duration) {}

bool TimerGameAction::OnUpdate() {
    _duration -= host_.DeltaTime();
    return _duration > 0.0f;
}

GameMessageGameAction::GameMessageGameAction(ILogicHost& host, GameEventPtr message) : host_(host) {
    AddMessage(std::move(message));
    SetPassable(true);
}

void GameMessageGameAction::AddMessage(GameEventPtr message) {
    if (message == nullptr) {
        throw std::invalid_argument("message");
    }
    _gameMessages.push_back(std::move(message));
}

bool GameMessageGameAction::OnUpdate() {
    IGameMessagesManager* manager = host_.GetMessagesManager();
    // Without a message manager the step ends at once and its messages are not shown, so the queue
    // does not stall.
    if (manager == nullptr) {
        return false;
    }
    if (!_gameMessages.empty()) {
        manager->AddGameMessageList(_gameMessages);
        // Emptied so that each message is handed over once. One added while the step still runs
        // goes out on the next update.
        _gameMessages.clear();
    }
    manager->Activate();
    return manager->IsActive();
}

SpawnerSpawnUnitsGameAction::SpawnerSpawnUnitsGameAction(
    ILogicHost& host, std::vector<std::shared_ptr<BrasskeepServer::SpawnEvent>> spawnEvents)
    : host_(host),
      _spawnEvents(std::move(spawnEvents)),
      _state(_spawnEvents.empty() ? State::None : State::Spawn) {
    SetPassable(true);
}

bool SpawnerSpawnUnitsGameAction::OnUpdate() {
    if (_state == State::None) {
        return false;
    }
    for (const std::shared_ptr<BrasskeepServer::SpawnEvent>& e : _spawnEvents) {
        host_.OnServerEvent(e, true);
    }
    _state = State::None;
    return true;
}

CameraGameAction::CameraGameAction(Platform::Vector3 position) : _position(position) {}

// The position is read now, so the step keeps no reference to the object and ignores its later
// movement.
CameraGameAction::CameraGameAction(const Platform::GameObject& object, bool /*playTurnEffect*/)
    : _position(object.transform().position()) {}

CameraGameAction::CameraGameAction(const Platform::Transform* transform, std::int32_t trackId)
    : _transform(transform), _trackId(trackId) {}

bool CameraGameAction::OnUpdate() {
    // No constructor enters a camera state: the step only keeps its place in the queue.
    return false;
}

}  // namespace BrasskeepClient
