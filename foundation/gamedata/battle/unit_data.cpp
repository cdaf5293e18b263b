#include "foundation/gamedata/battle/unit_data.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "foundation/gamedata/framework/row_values.h"

namespace BrasskeepServer::GameData {

namespace {

constexpr std::size_t LEVEL_BAND_SIZE = 3 * sizeof(std::int32_t);

}  // namespace

UnitData::UnitData(const ValuesMap& map) {
    using namespace RowValues;
    name = String(map, "name");
    id = Int(map, "id");
    type = Enum<UnitType>(map, "unit_type");
    health = Int(map, "health");
    movePoints = Int(map, "move_points");
    deathCard = Int(map, "death_card");
    defencePoints = Int(map, "defence_points");
    visibilityRange = Int(map, "visibility_range");
    playerUnitType = Enum<AccountTypes::PlayerUnits>(map, "player_unit_type");
    equipedCard = Int(map, "equiped_card");
    equipedCard2 = Int(map, "equiped_card2");
    size = Int(map, "size");
    defaultPrefabId = Int(map, "default_prefab_id");
    maxHealthCoeff1 = Float(map, "max_health_coeff1");
    maxHealthCoeff2 = Float(map, "max_health_coeff2");
    baseEfforts = Int(map, "efforts");
    maxEfforts = Int(map, "max_efforts");
    agressiveBehaviorType = Enum<BrainTypes::AgressiveBehaviorType>(map, "aggressive_behavior_type");
    CheckWritable();
}

UnitData::UnitData(BinaryReader& reader) {
    id = reader.ReadInt32();
    type = static_cast<UnitType>(static_cast<std::int32_t>(reader.ReadByte()));
    health = reader.ReadInt32();
    movePoints = reader.ReadInt32();
    deathCard = reader.ReadInt32();
    defencePoints = reader.ReadInt32();
    visibilityRange = reader.ReadInt32();
    name = reader.ReadString();
    playerUnitType = static_cast<AccountTypes::PlayerUnits>(reader.ReadInt32());
    equipedCard = reader.ReadInt32();
    size = reader.ReadInt32();
    defaultPrefabId = reader.ReadInt32();
    const std::int32_t bandCount = reader.ReadInt32();
    reader.RequireElements(bandCount, LEVEL_BAND_SIZE);
    const auto n = static_cast<std::size_t>(bandCount);
    levels.resize(n);
    decks.resize(n);
    aiDifficulties.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
        levels[k] = reader.ReadInt32();
        decks[k] = reader.ReadInt32();
        aiDifficulties[k] = reader.ReadInt32();
    }
    maxHealthCoeff1 = reader.ReadSingle();
    maxHealthCoeff2 = reader.ReadSingle();
    agressiveBehaviorType =
        static_cast<BrainTypes::AgressiveBehaviorType>(static_cast<std::int32_t>(reader.ReadByte()));
    equipedCard2 = reader.ReadInt32();
    baseEfforts = reader.ReadInt32();
    maxEfforts = reader.ReadInt32();
}

void UnitData::CheckWritable() const {
    const std::string prefix = "Unit data #" + std::to_string(id) + " '" + name + "': ";
    if (levels.size() != decks.size() || aiDifficulties.size() != decks.size()) {
        throw std::invalid_argument(prefix +
                                    "level bands differ in length: " + std::to_string(levels.size()) +
                                    " levels, " + std::to_string(decks.size()) + " decks, " +
                                    std::to_string(aiDifficulties.size()) + " AI difficulties");
    }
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
    writer.WriteInt32(id);
    writer.WriteByte(static_cast<std::uint8_t>(type));
    writer.WriteInt32(health);
    writer.WriteInt32(movePoints);
    writer.WriteInt32(deathCard);
    writer.WriteInt32(defencePoints);
    writer.WriteInt32(visibilityRange);
    writer.WriteString(name);
    writer.WriteInt32(static_cast<std::int32_t>(playerUnitType));
    writer.WriteInt32(equipedCard);
    writer.WriteInt32(size);
    writer.WriteInt32(defaultPrefabId);
    writer.WriteInt32(static_cast<std::int32_t>(decks.size()));
    for (std::size_t k = 0; k < decks.size(); ++k) {
        writer.WriteInt32(levels[k]);
        writer.WriteInt32(decks[k]);
        writer.WriteInt32(aiDifficulties[k]);
    }
    writer.WriteSingle(maxHealthCoeff1);
    writer.WriteSingle(maxHealthCoeff2);
    writer.WriteByte(static_cast<std::uint8_t>(agressiveBehaviorType));
    writer.WriteInt32(equipedCard2);
    writer.WriteInt32(baseEfforts);
    writer.WriteInt32(maxEfforts);
}

std::optional<UnitData::LevelBand> UnitData::GetLevelBand(std::int32_t unitLevel) const {
    std::optional<LevelBand> best;
    const std::size_t n = std::min({levels.size(), decks.size(), aiDifficulties.size()});
    for (std::size_t k = 0; k < n; ++k) {
        if (levels[k] <= unitLevel && (!best || levels[k] > best->level)) {
            best = LevelBand{levels[k], decks[k], aiDifficulties[k]};
        }
    }
    return best;
}

}  // namespace BrasskeepServer::GameData
