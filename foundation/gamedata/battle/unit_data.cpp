/*
 * Converts a unit template between a source row, a binary record and memory through a single field
 * list, Transfer, which is run with a RowReader, a RecordReader or a RecordWriter. The row path
 * spreads a template over several calls: the constructor takes the plain columns, then
 * AddLevelBand adds one band per row. The binary path moves the bands inside the record. The three
 * band arrays are parallel, so code that changes one must change the others, and CheckWritable
 * rejects a template where they differ.
 */
#include "foundation/gamedata/battle/unit_data.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "foundation/gamedata/battle/units_db.h"
#include "foundation/gamedata/framework/row_reader.h"
#include "foundation/io/record_io.h"

namespace BrasskeepServer::GameData {

namespace {

// Equals 12 bytes and must match what TransferBand moves: a fourth value there needs a larger size
// here, since Transfer hands this to Count as the size of one element.
constexpr std::size_t LEVEL_BAND_SIZE = 3 * sizeof(std::int32_t);

// One level band: in the file an entry of the band list, in the export a row of its own.
template <class IO, class Int>
void TransferBand(IO& io, Int& level, Int& deck, Int& aiDifficulty) {
    io.Value(level, {"unit_level"});
    io.Value(deck, {"deck_id"});
    io.Value(aiDifficulty, {"ai_difficulty"});
}

// One record of the units file, and the first export row of a template.
template <class IO>
void Transfer(IO& io, IoRecord<IO, UnitData>& u) {
    // The order of these calls is the order of the values in the file, so moving or inserting one
    // changes the record layout.
    io.Value(u.id, {"id"});
    io.EnumAsByte(u.type, {"unit_type"});
    io.Value(u.health, {"health"});
    io.Value(u.movePoints, {"move_points"});
    io.Value(u.deathCard, {"death_card"});
    io.Value(u.defencePoints, {"defence_points"});
    io.Value(u.visibilityRange, {"visibility_range"});
    io.Value(u.name, {"name"});
    io.EnumAsInt32(u.playerUnitType, {"player_unit_type"});
    io.Value(u.equipedCard, {"equiped_card"});
    io.Value(u.size, {"size"});
    io.Value(u.defaultPrefabId, {"default_prefab_id"});
    // The count has no column name, so a source row brings no bands here and the loop below is
    // idle for it; AddLevelBand fills them instead.
    const std::size_t bands = io.Count(u.decks.size(), {}, LEVEL_BAND_SIZE);
    // Sizes the three arrays together before the loop indexes them, which keeps them parallel
    // after a read.
    io.Resize(bands, u.levels, u.decks, u.aiDifficulties);
    for (std::size_t k = 0; k < bands; ++k) {
        TransferBand(io, u.levels[k], u.decks[k], u.aiDifficulties[k]);
    }
    io.Value(u.maxHealthCoeff1, {"max_health_coeff1"});
    io.Value(u.maxHealthCoeff2, {"max_health_coeff2"});
    io.EnumAsByte(u.agressiveBehaviorType, {"aggressive_behavior_type"});
    io.Value(u.equipedCard2, {"equiped_card2"});
    io.Value(u.baseEfforts, {"efforts"});
    io.Value(u.maxEfforts, {"max_efforts"});
}

}  // namespace

UnitData::UnitData(const ValuesMap& map) {
    RowReader io(map);
    Transfer(io, *this);
    // The bands are still empty at this point, so only the two byte-wide enums can fail; a bad row
    // is refused as it is read, not later when the table is saved.
    CheckWritable();
}

UnitData::UnitData(BinaryReader& reader) {
    RecordReader io(reader, UnitsDB::VERSION);
    Transfer(io, *this);
}

void UnitData::AddLevelBand(const ValuesMap& map) {
    RowReader io(map);
    LevelBand band;
    TransferBand(io, band.level, band.deckId, band.aiDifficulty);
    // A row of 0, 0, 0 leaves the template without a new band, while 0, 7, 0 adds one for level 0
    // with deck 7. Bands stay in row order and are not sorted.
    if (band.level != 0 || band.deckId != 0 || band.aiDifficulty != 0) {
        levels.push_back(band.level);
        decks.push_back(band.deckId);
        aiDifficulties.push_back(band.aiDifficulty);
    }
}

void UnitData::CheckWritable() const {
    const std::string prefix = "Unit data #" + std::to_string(id) + " '" + name + "': ";
    if (levels.size() != decks.size() || aiDifficulties.size() != decks.size()) {
        throw std::invalid_argument(prefix +
                                    "level bands differ in length: " + std::to_string(levels.size()) +
                                    " levels, " + std::to_string(decks.size()) + " decks, " +
                                    std::to_string(aiDifficulties.size()) + " AI difficulties");
    }
    // Works on the full 32-bit value, before any narrowing: 256 is reported here, whereas cut to
    // one byte it would be stored as 0.
    const auto check = [&prefix](std::string_view field, std::int32_t v) {
        if (v < 0 || v > 255) {
            throw std::invalid_argument(prefix + std::string(field) +
                                        " does not fit in a byte: " + std::to_string(v));
        }
    };
    check("type", static_cast<std::int32_t>(type));
    check("agressiveBehaviorType", static_cast<std::int32_t>(agressiveBehaviorType));
}

void UnitData::Write(BinaryWriter& writer) const {
    CheckWritable();
    RecordWriter io(writer, UnitsDB::VERSION);
    Transfer(io, *this);
}

std::optional<UnitData::LevelBand> UnitData::GetLevelBand(std::int32_t unitLevel) const {
    std::optional<LevelBand> best;
    // The arrays are public and may differ in length; stopping at the shortest keeps k valid for
    // all three.
    const std::size_t n = std::min({levels.size(), decks.size(), aiDifficulties.size()});
    for (std::size_t k = 0; k < n; ++k) {
        // Bands may come in any order, so the loop visits each one. With levels 1, 5 and 10 and
        // unitLevel 7 it takes 1, replaces it with 5 and skips 10; with unitLevel 0 nothing
        // qualifies.
        if (levels[k] <= unitLevel && (!best || levels[k] > best->level)) {
            best = LevelBand{levels[k], decks[k], aiDifficulties[k]};
        }
    }
    return best;
}

}  // namespace BrasskeepServer::GameData
