/*
 * Turns two hooks of the battle options into assertions that end the battle by throwing. The
 * moment hook compares the authority's level with the replica's, first through LevelDifference
 * without the ignored fields, then deck by deck. The client-side hook wraps each delivery in a
 * NoDrawScope and fails if the scope counted a draw. Both lambdas write the counters of the armed
 * object, which therefore has to stay at its address while the options are in use.
 */
#include "app/headless/replica_check.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "foundation/core/no_draw_scope.h"
#include "rules/level/level_compare.h"
#include "rules/level/level_data.h"

namespace BrasskeepApp {

namespace {

// What the replica does not keep by design: its id counter (a spawned unit's id comes with the
// report), the spawner's unit index (only saved games read it) and a shuffled deck's cards (only
// the authority holds them; decks are compared apart, DeckDifference).
constexpr std::array<std::string_view, 3> kIgnored{"next unit id", "spawner unit index", "deck"};

// Walks the authority's units and pairs them by id, so a unit that only the replica has is not
// looked at here. Returns at the first deck that differs.
std::optional<std::string> DeckDifference(const BrasskeepServer::LevelData& authority,
                                          const BrasskeepServer::LevelData& replica) {
    using BrasskeepServer::ServerUnit;
    for (const ServerUnit* unit : authority.GetUnits()) {
        const ServerUnit* copy = replica.FindUnit(unit->id);
        if (copy == nullptr || unit->deckId == ServerUnit::PLAYER_DECK_ID) {
            continue;  // a missing unit is the comparison's to name
        }
        const auto& deck = unit->GetDeck();
        const auto& copied = copy->GetDeck();
        // Decks must match card by card in the same order. The size test comes first because
        // std::equal reads as many replica cards as the authority has. An empty place counts as id
        // 0.
        const bool same =
            deck.size() == copied.size() &&
            std::equal(deck.begin(), deck.end(), copied.begin(),
                       [](const auto& a, const auto& b) { return (a ? a->id : 0) == (b ? b->id : 0); });
        if (!same) {
            return "unit " + std::to_string(unit->id) + " (team " + std::to_string(unit->team) + ", data " +
                   std::to_string(unit->dataId) + "): deck of " + std::to_string(deck.size()) +
                   " cards != " + std::to_string(copied.size()) + " cards";
        }
    }
    return std::nullopt;
}

}  // namespace

void ReplicaCheck::Arm(BattleOptions& options) {
    seed_ = options.seed;
    options.onMoment = [this](const BattleMoment& moment) {
        ++comparisons_;
        std::optional<std::string> difference =
            BrasskeepServer::LevelDifference(moment.authority, moment.replica, kIgnored);
        if (!difference) {
            // Reached only when the levels agree, so a level difference is the one reported.
            difference = DeckDifference(moment.authority, moment.replica);
        }
        if (difference) {
            throw ReplicaDifference("seed " + std::to_string(seed_) + ", round " +
                                    std::to_string(moment.round) + ", after a " + std::string(moment.what) +
                                    ": " + *difference);
        }
    };
    options.clientSide = [this](const std::function<void()>& deliver) {
        BrasskeepServer::NoDrawScope scope;
        std::string failure;
        try {
            deliver();
        } catch (const std::logic_error& e) {
            failure = e.what();
            // With no draw counted, the logic error has another cause and goes on unchanged.
            // Otherwise its text is kept for the message below.
            if (scope.Draws() == 0) {
                throw;
            }
        }
        // Added before the throw, so the total includes the draws of the delivery that failed.
        clientDraws_ += scope.Draws();
        if (scope.Draws() > 0) {
            throw ReplicaDifference("seed " + std::to_string(seed_) +
                                    ": the client's replay drew from the generator" +
                                    (failure.empty() ? std::string() : ": " + failure));
        }
    };
}

}  // namespace BrasskeepApp
