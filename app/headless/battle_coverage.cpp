/*
 * Tallies the events and card actions of played battles and lists what the content could produce
 * but the tallies lack. Arm routes a battle's events into Count, which walks each event and those
 * nested in it, and CountCardUse adds the actions behind a card use. Gaps compares the two tallies
 * with the kinds derived from the cards table, so that table must be loaded before Gaps or Print
 * is called. The tallies only grow, so one object sums up all battles it was armed on.
 */
#include "app/headless/battle_coverage.h"

#include <algorithm>
#include <set>

#include "foundation/gamedata/battle/cards_db.h"
#include "protocol/core/abstract_event.h"
#include "protocol/events/battle_events.h"
#include "protocol/requests/battle_requests.h"
#include "rules/actions/action.h"
#include "rules/triggers/trigger.h"

namespace BrasskeepApp {

using namespace BrasskeepServer;

// The assignment takes the place of a handler already set in the options.
void BattleCoverage::Arm(BattleOptions& options) {
    options.onServerEvent = [this](const AbstractEvent& e) { Count(e); };
}

// Recursive, so a nested event is counted like a top-level one. A UnitDiedEvent carrying a card
// use with one triggered event adds three counts: the death, the card use and the triggered event.
// The recursion ends only because the nesting does, so events must not contain themselves.
void BattleCoverage::Count(const AbstractEvent& e) {
    ++events_[e.id];
    if (const auto* use = dynamic_cast<const CardUsedEvent*>(&e)) {
        CountCardUse(*use);
    } else if (const auto* died = dynamic_cast<const UnitDiedEvent*>(&e); died && died->cardUsedEvent) {
        Count(*died->cardUsedEvent);
    } else if (const auto* shot = dynamic_cast<const OverwatchUsedEvent*>(&e); shot && shot->cardUsedEvent) {
        Count(*shot->cardUsedEvent);
    }
    // Separate from the chain above, because an event of any of those types may also carry
    // triggered events.
    if (const auto* game = dynamic_cast<const AbstractGameEvent*>(&e); game && game->triggeredEvents) {
        for (const std::shared_ptr<AbstractGameEvent>& triggered : *game->triggeredEvents) {
            if (triggered != nullptr) {
                Count(*triggered);
            }
        }
    }
}

// The parameter must be a CardUsedEvent, as the cast is unchecked; Count calls this only after its
// dynamic_cast succeeded.
void BattleCoverage::CountCardUse(const AbstractEvent& e) {
    const auto& use = static_cast<const CardUsedEvent&>(e);
    // Counted before the processor check, so a jump is recorded even when the move carries no
    // processor.
    if (use.action == UseCardRequest::ACTION_MOVE) {
        if (const GameData::CardsDB::Record card = GameData::CardsDB::Find(use.cardId);
            card && card->IsJump()) {
            ++actions_[ActionType::Jump];
        }
    }
    if (use.useCardProcessor == nullptr) {
        return;
    }
    for (const std::shared_ptr<Actions::Action>& action : use.useCardProcessor->GetActions()) {
        ++actions_[action->actionType];
    }
    for (const std::unique_ptr<Triggers::Trigger>& trigger : use.useCardProcessor->GetTriggers()) {
        for (const std::shared_ptr<Actions::Action>& action : trigger->GetActions()) {
            ++actions_[action->actionType];
        }
    }
}

// Eight kinds are expected whatever the cards are; up to three more depend on the table. With an
// empty table only the eight remain.
std::vector<EventId> BattleCoverage::ProducibleEventKinds() {
    // What the driver sends a player once the client has its level: the ready event comes before
    // it, and a revive, the turn timers and dropped cards have no request in an offline battle.
    // A spawned unit, a status's end and an overwatch shot need a card that can set them off.
    bool spawns = false;
    bool statuses = false;
    bool overwatch = false;
    for (const GameData::CardData& card : GameData::CardsDB::Iterator()) {
        spawns = spawns || card.IsSpawnUnit();
        statuses = statuses || card.IsApplyStatus();
        overwatch = overwatch || card.GetOverwatchPercent() > 0;
    }
    std::vector<EventId> kinds{EventId::Spawn,     EventId::UnitTurn,        EventId::UnitChangedDirection,
                               EventId::CardUsed,  EventId::UnitDied,        EventId::GameEnded,
                               EventId::KillUnits, EventId::MissionCompleted};
    if (spawns) {
        kinds.push_back(EventId::SpawnedUnit);
    }
    if (statuses) {
        kinds.push_back(EventId::RemoveStatus);
    }
    if (overwatch) {
        kinds.push_back(EventId::OverwatchUsed);
    }
    // The conditional kinds were appended at the end, so sorting restores enum order and gives
    // Gaps a steady order.
    std::ranges::sort(kinds);
    return kinds;
}

std::vector<BattleCoverage::ActionType> BattleCoverage::ProducibleActionTypes() {
    std::set<ActionType> types;
    for (const GameData::CardData& card : GameData::CardsDB::Iterator()) {
        types.insert(card.actionType);
        types.insert(card.additionalActionType);
        // A card without a trigger condition cannot set off its trigger action, so that field is
        // ignored; counting it would report a gap no battle could close.
        if (card.firstTriggerCondition != GameData::CardData::TriggerConditionType::None) {
            types.insert(card.triggerAction);
        }
    }
    // None stands for an empty action slot and would otherwise show up as a type to be played.
    types.erase(ActionType::None);
    return {types.begin(), types.end()};
}

// A key enters the tallies only by being incremented, so its mere presence means it was played at
// least once. Event gaps come before action gaps.
std::vector<std::string> BattleCoverage::Gaps() const {
    std::vector<std::string> gaps;
    for (const EventId kind : ProducibleEventKinds()) {
        if (!events_.contains(kind)) {
            gaps.push_back("event " + std::string(EnumName(kind)));
        }
    }
    for (const ActionType type : ProducibleActionTypes()) {
        if (!actions_.contains(type)) {
            gaps.push_back("action " + std::string(EnumName(type)));
        }
    }
    return gaps;
}

void BattleCoverage::Print(std::ostream& out) const {
    // Serves both maps, whose keys each have an EnumName. The flag picks the separator and, if
    // still set after the loop, shows that the map was empty.
    const auto list = [&out](const auto& counts) {
        bool first = true;
        for (const auto& [kind, count] : counts) {
            out << (first ? " " : ", ") << EnumName(kind) << ' ' << count;
            first = false;
        }
        out << (first ? " none\n" : "\n");
    };
    out << "event kinds played:";
    list(events_);
    out << "card action types played:";
    list(actions_);
    out << "gaps:";
    const std::vector<std::string> gaps = Gaps();
    for (std::size_t k = 0; k < gaps.size(); ++k) {
        out << (k == 0 ? " " : ", ") << gaps[k];
    }
    out << (gaps.empty() ? " none\n" : "\n");
}

}  // namespace BrasskeepApp
