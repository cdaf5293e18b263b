#pragma once
// The missions table and the campaign chain worked out from the missions' prerequisites.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "foundation/gamedata/campaign/mission_data.h"
#include "foundation/gamedata/framework/abstract_db.h"

namespace BrasskeepServer::GameData {

// Prerequisite data whose chain cannot be built (a mission that requires itself).
class MissionsChainException : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class MissionsDB final : public AbstractDB<MissionsDB, MissionData> {
  public:
    static constexpr std::string_view FILE_NAME = "MissionsDB";
    static constexpr std::uint8_t VERSION = 2;

    using MissionIds = std::shared_ptr<const std::vector<std::int32_t>>;

    // Every campaign mission right after the mission that unlocks it. Built on the first call after
    // a load or clear; later calls return the same list. A list kept across a clear is emptied by it
    // and never refilled.
    static MissionIds GetMissionsChain();

  protected:
    void OnClear() override;

  private:
    static std::vector<std::int32_t> CreateMissionsChain();

    static inline std::shared_ptr<std::vector<std::int32_t>> missionsChain_;
};

}  // namespace BrasskeepServer::GameData
