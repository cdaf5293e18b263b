/*
 * Plays a computer team by turning turn events into requests executed directly on the server
 * logic. The ready event has to come first, because it sets the team that turn events are matched
 * against. A matching turn arms the brain and enters the loop in MakeMove, which executes the
 * brain's requests and then ends the turn. The next turn event can arrive while that loop runs, so
 * it is parked in nextUnitId_ and picked up afterwards.
 */
#include "battle/ai/ai_user.h"

#include <stdexcept>
#include <utility>

#include "battle/ai/brain.h"
#include "battle/ranges/range_models.h"
#include "protocol/events/battle_events.h"
#include "protocol/events/lobby_events.h"
#include "protocol/requests/battle_requests.h"
#include "rules/level/level_data.h"
#include "rules/units/server_unit.h"
#include "server/server_game_logic.h"

namespace BrasskeepClient {

namespace {

using namespace BrasskeepServer;

// Every request pays at least one action point, so a turn is short; the bound only guards against
// a brain that keeps choosing a request the battle answers without taking anything.
constexpr int kMaxOperationsPerTurn = 64;

}  // namespace

AIUser::AIUser(ServerGameLogic& serverLogic) : _serverLogic(&serverLogic) {}

// Defined here because the header only forward-declares Brain and RangeModels, and unique_ptr
// needs complete types to delete them.
AIUser::~AIUser() = default;

void AIUser::SendServerEvent(const std::shared_ptr<AbstractEvent>& e) {
    if (e == nullptr) {
        return;
    }
    if (const auto* ready = dynamic_cast<const GameReadyEvent*>(e.get())) {
        _team = ready->team;
        return;
    }
    const auto* turn = dynamic_cast<const UnitTurnEvent*>(e.get());
    LevelData* level = _serverLogic->GetLevel();
    if (turn == nullptr || level == nullptr) {
        return;
    }
    ServerUnit* unit = level->FindUnit(turn->unitId);
    if (unit == nullptr || unit->team != _team) {
        return;
    }
    if (playing_) {
        // Keeps the id rather than the pointer, so the unit is looked up afresh when its turn is
        // played; a later report overwrites an earlier one.
        nextUnitId_ = unit->id;
        return;
    }
    Arm(*unit);
    MakeMove();
}

void AIUser::Arm(ServerUnit& unit) {
    if (brain == nullptr) {
        LevelData* level = _serverLogic->GetLevel();
        if (level == nullptr) {
            throw std::logic_error("AIUser: the battle has no level");
        }
        // The brain takes a reference to the models, so they are made first; being declared before
        // it, they are also destroyed after it.
        models_ = std::make_unique<RangeModels>(*level);
        brain = std::make_unique<Brain>(*level, *models_);
    }
    brain->SetUnit(&unit);
}

void AIUser::MakeMove() {
    if (playing_ || brain == nullptr) {
        return;
    }
    playing_ = true;
    // Clears the flag on an exception as well; left set, it would make every later turn be parked
    // and none played.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{playing_};
    while (ServerUnit* unit = brain->GetUnit()) {
        PlayTurn(*unit);
        // PlayTurn can return with the brain still armed, and without this the loop would play the
        // same unit again.
        brain->SetUnit(nullptr);
        // Taking the id also clears it, so it is used once. If ending unit 7's turn reports unit
        // 9, the id is 9 here, becomes 0, and the loop goes round with unit 9.
        const std::int32_t next = std::exchange(nextUnitId_, 0);
        LevelData* level = _serverLogic->GetLevel();
        if (ServerUnit* nextUnit = next != 0 && level != nullptr ? level->FindUnit(next) : nullptr) {
            brain->SetUnit(nextUnit);
        }
    }
}

void AIUser::PlayTurn(ServerUnit& unit) {
    for (int operations = 0; operations < kMaxOperationsPerTurn; ++operations) {
        if (_serverLogic->IsGameEnded() || _serverLogic->GetCurrentUnit() != &unit) {
            return;  // the unit died, or the battle moved on without it
        }
        std::unique_ptr<UseCardRequest> request = brain->Think();
        if (request == nullptr) {
            break;
        }
        request->senderTeam = _team;
        const std::unique_ptr<AbstractResponse> response = request->Execute(*_serverLogic);
        // The cast also gives null for a missing response, so that counts as a refusal.
        if (dynamic_cast<const UseCardResponse*>(response.get()) == nullptr) {
            break;  // refused: the driver logged why
        }
    }
    // Reached when the brain is done, a request was refused or the bound ran out; the last request
    // may already have passed the turn on, hence the second check.
    if (!_serverLogic->IsGameEnded() && _serverLogic->GetCurrentUnit() == &unit) {
        EndTurn(unit);
    }
}

void AIUser::EndTurn(const ServerUnit& unit) {
    EndTurnRequest end;
    end.unitId = unit.id;
    end.senderTeam = _team;
    end.Execute(*_serverLogic);
}

}  // namespace BrasskeepClient
