#pragma once
// A whole headless battle, played by the computer player for every team. Design note.
//
// - Offline, a battle runs the phone's own path (phone_battle.h): the mission's level scene, its
//   battle driver and logics, every decision sent through the request facade to the local server,
//   frames stepped by code. Both computer and human teams are played by the brain.
// - One battle draws from a seeded generator installed for its length (and the previous one put
//   back), so a seed gives the same battle, draw for draw.
// - HeadlessSetup loads the packaged tables once into a scratch folder of its own; battles reuse
//   it. A battle that does not end within the round limit stops and says so.
// - Online (BattleOptions::online) the battle is the phone's path (phone_battle.h) against the
//   game server over loopback (online_link.h): the same driver, players and transcript, the
//   requests and events through the connection flow and the real networking client.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "account/account_data.h"
#include "protocol/events/lobby_events.h"

namespace BrasskeepServer {
class AbstractEvent;
class LevelData;
}  // namespace BrasskeepServer

namespace BrasskeepApp {
class BattlePrinter;
class OnlineLink;
}  // namespace BrasskeepApp

namespace Platform {
class SettingsStore;
}  // namespace Platform

namespace BrasskeepApp {

class HeadlessSetup {
  public:
    // Throws with a clear message when the packaged tables or the account cannot be read, having
    // put back what it changed, as the destructor does.
    HeadlessSetup();
    ~HeadlessSetup();
    HeadlessSetup(const HeadlessSetup&) = delete;
    HeadlessSetup& operator=(const HeadlessSetup&) = delete;

    // The packaged fake account, as the offline game starts with it.
    const BrasskeepServer::AccountData& Account() const { return *account_; }
    // The client's settings store in the persistent folder, open for as long as the set-up: every
    // battle's engine reads it, as the phone keeps its own open from battle to battle.
    Platform::SettingsStore& ClientSettings() const;

  private:
    // The steps that change process-wide state, each undone when it goes (headless_battle.cpp).
    struct Steps;
    std::unique_ptr<Steps> steps_;
    std::unique_ptr<BrasskeepServer::AccountData> account_;
};

// Both copies of the level at one moment of a battle: offline after every sync answer, once the
// copy has played all the server did; online after each card use and each turn change.
struct BattleMoment {
    const BrasskeepServer::LevelData& authority;
    BrasskeepServer::LevelData& replica;  // writable for tests that damage it on purpose
    std::int32_t round = 0;
    std::string_view what;  // "sync" offline; "card use" or "turn" online
};

// A check's finding: it ends the battle and reaches the caller of PlayBattle, even from inside a
// request the driver was executing.
class BattleCheckFailure : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct BattleOptions {
    std::int32_t missionId = 1;
    std::uint64_t seed = 0;
    std::int32_t roundLimit = 60;
    // Every unit is played by a VariedPlayer (varied_player.h) instead of the plain computer
    // player: a checked battle then also sees jumps, chosen facings and the cards it never plays.
    bool variedPlayer = false;
    // Offline, with the time taken out: the same driver, logics and views, every animation and wait
    // over within a frame, a walk a cell a frame, so the same battle in far fewer frames.
    bool fast = false;
    // Offline: called after every frame the battle steps (a benchmark times the frames).
    std::function<void()> onFrame;
    // The readable battle; none for a quiet one.
    std::ostream* transcript = nullptr;
    // Called at every moment; a check that finds a fault throws, which ends the battle.
    std::function<void(const BattleMoment&)> onMoment;
    // Wraps the client's work (a guard against draws, say): offline the driver's creation, every
    // frame it steps and every delivery of server events, where the local server's own work inside
    // them may still draw (AllowDrawScope); online every delivery to the copy.
    std::function<void(const std::function<void()>&)> clientSide;
    // Hears every server event the client copy receives, as it came through the wire, before the
    // copy plays it.
    std::function<void(const BrasskeepServer::AbstractEvent&)> onServerEvent;
    // Plays the phone's path against the game server of this link instead of the driver in
    // process; looks only.
    OnlineLink* online = nullptr;
    // Online only: a rated match between two clients of the link, each sending its own team's
    // requests.
    bool ratedMatch = false;
};

struct BattleOutcome {
    bool ended = false;
    bool roundLimitReached = false;
    std::int32_t winnerTeam = -1;
    std::int32_t rounds = 0;
    std::int32_t cardUses = 0;
    std::int32_t refusedRequests = 0;
    // Frames stepped (offline; none online, where the copy replays without frames).
    long long frames = 0;
    // Stopped half way: the client copy lost its way, or (PlayBattleOfRun) a failure ended it.
    bool stoppedByError = false;
    std::optional<BrasskeepServer::MissionCompletedEvent::Reward> reward;
};

// A fresh folder under the system's temporary one, named from the prefix.
std::filesystem::path MakeScratchDirectory(std::string_view prefix);

// For a process that plays battle after battle: the allocator keeps what one battle frees for the
// next instead of handing it back to the system, which the next would fault in again page by page
// (a tenth of a large scene's battle). Call it once, before the first battle.
void KeepFreedMemoryForTheNextBattle();

// Throws "Unknown mission N" when the missions table lacks it.
void RequireMission(std::int32_t missionId);

// The transcript's closing lines: the end (when the battle ended), the round limit, the reward.
void PrintBattleEnd(std::ostream& out, BattlePrinter& printer, const BattleOutcome& outcome,
                    std::int32_t roundLimit);

// Throws for an unknown mission and for a missing or damaged level, quest file or level scene.
BattleOutcome PlayBattle(const HeadlessSetup& setup, const BattleOptions& options);

// One battle of a run of many: a failure that stops it (its reward, say) is logged and ends that
// battle alone, with stoppedByError set. A check's finding still reaches the caller.
BattleOutcome PlayBattleOfRun(const HeadlessSetup& setup, const BattleOptions& options);

}  // namespace BrasskeepApp
