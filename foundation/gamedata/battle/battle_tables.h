#pragma once
// Small tables the battle rules look things up in: covers, rage, buffs and the AI's data. Only the
// covers have a reader in this tree; rage, buffs and AI data are loaded with the rest.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/gamedata/battle/battle_types.h"
#include "foundation/gamedata/battle/buff_types.h"
#include "foundation/gamedata/framework/abstract_db.h"

namespace BrasskeepServer::GameData {

// The record id is a CoverType.
class CoverData : public AbstractData {
    BK_SERIALIZABLE()

  public:
    std::int32_t damagePercent = 0;  // share of damage that passes the cover
};

class CoversDB final : public AbstractDB<CoversDB, CoverData> {
  public:
    static constexpr std::string_view FILE_NAME = "CoversDB";

    // damagePercent × 0.01 of the cover's record; a cover type without record throws in Get.
    static float GetDamageModifierForCover(CoverType coverType);
};

class RageData : public AbstractData {
    BK_SERIALIZABLE()

  public:
    std::int32_t value = 0;
    std::int32_t minRage = 0;
};

class RageDB final : public AbstractDB<RageDB, RageData> {
  public:
    static constexpr std::string_view FILE_NAME = "RageDB";
};

class BuffData : public AbstractData {
    BK_SERIALIZABLE()

  public:
    BuffTypes::ConditionType conditionType = BuffTypes::ConditionType::None;
    BuffTypes::EventType eventType = BuffTypes::EventType::None;
    BuffTypes::UseType useType = BuffTypes::UseType::None;
    BuffTypes::SpecialType specialType = BuffTypes::SpecialType::Normal;
    std::int32_t cardId = 0;
    std::int32_t value = 0;
    std::int32_t useCount = 0;
};

class BuffsDB final : public AbstractDB<BuffsDB, BuffData> {
  public:
    static constexpr std::string_view FILE_NAME = "BuffsDB";
};

class AIData : public AbstractData {
    BK_SERIALIZABLE()

  public:
    std::string strId;
    std::string data;
};

class AIDataDB final : public AbstractDB<AIDataDB, AIData> {
  public:
    static constexpr std::string_view FILE_NAME = "AIDataDB";

    // The data of the first record whose strId equals strId ignoring case; none when none does.
    static std::optional<std::string> TryGetByStrId(std::string_view strId);
};

}  // namespace BrasskeepServer::GameData
