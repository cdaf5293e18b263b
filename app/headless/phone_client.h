#pragma once
// The client side of a battle on the phone's path, whatever the authority: the computer player
// playing the player's units through the request builders, and the readable battle told from what
// the battle driver plays.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>

#include "app/headless/headless_battle.h"
#include "app/headless/varied_player.h"
#include "battle/ai/brain.h"
#include "protocol/events/battle_events.h"
#include "rules/gameevents/game_event.h"

namespace BrasskeepClient {
class AbstractLogic;
class GameLogic;
class IUnit;
}  // namespace BrasskeepClient

namespace BrasskeepServer {
class ServerUnit;
class UseCardRequest;
}  // namespace BrasskeepServer

namespace BrasskeepApp {

class BattlePrinter;

// Feeds the readable battle from what the driver really plays: card uses as its logic processor
// takes them up (the server's card-use events, in the order they came, give the card, the action
// and the target), turns as the driver hands them out, spawns and deaths from the copy's own bus.
class PhoneTranscript final : public BrasskeepServer::GameEvents::IGameEventsListener {
  public:
    PhoneTranscript(BattlePrinter& printer, BrasskeepClient::GameLogic& driver);
    ~PhoneTranscript() override;
    PhoneTranscript(const PhoneTranscript&) = delete;
    PhoneTranscript& operator=(const PhoneTranscript&) = delete;

    void OnGameEvent(const std::shared_ptr<const BrasskeepServer::GameEvents::GameEvent>& e) override;
    // A server event on its way to the driver.
    void Heard(const std::shared_ptr<BrasskeepServer::AbstractEvent>& e);
    // After every frame: what the processor took up since, and whose turn it is.
    void Step();

  private:
    struct Pending {
        std::shared_ptr<const BrasskeepServer::CardUsedEvent> use;
        bool isOverwatch = false;
    };

    // The current logic and the current unit, told when they changed since last looked at.
    void LookAtLogic();
    void LookAtTurn();
    void Expect(std::shared_ptr<const BrasskeepServer::CardUsedEvent> use, bool isOverwatch);
    void OpenFront();
    void Close();

    BattlePrinter& printer_;
    BrasskeepClient::GameLogic& driver_;
    std::deque<Pending> pending_;
    std::map<std::int32_t, const BrasskeepServer::ServerUnit*> fallen_;  // the level keeps its removed units
    const BrasskeepClient::AbstractLogic* logic_ = nullptr;
    bool open_ = false;
    std::int32_t turnUnit_ = -1;
    std::int32_t round_ = -1;
    std::int32_t team_ = -1;
};

// The player's side, as its controls would play it: once the driver offers an own unit and
// everything sent has been answered and played, the computer player chooses its next action,
// which goes out through the request builders; no action left passes the turn.
class PhonePlayer {
  public:
    PhonePlayer(BrasskeepClient::GameLogic& driver, bool varied);

    void Step(BattleOutcome& outcome);

  private:
    static void Send(std::unique_ptr<BrasskeepServer::UseCardRequest> request);

    BrasskeepClient::GameLogic& driver_;
    BrasskeepClient::Brain brain_;
    VariedPlayer varied_;
    bool useVaried_;
    BrasskeepClient::IUnit* armed_ = nullptr;
    int operations_ = 0;
};

}  // namespace BrasskeepApp
