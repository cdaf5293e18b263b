#pragma once
// What the battle driver's tests share: a seeded battle, what the client's copy leaves out, and the
// player's side played by the brain.

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "battle/ai/brain.h"
#include "battle/driver/game_logic.h"
#include "battle/views/i_unit.h"
#include "foundation/core/game_utils.h"
#include "foundation/core/seeded_random.h"
#include "protocol/requests/battle_requests.h"

namespace BrasskeepTest {

// What the client's copy does not keep by design (as the headless replica check leaves out).
inline constexpr std::array<std::string_view, 3> kCopyIgnores{"next unit id", "spawner unit index", "deck"};

// A seeded sequence for a whole battle, as the headless battles draw (hundreds of draws cannot be
// scripted); the same on every compiler.
class SeededBattle {
  public:
    explicit SeededBattle(std::uint64_t seed)
        : previous_(BrasskeepServer::GameUtils::SetRandomGenerator(
              std::make_unique<BrasskeepServer::SeededRandom>(seed))) {}
    ~SeededBattle() { BrasskeepServer::GameUtils::SetRandomGenerator(std::move(previous_)); }
    SeededBattle(const SeededBattle&) = delete;
    SeededBattle& operator=(const SeededBattle&) = delete;

  private:
    std::unique_ptr<BrasskeepServer::RandomGenerator> previous_;
};

// The player's side, as its controls would play it: the brain chooses each action of the current
// own unit, at most 16 a turn; without one the turn is passed.
class BrainPlayer {
  public:
    // The next action of the driver's current unit; null when the turn was passed instead.
    std::unique_ptr<BrasskeepServer::UseCardRequest> Next(BrasskeepClient::GameLogic& driver,
                                                          BrasskeepClient::Brain& brain) {
        BrasskeepClient::IUnit* current = driver.GetCurrentUnit();
        if (current != armed_) {
            armed_ = current;
            actions_ = 0;
            brain.SetUnitForPlayer(current->GetServerUnit());
        }
        std::unique_ptr<BrasskeepServer::UseCardRequest> request = actions_ < 16 ? brain.Think() : nullptr;
        if (request == nullptr) {
            armed_ = nullptr;
            brain.SetUnit(nullptr);
            driver.PassTurn(false);
            return nullptr;
        }
        ++actions_;
        return request;
    }

  private:
    BrasskeepClient::IUnit* armed_ = nullptr;
    int actions_ = 0;
};

}  // namespace BrasskeepTest
