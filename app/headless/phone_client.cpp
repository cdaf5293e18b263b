/*
 * Plays a battle on the client's copy, frame by frame: PlayFrames lets the computer player think,
 * steps a frame, then asks the driver whether to go on and whether the two copies can be compared.
 * Decisions leave PhonePlayer through the request facade or, for a seated player, through the
 * seat. Server events come back through EventHearing::Deliver, which shows them to the checks and
 * the transcript before the driver. PhoneTranscript queues the card uses it hears and prints them
 * as the driver's logics take them up, so hearing has to come before playing.
 */
#include "app/headless/phone_client.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

#include "app/headless/battle_printer.h"
#include "app/headless/phone_battle.h"
#include "battle/driver/game_logic.h"
#include "battle/logic/abstract_logic.h"
#include "battle/logic/logic_processor.h"
#include "battle/views/i_unit.h"
#include "foundation/core/game_utils.h"
#include "foundation/core/seeded_random.h"
#include "foundation/gamedata/battle/cards_db.h"
#include "foundation/gamedata/campaign/mission_data.h"
#include "protocol/requests/battle_requests.h"
#include "rules/level/level_data.h"

namespace BrasskeepApp {

using namespace BrasskeepServer;
using BrasskeepClient::GameLogic;

namespace {

// Requests one unit may send before its turn is passed for it, so a player that keeps finding
// something to do cannot hold the turn for ever.
constexpr int kMaxOperationsPerTurn = 32;
// A battle whose frames stop moving it on is cut off rather than stepped for ever.
constexpr long long kFramesPerRound = 20'000;

}  // namespace

// The swap hands back the generator that was installed, which is kept for the destructor; scopes
// therefore have to end in the reverse of the order they began.
SeededScope::SeededScope(std::uint64_t seed)
    : previous_(GameUtils::SetRandomGenerator(std::make_unique<SeededRandom>(seed))) {}

SeededScope::~SeededScope() {
    GameUtils::SetRandomGenerator(std::move(previous_));
}

// Both sources capture this object, so they are taken out again before it goes. A frame time read
// before the first Advance is FRAME_SECONDS.
FacadeClockScope::FacadeClockScope() : frameSeconds_(FRAME_SECONDS) {
    clock_ = ServerRequest::SetMonotonicClock([this] { return static_cast<std::int64_t>(elapsedMs_); });
    frame_ = ServerRequest::SetFrameTimeSource([this] { return frameSeconds_; });
}

FacadeClockScope::~FacadeClockScope() {
    ServerRequest::SetFrameTimeSource(std::move(frame_));
    ServerRequest::SetMonotonicClock(std::move(clock_));
}

// The sum stays a double and is cut to whole milliseconds only when read, so fractions are not
// lost from frame to frame: three steps of 0.05 s read as 150.
void FacadeClockScope::Advance(float seconds) {
    frameSeconds_ = seconds;
    elapsedMs_ += static_cast<double>(seconds) * 1000.0;
}

// With a clientSide hook the work is handed over instead of called, and the hook decides what
// surrounds it.
void RunOnClientSide(const BattleOptions& options, const std::function<void()>& work) {
    if (options.clientSide) {
        options.clientSide(work);
    } else {
        work();
    }
}

// The reward is noted first, so a failing check cannot lose it. A check that throws
// BattleCheckFailure before the delivery keeps the event from the driver; other exceptions pass
// through to the caller.
void EventHearing::Deliver(const std::shared_ptr<AbstractEvent>& e, const std::function<void()>& deliver) {
    if (const auto* completed = dynamic_cast<const MissionCompletedEvent*>(e.get())) {
        reward = completed->reward;
    }
    try {
        if (options_.onServerEvent) {
            options_.onServerEvent(*e);
        }
        if (onEvent) {
            onEvent(e);
        }
        RunOnClientSide(options_, deliver);
    } catch (const BattleCheckFailure&) {
        // Offline the local server executing the request would take it for its own failure: the
        // battle ends with it once the frame is over.
        if (!failure) {
            // The first failure is kept, since later ones may merely follow from it; PlayFrames
            // rethrows it.
            failure = std::current_exception();
        }
    }
}

PhoneTranscript::PhoneTranscript(BattlePrinter& printer, GameLogic& driver)
    : printer_(printer), driver_(driver) {
    driver_.GetLevel().AddGameEventsListener(this);
    // Looked at the moment they change, not once a frame: a fast frame plays many of them.
    driver_.GetLogicProcessor()->SetCurrentLogicListener([this] { LookAtLogic(); });
    // The logic is looked at before the turn, so a card use that has just finished is closed
    // before the next turn is printed.
    driver_.SetTurnListener([this] {
        LookAtLogic();
        LookAtTurn();
    });
}

// The listeners capture this object and the driver outlives it, so all three are taken off here.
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
        // Kept for OpenFront, which may have to name this unit after the level no longer finds it.
        fallen_[about->unit->id] = about->unit;
        printer_.OnUnitDied(*about->unit);
    } else if (e->id == GameEvents::GameEventType::UnitCreated && about->unit->GetCell() != nullptr) {
        printer_.OnSpawn(*about->unit);
    }
}

