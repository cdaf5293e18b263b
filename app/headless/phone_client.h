#pragma once
// The client side of a battle on the phone's path, whatever the authority: the computer player
// playing the player's units through the request builders, the readable battle told from what
// the battle driver plays, the frames that play it out, and the scopes a battle sets around them.

#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "app/headless/headless_battle.h"
#include "app/headless/varied_player.h"
#include "battle/ai/brain.h"
#include "foundation/core/random_generator.h"
#include "protocol/events/battle_events.h"
#include "protocol/events/lobby_events.h"
#include "rules/gameevents/game_event.h"
#include "services/link/server_request.h"

namespace BrasskeepClient {
class AbstractLogic;
class GameLogic;
class IUnit;
}  // namespace BrasskeepClient

namespace BrasskeepServer {
class AbstractEvent;
class LevelData;
class ServerUnit;
class UseCardRequest;
namespace GameData {
class MissionData;
}  // namespace GameData
}  // namespace BrasskeepServer

namespace BrasskeepApp {

class BattlePrinter;

// The battle's seeded sequence, the generator it replaced put back after it.
class SeededScope {
  public:
    explicit SeededScope(std::uint64_t seed);
    ~SeededScope();
    SeededScope(const SeededScope&) = delete;
    SeededScope& operator=(const SeededScope&) = delete;

  private:
    std::unique_ptr<BrasskeepServer::RandomGenerator> previous_;
};

// The facade's monotonic clock and frame time, moved by code with the frames from 0 on; the ones
// they replaced are put back after.
class FacadeClockScope {
  public:
    FacadeClockScope();
    ~FacadeClockScope();
    FacadeClockScope(const FacadeClockScope&) = delete;
    FacadeClockScope& operator=(const FacadeClockScope&) = delete;

    // One frame of that many unscaled seconds.
    void Advance(float seconds);

  private:
    double elapsedMs_ = 0.0;
    float frameSeconds_;
    BrasskeepServer::ServerRequest::MonotonicClock clock_;
    BrasskeepServer::ServerRequest::FrameTimeSource frame_;
};

// Client work inside the options' client side (the check's no-draw guard, say), or as it is.
void RunOnClientSide(const BattleOptions& options, const std::function<void()>& work);

// Where the server's events meet the battle driver: the battle's checks and its readable battle
// hear each event, and its delivery runs inside the options' client side.
class EventHearing {
  public:
    explicit EventHearing(const BattleOptions& options) : options_(options) {}

    void Deliver(const std::shared_ptr<BrasskeepServer::AbstractEvent>& e,
                 const std::function<void()>& deliver);

    std::optional<BrasskeepServer::MissionCompletedEvent::Reward> reward;
    // The first check failure raised while an event was delivered, rethrown after the frame.
    std::exception_ptr failure;
    // Hears each event before the driver takes it.
    std::function<void(const std::shared_ptr<BrasskeepServer::AbstractEvent>&)> onEvent;

  private:
    const BattleOptions& options_;
};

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
    // Another client's seat at the same battle (a rated match's rival): the team it plays, how its
    // requests go out, and whether one is still on its way. It thinks on this driver's copy.
    struct Seat {
        std::int32_t team = -1;
        std::function<void(std::unique_ptr<BrasskeepServer::AbstractGameOperation>)> send;
        std::function<bool()> busy;
    };

    PhonePlayer(BrasskeepClient::GameLogic& driver, bool varied);
    PhonePlayer(BrasskeepClient::GameLogic& driver, bool varied, Seat seat);

    void Step(BattleOutcome& outcome);

  private:
    bool Offered(const BrasskeepClient::IUnit& unit) const;
    void Send(std::unique_ptr<BrasskeepServer::UseCardRequest> request);
    void Pass(std::int32_t unitId);

    BrasskeepClient::GameLogic& driver_;
    std::optional<Seat> seat_;
    BrasskeepClient::Brain brain_;
    VariedPlayer varied_;
    bool useVaried_;
    BrasskeepClient::IUnit* armed_ = nullptr;
    int operations_ = 0;
};

// What the authority of a battle on the phone's path adds to its frames.
struct PhoneFrames {
    // One frame: the engine's step and whatever the authority needs around it.
    std::function<void()> step;
    // Everything the authority has sent so far has reached the driver.
    std::function<bool()> delivered;
    // The authority's level, for the moments; null when it cannot be seen.
    std::function<const BrasskeepServer::LevelData*()> level;
    // Another client's seat, played beside the phone's own player.
    std::optional<PhonePlayer::Seat> rival;
};

// Plays the driver's battle out frame by frame: the players before each frame, the readable battle
// after it, the moments once the copy has played all the server did after a sync answer; then the
// closing lines and the frames it took.
BattleOutcome PlayFrames(BrasskeepClient::GameLogic& driver,
                         const BrasskeepServer::GameData::MissionData& mission, const BattleOptions& options,
                         EventHearing& hearing, const PhoneFrames& frames);

}  // namespace BrasskeepApp
