#pragma once
// Tables the account rules and the loader read: PvP league groups and the languages.

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/gamedata/framework/abstract_db.h"

namespace BrasskeepServer::GameData {

class PvpGroupData : public AbstractData {
    BK_SERIALIZABLE()

  public:
    std::int32_t groupIndex = 0;
    std::int32_t subgroupIndex = 0;
    std::int32_t requiredRating = 0;
    std::int32_t maxHeroLevel = 0;
    std::int32_t victoryCreditsReward = 0;

    // 0 for group 0; otherwise groupIndex × 5 + subgroupIndex − 4.
    std::int32_t GetLeague() const { return groupIndex == 0 ? 0 : groupIndex * 5 + subgroupIndex - 4; }
};

class PvpGroupsDB final : public AbstractDB<PvpGroupsDB, PvpGroupData> {
  public:
    static constexpr std::string_view FILE_NAME = "PvpGroupsDB";
};

class LanguageData : public AbstractData {
    BK_SERIALIZABLE()

  public:
    std::string name;  // also the name of the language's translation file
    std::string localizedName;
};

class LanguagesDB final : public AbstractDB<LanguagesDB, LanguageData> {
  public:
    static constexpr std::string_view FILE_NAME = "LanguagesDB";

    // The first record whose name equals langName exactly (case-sensitive); null when none does.
    static Record GetLanguageData(std::string_view langName);
};

}  // namespace BrasskeepServer::GameData