// Called before the driver gets the event, so the use is already queued when its logic becomes
// current.
void PhoneTranscript::Heard(const std::shared_ptr<AbstractEvent>& e) {
    if (auto use = std::dynamic_pointer_cast<const CardUsedEvent>(e)) {
        Expect(std::move(use), false);
    }
}

void PhoneTranscript::Step() {
    LookAtLogic();
    const BrasskeepClient::LogicProcessor& processor = *driver_.GetLogicProcessor();
    // Nothing is playing or waiting to play, so uses still queued will not become current any
    // more; they are told now, in order. OpenFront removes an entry even when it prints nothing,
    // so the loop ends.
    if (processor.GetLogic() == nullptr && !processor.IsWorking() && !processor.HasPendingDeathCards()) {
        Close();
        while (!pending_.empty()) {
            OpenFront();
            Close();
        }
    }
    LookAtTurn();
}

// Turns a change of the processor's current logic into the end of one card use and the start of
// the next. It is cheap to call again: the same logic returns at once.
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
    // With A, B and C queued and a logic for C, A and B are opened and closed first, then C is
    // left open until the logic changes. Without a match the queue stays as it is.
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
    // A unit that acts again in the next round has the same id, so the round is compared too.
    if (unit != nullptr && (unit->id != turnUnit_ || round != round_)) {
        // A new round starts a team's turn even when the team that ended the last one has it.
        const bool newRound = round != round_ && round_ >= 0;
        printer_.OnTurn(*unit, newRound, newRound || unit->team != team_);
        turnUnit_ = unit->id;
        round_ = round;
        team_ = unit->team;
    }
}

// Queues a use ahead of those it triggered, going down into each: A that sets off overwatch B,
// which sets off C, is queued as A, B, C.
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

// Needs a non-empty queue and the use before it closed. If the user, the card or the target cell
// cannot be found, the use is dropped and open_ stays false, so the Close that follows prints
// nothing.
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

// A seated player plays the seat's team and sends through the seat, not through the facade.
PhonePlayer::PhonePlayer(GameLogic& driver, bool varied, Seat seat) : PhonePlayer(driver, varied) {
    seat_ = std::move(seat);
}

bool PhonePlayer::Offered(const BrasskeepClient::IUnit& unit) const {
    return seat_ ? unit.GetTeam() == seat_->team
                 : driver_.IsOurTeam(unit.GetTeam()) && !driver_.IsWaitingForTurn();
}

// Sends at most one request or one pass per call, and nothing while an answer, a queued message or
// a playing logic is outstanding: the decision must rest on a copy that has caught up.
void PhonePlayer::Step(BattleOutcome& outcome) {
    BrasskeepClient::IUnit* current = driver_.GetCurrentUnit();
    if (current == nullptr || !Offered(*current) || driver_.IsWaitingEndTurnResponse() ||
        driver_.IsGameFinished() || driver_.IsMissionStarting() || driver_.GetLogicProcessor()->IsWorking() ||
        ServerRequest::LocalQueueSize() > 0 || ServerRequest::PendingRequests() > 0 ||
        (seat_ && seat_->busy())) {
        return;
    }
    ServerUnit* unit = current->GetServerUnit();
    // A unit is armed once per turn, which restarts its count. Passing clears armed_, so the same
    // unit is armed afresh if its turn comes round again.
    if (current != armed_) {
        armed_ = current;
        operations_ = 0;
        brain_.SetUnitForPlayer(unit);
    }
    std::unique_ptr<UseCardRequest> request = operations_ < kMaxOperationsPerTurn ? brain_.Think() : nullptr;
    // Vary may get a null request and still return one, so the limit is tested here as well;
    // otherwise a unit past it might never pass.
    if (useVaried_ && unit != nullptr && operations_ < kMaxOperationsPerTurn) {
        request = varied_.Vary(*unit, std::move(request));
    }
    if (request == nullptr) {
        armed_ = nullptr;
        brain_.SetUnit(nullptr);
        Pass(unit != nullptr ? unit->id : 0);
        return;
    }
    // Counted when sent, before the server answers; equips, reloads and moves count as well.
    ++operations_;
    ++outcome.cardUses;
    Send(std::move(request));
}

void PhonePlayer::Pass(std::int32_t unitId) {
    if (!seat_) {
        driver_.PassTurn(false);
        return;
    }
    auto end = std::make_unique<EndTurnRequest>();
    end->unitId = unitId;
    seat_->send(std::move(end));
}

