#pragma once
// AbstractLogic: a client logic plays one action of one unit (a card use, a move or jump, an equip
// or reload, a scripted group kill), normally one the server has already decided. Design note.
//
// - The logic processor creates a logic, prepares it, updates it once per frame through its game
//   action, hands it the animation notifications and, while it is the first logic, the server
//   events, and clears and drops it once it reports its end.
// - A logic only looks at its unit view and the host; the unit view records which logic drives it
//   (`IUnit::SetCurrentLogic`) and the logic clears that link when it is cleared.
// - A main logic is the one of its card use (its own update action; it may drive controls, stats
//   and input); death-card uses and delayed kills are not main.
// - There is no camera framing: the camera hooks do nothing, so steps that wait for the camera
//   never wait.
// - Main thread only.

#include <cstdint>
#include <memory>

#include "battle/logic/game_logic_events.h"
#include "foundation/gamedata/battle/cards_db.h"
#include "platform/math/vector.h"

namespace BrasskeepServer {
class AbstractEvent;
class AbstractResponse;
class CardUsedEvent;
}  // namespace BrasskeepServer

namespace BrasskeepClient {

class ILogicHost;
class IUnit;
class LogicProcessor;

class AbstractLogic {
  public:
    using Card = BrasskeepServer::GameData::CardsDB::Record;

    virtual ~AbstractLogic() = default;
    AbstractLogic(const AbstractLogic&) = delete;
    AbstractLogic& operator=(const AbstractLogic&) = delete;

    // From a locally chosen card; a logic without a unit or a card has ended before its first
    // update. actionPoints is the subclasses' business.
    virtual void Prepare(IUnit* unit, Card card, std::int32_t cardIndex, bool isMainLogic,
                         std::int32_t actionPoints);
    // From the server's card-use event.
    virtual void Prepare(const std::shared_ptr<BrasskeepServer::CardUsedEvent>& e, bool isMainLogic) = 0;
    virtual void SetSlotIndex(std::int32_t /*slotIndex*/, bool /*reload*/) {}
    virtual std::int32_t GetSlotIndex() const { return 0; }
    virtual void Clear();
    virtual void Stop() {}
    virtual void Update() = 0;
    virtual void OnEvent(GameLogicEvents eventId, const GameLogicEventArgs& args) = 0;
    virtual bool CanBeCanceled() const = 0;
    virtual void OnServerResponse(const BrasskeepServer::AbstractResponse& response) = 0;
    virtual void OnServerEvent(const BrasskeepServer::AbstractEvent& e) = 0;

    bool IsEnd() const { return _isEnd; }
    void ForceEnd() { _isEnd = true; }
    bool IsMainLogic() const { return _isMainLogic; }
    const Card& GetCard() const { return _card; }
    std::int32_t GetCardIndex() const { return _cardIndex; }
    IUnit* GetUnit() const { return _unit; }
    bool IsPreparedFromServerEvent() const { return _prepareFromServerEvent; }
    void SetReceivedGameEndedEvent(bool received) { _receivedGameEndedEvent = received; }
    bool ReceivedGameEndedEvent() const { return _receivedGameEndedEvent; }

  protected:
    AbstractLogic(ILogicHost& host, LogicProcessor& processor) : host_(host), processor_(processor) {}

    // Only for a logic the player started: a server-decided action leaves the stat bars alone.
    void SetUnitsStatsVisible(bool visible);
    // A release takes effect once the processor has cleared this logic.
    void SetLockInput(bool val);
    // Camera framing is not part of this design.
    void MoveCameraToPosition(Platform::Vector3 /*position*/) {}
    bool IsCameraMoveToPosition() const { return false; }
    void RevertCameraToStartPosition() {}

    ILogicHost& host_;
    LogicProcessor& processor_;
    IUnit* _unit = nullptr;
    Card _card;
    std::int32_t _cardIndex = -1;
    bool _prepareFromServerEvent = false;
    bool _isEnd = false;
    bool _isMainLogic = false;
    bool _receivedGameEndedEvent = false;
};

}  // namespace BrasskeepClient
