#pragma once
// The experience needed to level up, by level.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "foundation/gamedata/framework/abstract_db.h"

namespace BrasskeepServer::GameData {

class LevelExperienceData : public AbstractData {
    BK_SERIALIZABLE()

  public:
    std::int32_t level = 0;
    std::int32_t experience = 0;  // needed to level up from that level
};

class LevelExperienceDB final : public AbstractDB<LevelExperienceDB, LevelExperienceData> {
  public:
    static constexpr std::string_view FILE_NAME = "LevelExperienceDB";

    // The experience of the record with the greatest level not above `level`; 1 when there is none.
    static std::int32_t GetExperienceToLevelUp(std::int32_t level);

  protected:
    void OnClear() override { levelExpSorted_.reset(); }

  private:
    static inline std::optional<std::vector<Record>> levelExpSorted_;
};

}  // namespace BrasskeepServer::GameData