void PhonePlayer::Send(std::unique_ptr<UseCardRequest> request) {
    if (seat_) {
        seat_->send(std::move(request));
        return;
    }
    const UseCardRequest& r = *request;
    // Tested before the facing, so an equip or reload takes its own builder whatever moveDirection
    // holds.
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

// Runs until the driver finishes or enters its error state, or the round limit is passed. Failed
// checks and a battle that stalls leave by exception, without an outcome.
BattleOutcome PlayFrames(GameLogic& driver, const GameData::MissionData& mission,
                         const BattleOptions& options, EventHearing& hearing, const PhoneFrames& frames) {
    std::unique_ptr<BattlePrinter> printer;
    std::unique_ptr<PhoneTranscript> readable;
    // However the battle ends, the events after it reach no transcript.
    struct Unhear {
        EventHearing& hearing;
        // Declared after the transcript, so it is destroyed first: the handler holds a reference
        // to that pointer and must be gone before it.
        ~Unhear() { hearing.onEvent = nullptr; }
    } unhear{hearing};
    if (options.transcript != nullptr) {
        *options.transcript << "Mission " << mission.id << " on " << mission.sceneName << " ("
                            << driver.GetLevel().map.cellNumI << "x" << driver.GetLevel().map.cellNumJ
                            << "), seed " << options.seed << '\n';
        printer = std::make_unique<BattlePrinter>(*options.transcript, driver.GetLevel());
        readable = std::make_unique<PhoneTranscript>(*printer, driver);
        hearing.onEvent = [&readable](const std::shared_ptr<AbstractEvent>& e) { readable->Heard(e); };
    }
    PhonePlayer player(driver, options.variedPlayer);
    std::optional<PhonePlayer> rival;
    if (frames.rival) {
        rival.emplace(driver, options.variedPlayer, *frames.rival);
    }
    BattleOutcome outcome;
    int checkedSyncs = 0;
    // A budget for the whole battle, not for each round: a limit of 30 rounds gives 20,000 * 31 =
    // 620,000 frames.
    const long long frameLimit = kFramesPerRound * (options.roundLimit + 1);
    while (!driver.IsGameFinished() && !driver.IsInErrorState()) {
        // The last permitted round is played in full: with a limit of 30 the battle stops once the
        // copy shows round 31.
        if (driver.GetLevel().GetCurrentTurn() > options.roundLimit) {
            outcome.roundLimitReached = true;
            break;
        }
        if (outcome.frames >= frameLimit) {
            throw std::runtime_error("The battle made no progress for " + std::to_string(outcome.frames) +
                                     " frames in round " +
                                     std::to_string(driver.GetLevel().GetCurrentTurn()));
        }
        // The players think once the copy has everything the server sent: online another client's
        // requests raise events this one has yet to hear.
        if (frames.delivered()) {
            player.Step(outcome);
            if (rival) {
                rival->Step(outcome);
            }
        }
        frames.step();
        // Thrown here, outside the delivery, and before the frame is counted or another check
        // looks at the copies.
        if (hearing.failure) {
            std::rethrow_exception(hearing.failure);
        }
        ++outcome.frames;
        if (readable != nullptr) {
            readable->Step();
        }
        if (options.onFrame) {
            options.onFrame();
        }
        // After a sync answer, once everything the server did has been played on the copy: a
        // later request's events may be on their way, and a death card waits for its unit's death
        // animation.
        const BrasskeepClient::LogicProcessor& processor = *driver.GetLogicProcessor();
        const bool settled = driver.HeldEventsCount() == 0 && !processor.IsWorking() &&
                             !processor.HasPendingDeathCards() && frames.delivered();
        // The count is remembered, not a flag: if it goes from 3 to 5 before things settle, one
        // comparison covers both answers. It is marked as checked even when there is no authority
        // to compare with.
        if (driver.SyncResponsesHandled() != checkedSyncs && settled) {
            checkedSyncs = driver.SyncResponsesHandled();
            const LevelData* authority = frames.level();
            if (options.onMoment && authority != nullptr) {
                options.onMoment(
                    BattleMoment{*authority, driver.GetLevel(), driver.GetLevel().GetCurrentTurn(), "sync"});
            }
        }
    }
    // A battle cut off by the round limit or by an error still reports the driver's winner and
    // round, so callers should look at these flags first.
    outcome.ended = driver.IsMissionEnded() && driver.IsGameFinished();
    outcome.stoppedByError = driver.IsInErrorState();
    outcome.winnerTeam = driver.GetWinnerTeam();
    outcome.rounds = driver.GetLevel().GetCurrentTurn();
    outcome.reward = hearing.reward;
    if (options.transcript != nullptr) {
        std::ostream& out = *options.transcript;
        PrintBattleEnd(out, *printer, outcome, options.roundLimit);
        out << "Frames: " << outcome.frames << '\n';
    }
    return outcome;
}

}  // namespace BrasskeepApp
