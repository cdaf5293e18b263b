#pragma once
// Challenges: goals inside a mission; completing one unlocks later missions. Indexed by mission.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/gamedata/framework/abstract_db.h"

namespace BrasskeepServer::GameData {

class ChallengeData : public AbstractData {
    BK_SERIALIZABLE()

  public:
    std::int32_t sceneId = 0;  // the mission the challenge belongs to
    std::string name;
};

class ChallengesDB final : public AbstractDB<ChallengesDB, ChallengeData> {
  public:
    static constexpr std::string_view FILE_NAME = "ChallengesDB";
    static constexpr std::uint8_t VERSION = 1;

    using ChallengeIds = std::shared_ptr<const std::vector<std::int32_t>>;

    // The mission's challenge ids in load order. A mission without challenges gets an empty list,
    // kept in the index until the next clear, so repeated calls return the same list. A list kept
    // across a clear is emptied by it and never refilled.
    static ChallengeIds GetChallenges(std::int32_t missionId);

  protected:
    void ItemAdded(const Record& item) override;
    void ItemReplaced(const Record& earlier, const Record& item) override;
    void OnClear() override;

  private:
    static const std::shared_ptr<std::vector<std::int32_t>>& ListOf(std::int32_t missionId);

    static inline std::map<std::int32_t, std::shared_ptr<std::vector<std::int32_t>>> challengesByMission_;
};

}  // namespace BrasskeepServer::GameData
