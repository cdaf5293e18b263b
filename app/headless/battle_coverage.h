#pragma once
// BattleCoverage: what a run of checked battles showed the client copy, against what the battle
// driver and our content can produce. A kind the battles never played is a gap: the copy's
// agreement says nothing about how it replays that kind.
//
// - Server event kinds: every event the copy received, the events triggered by it and the card
//   uses carried inside those (a death card, an overwatch shot) included.
// - Card action types: the actions of every card use the copy replayed (a use's processor with its
//   triggers' actions, a jump card's move as Jump).
// - What can be produced: the event kinds the driver sends a player in an offline battle (those
//   only a card sets off when a card can), and the main, additional and trigger action types of
//   the cards table's cards.

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "app/headless/headless_battle.h"
#include "foundation/gamedata/battle/card_data.h"
#include "protocol/core/operation_codes.h"

namespace BrasskeepServer {
class AbstractEvent;
}

namespace BrasskeepApp {

class BattleCoverage {
  public:
    using ActionType = BrasskeepServer::GameData::CardData::ActionType;

    // Counts what the battle's client copy receives; the coverage must outlive the battle and may
    // be armed on many battles in turn.
    void Arm(BattleOptions& options);
    void Count(const BrasskeepServer::AbstractEvent& e);

    const std::map<BrasskeepServer::EventId, int>& Events() const { return events_; }
    const std::map<ActionType, int>& Actions() const { return actions_; }

    // Both read the loaded cards table.
    static std::vector<BrasskeepServer::EventId> ProducibleEventKinds();
    static std::vector<ActionType> ProducibleActionTypes();
    // "event MissionCompleted", "action Heal": what could be produced and was never played.
    std::vector<std::string> Gaps() const;

    // "event kinds played: UnitTurn 12, CardUsed 30, ...", "card action types played: ...",
    // then "gaps: none" or "gaps: event MissionCompleted, action Heal".
    void Print(std::ostream& out) const;

  private:
    void CountCardUse(const BrasskeepServer::AbstractEvent& e);

    std::map<BrasskeepServer::EventId, int> events_;
    std::map<ActionType, int> actions_;
};

}  // namespace BrasskeepApp
