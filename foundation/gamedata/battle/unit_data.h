#pragma once
// UnitData: the template of one kind of unit, with the deck and AI difficulty of each band of unit
// levels. Built from one record of the units file or, on the export side, from the first source
// row of a template; immutable once in the table. The file reader, the writer and the export rows
// follow one description of the record (Transfer in unit_data.cpp).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/data/values_map.h"
#include "foundation/gamedata/battle/account_types.h"
#include "foundation/gamedata/battle/battle_types.h"
#include "foundation/gamedata/battle/brain_types.h"
#include "foundation/io/binary_reader.h"
#include "foundation/io/binary_writer.h"

namespace BrasskeepServer::GameData {

class UnitData {
  public:
    // Entry k of the level bands: a unit of level `level` or higher gets this deck and difficulty.
    struct LevelBand {
        std::int32_t level = 0;
        std::int32_t deckId = 0;
        std::int32_t aiDifficulty = 0;
    };

    UnitData() = default;
    // The export side: every column except the three band columns.
    explicit UnitData(const ValuesMap& map);
    // One record of the units file; the band count is checked against the bytes left.
    explicit UnitData(BinaryReader& reader);
    // The export side: the band of one source row ("unit_level", "deck_id", "ai_difficulty"),
    // appended unless all three are 0.
    void AddLevelBand(const ValuesMap& map);

    // One record in the units file's layout; throws std::invalid_argument, before writing,
    // when the band arrays differ in length or a byte-wide field does not fit a byte.
    void Write(BinaryWriter& writer) const;
    void CheckWritable() const;

    // The band with the greatest level not above unitLevel (the first on a tie); none when no
    // band qualifies.
    std::optional<LevelBand> GetLevelBand(std::int32_t unitLevel) const;
    std::size_t LevelBandCount() const { return levels.size(); }

    // Fields, in declaration order.
    std::string name;
    std::int32_t id = 0;
    UnitType type = UnitType::Unit;
    std::int32_t health = 0;
    std::int32_t movePoints = 0;
    std::int32_t deathCard = 0;  // 0: none
    std::int32_t defencePoints = 0;
    std::vector<std::int32_t> decks;  // parallel to levels and aiDifficulties
    std::vector<std::int32_t> levels;
    std::vector<std::int32_t> aiDifficulties;
    std::int32_t visibilityRange = 0;  // tenths of a cell
    AccountTypes::PlayerUnits playerUnitType = AccountTypes::PlayerUnits::Hero;
    std::int32_t equipedCard = 0;
    std::int32_t equipedCard2 = 0;
    std::int32_t size = 0;
    std::int32_t defaultPrefabId = 0;
    float maxHealthCoeff1 = 0.0f;
    float maxHealthCoeff2 = 0.0f;
    std::int32_t baseEfforts = 0;
    std::int32_t maxEfforts = 0;
    BrainTypes::AgressiveBehaviorType agressiveBehaviorType = BrainTypes::AgressiveBehaviorType::Normal;
};

}  // namespace BrasskeepServer::GameData
