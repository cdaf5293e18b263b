#pragma once
// The account file's layout, described once (foundation/io/record_io.h) for the file reader
// (versions 1 to 10), the writer (version 10) and the packaged account's JSON
// (tools/export/account_export.h, keyed by the member names). Design note.
//
// - The version is an int32 ahead of the record; AccountData's reader checks it and the layout
//   below tells which fields each version holds: version 7 added the counted owned cards and
//   decks (6 and below list one entry per owned copy, decks name copies by index, and every mate
//   carries a flag nothing reads), 8 the preferences, 9 the craft groups, 10 the ladder place and
//   the PvP rating. Only version 10 is written.
// - A damaged file fails with FormatException "Damaged account file: ..." (or the reader's
//   EndOfStreamException); every count is checked against the bytes left before anything is
//   sized from it, so no account is made and nothing larger than the file is allocated.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "account/account_data.h"
#include "foundation/io/record_io.h"

namespace BrasskeepServer::AccountFile {

inline constexpr std::size_t CASH_SIZE = 5;
inline constexpr std::size_t MATE_SIZE = 12;
inline constexpr std::size_t CARD_COUNT_SIZE = 8;

[[noreturn]] void Damaged(const std::string& what);

// Version 6 and below: the owned cards as one entry per copy, and a deck as indices into them.
void CountCopies(const std::vector<std::int32_t>& copies, AccountData& account);
std::vector<AccountData::DeckCard> DeckFromCopyIndices(const std::vector<std::int32_t>& indices,
                                                       const std::vector<std::int32_t>& copies);

inline constexpr auto INT32 = [](auto& io, auto& value) { io.Value(value); };
// An owned card or a deck entry.
inline constexpr auto CARD_COUNT = [](auto& io, auto& card) {
    io.Value(card.cardId, {"cardId"});
    io.Value(card.count, {"count"});
};

template <class IO>
void TransferMate(IO& io, IoRecord<IO, AccountData::MateConfig>& mate) {
    io.Value(mate.level, {"level"});
    if constexpr (IO::READS) {
        // A negative level would make its level-up price a payment.
        if (mate.level < 0) {
            io.Fail("mate level " + std::to_string(mate.level) + " is negative");
        }
    }
    io.Value(mate.timeWhenRested, {"timeWhenRested"});
}

template <class IO>
void Transfer(IO& io, IoRecord<IO, AccountData>& a) {
    const bool copies = !io.Since(7);
    io.Value(a.id, {"id"});
    io.Value(a.name, {"name"});
    io.Value(a.level, {"level"});
    io.Value(a.heroExperience, {"heroExperience"});
    io.EnumAsByte(a.selectedArmor, {"selectedArmor"});
    io.Value(a.isOssyanAddonPurchased, {"isOssyanAddonPurchased"});
    // Five amounts once set; an older file may hold fewer, and the last kinds stay at zero.
    io.Slots(a.cash, {.key = "cash", .label = "cash", .maxCount = CASH_SIZE, .entries = "amounts"}, 4,
             [](auto& cashIo, auto& amount, std::size_t) { cashIo.Value(amount); });
    io.List(a.matesData, {.key = "matesData", .label = "mates"}, copies ? MATE_SIZE + 1 : MATE_SIZE,
            [copies](auto& mateIo, auto& mate) {
                TransferMate(mateIo, mate);
                if (copies) {
                    mateIo.Skip(false);
                }
            });
    io.List(a.completedChallenges, {.key = "completedChallenges", .label = "completed challenges"}, 4, INT32);
    io.List(a.upgrades, {.key = "upgrades", .label = "upgrades"}, 4, INT32);

    std::vector<std::int32_t> ownedCopies;
    if (copies) {
        io.List(ownedCopies, {.label = "owned cards"}, 4, INT32);
        if constexpr (IO::READS) {
            CountCopies(ownedCopies, a);
        }
    } else {
        io.Map(a.cardsOwned, {.key = "cardsOwned", .label = "owned cards"}, CARD_COUNT_SIZE,
               &AccountData::AccountCard::cardId, CARD_COUNT);
    }
    // One slot per armour; a stored list may name more slots as long as they are empty.
    io.Slots(a.decks, {.key = "decks", .label = "decks"}, 1,
             [&](auto& slotIo, auto& slot, std::size_t index) {
                 slotIo.Optional(slot, {}, [&](auto& deckIo, auto& deck) {
                     if (index >= static_cast<std::size_t>(AccountData::ARMORS_COUNT)) {
                         deckIo.Fail("deck " + std::to_string(index) + " is present, there are 3 armours");
                     }
                     if (!copies) {
                         deckIo.List(deck.cards, {.label = "deck entries"}, CARD_COUNT_SIZE, CARD_COUNT);
                         return;
                     }
                     std::vector<std::int32_t> indices;
                     deckIo.List(indices, {.label = "deck entries"}, 4, INT32);
                     if constexpr (IO::READS) {
                         deck.cards = DeckFromCopyIndices(indices, ownedCopies);
                     }
                 });
             });
    io.List(a.selectedMates, {.key = "selectedMates", .label = "selected mates"}, 1,
            [](auto& mateIo, auto& mate) { mateIo.EnumAsByte(mate); });
    io.Skip(std::int32_t{0});
    io.List(a.randomMissions, {.key = "randomMissions", .label = "random missions"}, 4, INT32);
    if (!io.Since(8)) {
        return;
    }
    // Bytes beyond the forty-eighth are read and dropped.
    io.Slots(a.prefs, {.key = "prefs", .label = "preferences"}, 1,
             [](auto& prefIo, auto& pref, std::size_t) { prefIo.Value(pref); });
    if (!io.Since(9)) {
        return;
    }
    io.List(a.craftGroups, {.key = "craftGroups", .label = "craft groups"}, 4, INT32);
    if constexpr (IO::READS) {
        if (a.craftGroups.empty()) {
            a.craftGroups = {0};  // an empty list keeps the starting group
        }
    }
    if (!io.Since(10)) {
        return;
    }
    io.Value(a.legendaryLadderPlace, {"legendaryLadderPlace"});
    io.Value(a.pvpRating, {"pvpRating"});
}

}  // namespace BrasskeepServer::AccountFile
