#pragma once
// The server events outside the battle's progress: the game is ready, a message from the server,
// the mission's completion and achievements.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "account/account_data.h"
#include "foundation/gamedata/campaign/achievements_db.h"
#include "foundation/gamedata/campaign/reward_item_data.h"
#include "foundation/serializer/ordered_map.h"
#include "protocol/core/abstract_event.h"

namespace BrasskeepServer {

// Reward lines precalculated by the level's quest manager, by reward key.
using RewardsByKey = OrderedMap<std::int32_t, std::vector<GameData::RewardItemData>>;

// The battle is set up; the receiver learns its team and what the level prepared for it.
class GameReadyEvent final : public AbstractEvent {
    BK_SERIALIZABLE()

  public:
    // The opponent's account data; every key required.
    class OpponentData final : public Serializable {
        BK_SERIALIZABLE()

      public:
        std::string name;
        std::int32_t pvpRating = 0;
        AccountData::ArmorType selectedArmor = AccountData::ArmorType::PowerArmor;
        std::vector<std::int32_t> upgrades;  // upgrade ids
        std::vector<std::int32_t> deck;      // the active deck's card ids, one entry per copy
        std::int32_t legendaryPlace = 0;
        std::string registrationDate;
    };

    GameReadyEvent() : AbstractEvent(EventId::GameReady) {}

    std::int32_t missionId = 0;
    std::int32_t team = 0;                         // the receiver's team
    OrderedMap<std::int32_t, bool> teamsHumanity;  // team to whether a human plays it
    std::optional<OpponentData> opponentData;      // present in PvP only
    std::int32_t randomNumber = 0;
    std::optional<RewardsByKey> precalculatedChallengeRewards;
    std::optional<RewardsByKey> calculatedCardActionRewards;
};

class MessageFromServerEvent final : public AbstractEvent {
    BK_SERIALIZABLE()

  public:
    enum class MessageType : std::int32_t { ServerMaintenance = 0, SystemMessage = 1 };

    MessageFromServerEvent() : AbstractEvent(EventId::MessageFromServer) {}

    MessageType messageType = MessageType::ServerMaintenance;
    std::int32_t data = 0;
    std::optional<std::string> systemMessage;
};

class MissionCompletedEvent final : public AbstractEvent {
    BK_SERIALIZABLE()

  public:
    class Reward final : public Serializable {
        BK_SERIALIZABLE()

      public:
        static constexpr std::int32_t CASH_KINDS = 5;

        // "Reward(xp: 5; cash(...); cards(...); ...)" for logs.
        std::string ToString() const;
        // Always five entries; an amount the array lacks prints as 0.
        std::string GetCashArrayForLogging() const;

        std::int32_t xp = 0;
        std::optional<std::vector<std::int32_t>> cash;   // the change of each currency kind
        std::optional<std::vector<std::int32_t>> cards;  // card ids
        std::optional<std::vector<std::int32_t>> completedChallenges;
        std::optional<std::vector<std::int32_t>> unlockedMissions;
        std::int32_t ratingChange = 0;
    };

    MissionCompletedEvent() : AbstractEvent(EventId::MissionCompleted) {}
    MissionCompletedEvent(std::optional<Reward> missionReward, std::int32_t legendaryPlace,
                          std::int32_t originalPlace, std::int32_t winner)
        : MissionCompletedEvent() {
        reward = std::move(missionReward);
        legendaryLadderPlace = legendaryPlace;
        originalLadderPlace = originalPlace;
        winnerTeam = winner;
    }

    std::optional<Reward> reward;
    std::int32_t legendaryLadderPlace = 0;
    std::int32_t originalLadderPlace = 0;
    std::int32_t winnerTeam = 0;
};

class AchievementEvent final : public AbstractEvent {
    BK_SERIALIZABLE()

  public:
    AchievementEvent() : AbstractEvent(EventId::AchievementEvent) {}
    explicit AchievementEvent(std::vector<GameData::AchievementState> states) : AchievementEvent() {
        achievements = std::move(states);
    }

    std::vector<GameData::AchievementState> achievements;
};

std::string_view EnumName(MessageFromServerEvent::MessageType value);

}  // namespace BrasskeepServer
