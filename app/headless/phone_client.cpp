#include "app/headless/phone_client.h"

#include <algorithm>
#include <utility>

#include "app/headless/battle_printer.h"
#include "battle/driver/game_logic.h"
#include "battle/logic/abstract_logic.h"
#include "battle/logic/logic_processor.h"
#include "battle/views/unit.h"
#include "foundation/gamedata/battle/cards_db.h"
#include "protocol/requests/battle_requests.h"
#include "rules/level/level_data.h"
#include "services/link/server_request.h"

namespace BrasskeepApp {

using namespace BrasskeepServer;
using BrasskeepClient::GameLogic;

namespace {

constexpr int kMaxOperationsPerTurn = 32;

}  // namespace

PhoneTranscript::PhoneTranscript(BattlePrinter& printer, GameLogic& driver)
    : printer_(printer), driver_(driver) {
    driver_.GetLevel().AddGameEventsListener(this);
    // Looked at the moment they change, not once a frame: a fast frame plays many of them.
    driver_.GetLogicProcessor()->SetCurrentLogicListener([this] { LookAtLogic(); });
    driver_.SetTurnListener([this] {
        LookAtLogic();
        LookAtTurn();
    });
}

PhoneTranscript::~PhoneTranscript() {
    driver_.SetTurnListener(nullptr);
    driver_.GetLogicProcessor()->SetCurrentLogicListener(nullptr);
    driver_.GetLevel().RemoveGameEventsListener(this);
}

void PhoneTranscript::OnGameEvent(const std::shared_ptr<const GameEvents::GameEvent>& e) {
    const auto* about = e != nullptr ? e->As<GameEvents::GameUnitEvent>() : nullptr;
    if (about == nullptr || about->unit == nullptr) {
        return;
    }
    if (e->id == GameEvents::GameEventType::UnitDied) {
        fallen_[about->unit->id] = about->unit;
        printer_.OnUnitDied(*about->unit);
    } else if (e->id == GameEvents::GameEventType::UnitCreated && about->unit->GetCell() != nullptr) {
        printer_.OnSpawn(*about->unit);
    }
}

void PhoneTranscript::Heard(const std::shared_ptr<AbstractEvent>& e) {
    if (auto use = std::dynamic_pointer_cast<const CardUsedEvent>(e)) {
        Expect(std::move(use), false);
    }
}

void PhoneTranscript::Step() {
    LookAtLogic();
    const BrasskeepClient::LogicProcessor& processor = *driver_.GetLogicProcessor();
    if (processor.GetLogic() == nullptr && !processor.IsWorking() && !processor.HasPendingDeathCards()) {
        Close();
        while (!pending_.empty()) {
            OpenFront();
            Close();
        }
    }
    LookAtTurn();
}

void PhoneTranscript::LookAtLogic() {
    const BrasskeepClient::AbstractLogic* logic = driver_.GetLogicProcessor()->GetLogic();
    if (logic == logic_) {
        return;
    }
    Close();
    logic_ = logic;
    if (logic == nullptr || logic->GetCard() == nullptr) {
        return;
    }
    // Uses before it that played without becoming current are told as played.
    const auto match = std::find_if(pending_.begin(), pending_.end(), [logic](const Pending& p) {
        return p.use->cardId == logic->GetCard()->id;
    });
    if (match != pending_.end()) {
        while (pending_.begin() != match) {
            OpenFront();
            Close();
        }
        OpenFront();
    }
}

void PhoneTranscript::LookAtTurn() {
    const BrasskeepClient::IUnit* current = driver_.GetCurrentUnit();
    const ServerUnit* unit = current != nullptr ? current->GetServerUnit() : nullptr;
    const std::int32_t round = driver_.GetLevel().GetCurrentTurn();
    if (unit != nullptr && (unit->id != turnUnit_ || round != round_)) {
        // A new round starts a team's turn even when the team that ended the last one has it.
        const bool newRound = round != round_ && round_ >= 0;
        printer_.OnTurn(*unit, newRound, newRound || unit->team != team_);
        turnUnit_ = unit->id;
        round_ = round;
        team_ = unit->team;
    }
}

void PhoneTranscript::Expect(std::shared_ptr<const CardUsedEvent> use, bool isOverwatch) {
    const TriggeredEvents& triggered = use->triggeredEvents;
    pending_.push_back(Pending{use, isOverwatch});
    if (!triggered) {
        return;
    }
    for (const std::shared_ptr<AbstractGameEvent>& t : *triggered) {
        if (auto inner = std::dynamic_pointer_cast<const CardUsedEvent>(t)) {
            Expect(std::move(inner), false);
        } else if (const auto* overwatch = dynamic_cast<const OverwatchUsedEvent*>(t.get());
                   overwatch != nullptr && overwatch->cardUsedEvent != nullptr) {
            Expect(overwatch->cardUsedEvent, true);
        } else if (const auto* died = dynamic_cast<const UnitDiedEvent*>(t.get());
                   died != nullptr && died->cardUsedEvent != nullptr) {
            Expect(died->cardUsedEvent, false);
        }
    }
}

void PhoneTranscript::OpenFront() {
    const Pending front = pending_.front();
    pending_.pop_front();
    // A death card's user has left the level's lists by the time its card plays.
    const ServerUnit* user = driver_.GetLevel().FindUnit(front.use->unitId);
    if (const auto fallen = fallen_.find(front.use->unitId); user == nullptr && fallen != fallen_.end()) {
        user = fallen->second;
    }
    const GameData::CardsDB::Record card = GameData::CardsDB::Get(front.use->cardId);
    const CellData* target = driver_.GetLevel().GetCell(front.use->targetI, front.use->targetJ);
    if (user == nullptr || card == nullptr || target == nullptr) {
        return;
    }
    printer_.OnCardUseStarts(*user, *card, front.use->action, *target, front.isOverwatch);
    open_ = true;
}

void PhoneTranscript::Close() {
    if (open_) {
        printer_.OnCardUsePlayed();
        open_ = false;
    }
}

PhonePlayer::PhonePlayer(GameLogic& driver, bool varied)
    : driver_(driver),
      brain_(driver.GetLevel(), *driver.GetRangeModels()),
      varied_(driver.GetLevel()),
      useVaried_(varied) {
    brain_.SetCheckRulesTargeting(true);
}

void PhonePlayer::Step(BattleOutcome& outcome) {
    BrasskeepClient::IUnit* current = driver_.GetCurrentUnit();
    if (current == nullptr || !driver_.IsOurTeam(current->GetTeam()) || driver_.IsWaitingForTurn() ||
        driver_.IsWaitingEndTurnResponse() || driver_.IsGameFinished() || driver_.IsMissionStarting() ||
        driver_.GetLogicProcessor()->IsWorking() || ServerRequest::LocalQueueSize() > 0) {
        return;
    }
    ServerUnit* unit = current->GetServerUnit();
    if (current != armed_) {
        armed_ = current;
        operations_ = 0;
        brain_.SetUnitForPlayer(unit);
    }
    std::unique_ptr<UseCardRequest> request = operations_ < kMaxOperationsPerTurn ? brain_.Think() : nullptr;
    if (useVaried_ && unit != nullptr && operations_ < kMaxOperationsPerTurn) {
        request = varied_.Vary(*unit, std::move(request));
    }
    if (request == nullptr) {
        armed_ = nullptr;
        brain_.SetUnit(nullptr);
        driver_.PassTurn(false);
        return;
    }
    ++operations_;
    ++outcome.cardUses;
    Send(std::move(request));
}

void PhonePlayer::Send(std::unique_ptr<UseCardRequest> request) {
    const UseCardRequest& r = *request;
    if (r.action == UseCardRequest::ACTION_EQUIP || r.action == UseCardRequest::ACTION_RELOAD) {
        ServerRequest::EquipCard(r.cardIndex, r.cardId, r.equipSlot,
                                 r.action == UseCardRequest::ACTION_RELOAD, r.unitId, {});
    } else if (r.moveDirection < 0) {
        ServerRequest::UseCard(r.cardIndex, r.cardId, r.targetCellI, r.targetCellJ,
                               r.action == UseCardRequest::ACTION_MOVE, r.unitId, r.actionPoints);
    } else {
        // A chosen facing has no builder of its own: the move goes out as it is.
        ServerRequest::ExecuteGameOperation(std::move(request));
    }
}

}  // namespace BrasskeepApp
