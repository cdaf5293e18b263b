// The account file: version 10 as written, and the layouts of versions 1 to 9 as read.
// Every count read from the file is checked against the bytes left before anything is sized from
// it, so a damaged file fails with an exception and never allocates more than the file holds.

#include <algorithm>
#include <string>

#include "foundation/io/binary_reader.h"
#include "foundation/io/binary_writer.h"
#include "services/account/account_data.h"
#include "services/account/account_utils.h"

namespace BrasskeepServer {

namespace {

// The account holds exactly this many amounts in memory after a read, whatever smaller number the
// file lists.
constexpr std::int32_t CASH_SIZE = 5;

[[noreturn]] void Damaged(const std::string& what) {
    throw FormatException("Damaged account file: " + what);
}

// A count read off the file, with the bytes its elements need checked to be there.
std::int32_t ReadCount(BinaryReader& reader, std::size_t elementSize, const char* what) {
    const std::int32_t count = reader.ReadInt32();
    if (count < 0) {
        Damaged(std::string(what) + " count is negative: " + std::to_string(count));
    }
    reader.RequireElements(count, elementSize);
    return count;
}

// Appends to what the vector already holds. The reserve is bounded because ReadCount has first
// checked that four bytes per id are really there.
void ReadIds(BinaryReader& reader, std::vector<std::int32_t>& into, const char* what) {
    const std::int32_t count = ReadCount(reader, 4, what);
    into.reserve(into.size() + static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        into.push_back(reader.ReadInt32());
    }
}

void WriteIds(BinaryWriter& writer, const std::vector<std::int32_t>& ids) {
    writer.WriteInt32(static_cast<std::int32_t>(ids.size()));
    for (std::int32_t id : ids) {
        writer.WriteInt32(id);
    }
}

// A missing value is the caller's mistake, not a bad file, hence logic_error and not the
// FormatException that Damaged throws.
template <class T>
const T& Required(const std::optional<T>& value, const char* what) {
    if (!value) {
        throw std::logic_error(std::string("Account ") + what + " is not set; the account cannot be written");
    }
    return *value;
}

}  // namespace

// Delegating to the default constructor first gives every field its default, which the early
// returns below rely on: an empty input yields a default account, and an older version keeps
// defaults for the fields it lacks.
AccountData::AccountData(BinaryReader& reader) : AccountData() {
    if (reader.AtEnd()) {
        return;
    }
    const std::int32_t v = reader.ReadInt32();
    if (v < 1 || v > VERSION) {
        Damaged("unknown version " + std::to_string(v));
    }
    id = reader.ReadInt32();
    name = reader.ReadString();
    level = reader.ReadInt32();
    heroExperience = reader.ReadInt32();
    selectedArmor = static_cast<ArmorType>(reader.ReadByte());
    isOssyanAddonPurchased = reader.ReadBoolean();

    const std::int32_t cashCount = ReadCount(reader, 4, "cash");
    if (cashCount > CASH_SIZE) {
        Damaged("cash holds " + std::to_string(cashCount) + " amounts, at most 5");
    }
    // Starts from five zeros and overwrites the front, so a file listing 10, 20, 30 gives 10, 20,
    // 30, 0, 0.
    cash.emplace(CASH_SIZE, 0);
    for (std::int32_t i = 0; i < cashCount; ++i) {
        (*cash)[static_cast<std::size_t>(i)] = reader.ReadInt32();
    }

    // True for versions 1 to 6, not for 6 alone. It selects the older layout in three places: the
    // mates, the owned cards and the deck entries.
    const bool v6 = v <= 6;
    const std::int32_t mates = ReadCount(reader, v6 ? 13 : 12, "mates");
    matesData.emplace(static_cast<std::size_t>(mates));
    for (MateConfig& mate : *matesData) {
        mate.Read(reader);
        if (v6) {
            // The older layout has one more byte after each mate. Its value is dropped, but it
            // must be consumed or everything after it would be read one byte off.
            reader.ReadBoolean();
        }
    }

    ReadIds(reader, completedChallenges, "completed challenges");
    ReadIds(reader, upgrades, "upgrades");

    // Version 6 and below list one entry per owned copy; decks then name copies by index.
    std::vector<std::int32_t> copies;
    if (v6) {
        ReadIds(reader, copies, "owned cards");
        // The copies stay in file order with their duplicates, because the deck indices below
        // point into this list and not into cardsOwned.
        for (std::int32_t cardId : copies) {
            AccountUtils::AddAccountCard(*this, cardId, 1);
        }
    } else {
        const std::int32_t owned = ReadCount(reader, 8, "owned cards");
        for (std::int32_t i = 0; i < owned; ++i) {
            const std::int32_t cardId = reader.ReadInt32();
            const std::int32_t count = reader.ReadInt32();
            // Assigned, not added: if the file repeats a card id, the last count stands.
            cardsOwned[cardId] = AccountCard(cardId, count);
        }
    }

    // Each slot takes at least the one byte of its presence flag, so one byte is the minimum size
    // to check for.
    const std::int32_t deckSlots = ReadCount(reader, 1, "decks");
    for (std::int32_t slot = 0; slot < deckSlots; ++slot) {
        if (!reader.ReadBoolean()) {
            continue;
        }
        // Empty slots past the last armour are accepted and skipped; only a deck present there is
        // damage. The check also keeps the index into decks in range.
        if (slot >= ARMORS_COUNT) {
            Damaged("deck " + std::to_string(slot) + " is present, there are 3 armours");
        }
        AccountDeck deck;
        const std::int32_t entries = ReadCount(reader, v6 ? 4 : 8, "deck entries");
        for (std::int32_t e = 0; e < entries; ++e) {
            if (!v6) {
                const std::int32_t cardId = reader.ReadInt32();
                const std::int32_t count = reader.ReadInt32();
                deck.cards.emplace_back(cardId, count);
                continue;
            }
            const std::int32_t index = reader.ReadInt32();
            if (index < 0 || index >= static_cast<std::int32_t>(copies.size())) {
                Damaged("deck card index " + std::to_string(index) + " names no owned card");
            }
            const std::int32_t cardId = copies[static_cast<std::size_t>(index)];
            // Copies of one card are merged into a single counted entry. With copies 7, 9, 7 and
            // deck indices 0, 1, 2, the deck becomes card 7 twice and card 9 once, in order of
            // first appearance.
            const auto same = std::find_if(deck.cards.begin(), deck.cards.end(),
                                           [&](const DeckCard& c) { return c.cardId == cardId; });
            if (same != deck.cards.end()) {
                ++same->count;
            } else {
                deck.cards.emplace_back(cardId, 1);
            }
        }
        decks[static_cast<std::size_t>(slot)] = std::move(deck);
    }

    const std::int32_t selected = ReadCount(reader, 1, "selected mates");
    selectedMates.reserve(static_cast<std::size_t>(selected));
    for (std::int32_t i = 0; i < selected; ++i) {
        selectedMates.push_back(static_cast<PlayerUnits>(reader.ReadByte()));
    }
    reader.ReadInt32();  // reserved
    ReadIds(reader, randomMissions, "random missions");

    // The fields added by later versions follow in order, so each version stops reading where its
    // own layout ends.
    if (v < 8) {
        return;
    }
    const std::int32_t prefCount = ReadCount(reader, 1, "preferences");
    const std::vector<std::uint8_t> bytes = reader.ReadBytes(static_cast<std::size_t>(prefCount));
    // Tolerates a different size: extra bytes are read but dropped, and a shorter block leaves the
    // rest of prefs at its defaults.
    std::copy_n(bytes.begin(), std::min<std::size_t>(bytes.size(), PREFS_SIZE), prefs.begin());

    if (v < 9) {
        return;
    }
    std::vector<std::int32_t> groups;
    ReadIds(reader, groups, "craft groups");
    // An empty list does not clear the groups; the account keeps those the default constructor
    // gave it.
    if (!groups.empty()) {
        craftGroups = std::move(groups);
    }

    if (v < 10) {
        return;
    }
    legendaryLadderPlace = reader.ReadInt32();
    pvpRating = reader.ReadInt32();
}

// Writes only the newest layout, in exactly the order the constructor reads it. A change here
// needs a higher VERSION and a matching branch there, or files already stored would be misread.
void AccountData::Write(BinaryWriter& writer) const {
    // Everything the file needs is checked before the first byte goes out.
    const std::string& accountName = Required(name, "name");
    const std::vector<std::int32_t>& amounts = Required(cash, "cash");
    const std::vector<MateConfig>& mates = Required(matesData, "mates data");

    writer.WriteInt32(VERSION);
    writer.WriteInt32(id);
    writer.WriteString(accountName);
    writer.WriteInt32(level);
    writer.WriteInt32(heroExperience);
    writer.WriteByte(static_cast<std::uint8_t>(selectedArmor));
    writer.WriteBoolean(isOssyanAddonPurchased);
    // The reader rejects more than CASH_SIZE amounts, so this list must not have grown beyond
    // five.
    WriteIds(writer, amounts);
    writer.WriteInt32(static_cast<std::int32_t>(mates.size()));
    for (const MateConfig& mate : mates) {
        mate.Write(writer);
    }
    WriteIds(writer, completedChallenges);
    WriteIds(writer, upgrades);
    writer.WriteInt32(static_cast<std::int32_t>(cardsOwned.size()));
    for (const auto& [cardId, card] : cardsOwned) {
        writer.WriteInt32(card.cardId);
        writer.WriteInt32(card.count);
    }
    writer.WriteInt32(static_cast<std::int32_t>(decks.size()));
    for (const std::optional<AccountDeck>& deck : decks) {
        // A flag is written for empty slots too, since a deck's armour is known only by its
        // position.
        writer.WriteBoolean(deck.has_value());
        if (!deck) {
            continue;
        }
        writer.WriteInt32(static_cast<std::int32_t>(deck->cards.size()));
        for (const DeckCard& card : deck->cards) {
            writer.WriteInt32(card.cardId);
            writer.WriteInt32(card.count);
        }
    }
    writer.WriteInt32(static_cast<std::int32_t>(selectedMates.size()));
    for (PlayerUnits mate : selectedMates) {
        // One byte per mate, so only values from 0 to 255 survive the round trip.
        writer.WriteByte(static_cast<std::uint8_t>(static_cast<std::int32_t>(mate)));
    }
    // Fills the reserved field that the reader skips; without it the random missions would be read
    // four bytes off.
    writer.WriteInt32(0);
    WriteIds(writer, randomMissions);
    writer.WriteInt32(static_cast<std::int32_t>(prefs.size()));
    writer.WriteBytes(prefs);
    WriteIds(writer, craftGroups);
    writer.WriteInt32(legendaryLadderPlace);
    writer.WriteInt32(pvpRating);
}

}  // namespace BrasskeepServer
