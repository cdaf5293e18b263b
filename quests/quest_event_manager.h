#pragma once
// QuestEventManager: the quest scripting of one level. Design note.
//
// - The level owns it (LevelData::SetQuestEventManager) and it is the first listener on the
//   level's bus, so it evaluates every level event before the battle driver. It looks at its
//   level, never owns it; a manager without level (the content tool) ignores events.
// - It owns its quest events in file order; an event's index is how effects and the completed
//   list address it. The event list is not changed during a battle, so nested dispatches (effects
//   send events that are dispatched at once, to this manager first) may walk it safely; the
//   recheck list may grow during its walk and is walked by position, up to kMaxRechecks entries.
// - Quest listeners are not owned: a listener unsubscribes before it dies.
// - Load reads a whole body before the manager takes any of it: a damaged body throws
//   QuestEventsFileException (or the reader's EndOfStreamException) and leaves the manager as it
//   was; so does, for the authoritative battle's manager, a script naming what its level lacks
//   (CheckForPossibleErrors). Save always writes the current version.
// - Rewards. Per account, the items the battle has decided: the challenge rewards, rolled once
//   right after the script is loaded (authoritative side), and the card-action rewards handed out
//   during the battle. Both are saved with the battle, so a random reward is rolled once, shown
//   before it is won and granted as shown. The client replica takes its account's challenge
//   rewards from the ready event and keeps the mission reward for its panels.
// - The battle driver may derive from it (it inherits ILevelQuestManager virtually for that).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/gamedata/campaign/reward_item_data.h"
#include "foundation/io/binary_reader.h"
#include "foundation/io/binary_writer.h"
#include "foundation/serializer/ordered_map.h"
#include "protocol/events/lobby_events.h"
#include "quests/i_quest_server_logic.h"
#include "quests/quest_event.h"
#include "rules/level/level_data.h"
#include "rules/level/level_hooks.h"

namespace BrasskeepServer {
class AccountData;
namespace GameData {
class CardData;
}  // namespace GameData
}  // namespace BrasskeepServer

namespace BrasskeepServer::QuestEvents {

class QuestEventManager : public virtual ILevelQuestManager {
  public:
    class IQuestListener {
      public:
        virtual ~IQuestListener() = default;
        virtual void QuestChanged(QuestEventManager& questEventManager) = 0;
    };

    using CalculatedRewardsType = BrasskeepServer::CalculatedRewardsType;
    using RewardItems = std::vector<GameData::RewardItemData>;
    // key (challenge id or reward id) -> items
    using RewardsByKey = OrderedMap<std::int32_t, RewardItems>;
    // account id -> its rewards
    using RewardsByAccount = OrderedMap<std::int32_t, RewardsByKey>;

    // The request facade's value of a level parameter, for a level without battle driver.
    using SpecialParameterSource = std::function<std::int32_t(LevelData::SpecialParameters)>;
    static SpecialParameterSource SetClientSpecialParameterSource(SpecialParameterSource source);
    // The request facade's challenge rewards received with the ready event, for the replica.
    using ClientChallengeRewardsSource = std::function<RewardsByKey()>;
    static ClientChallengeRewardsSource SetClientChallengeRewardsSource(ClientChallengeRewardsSource source);

    using MissionReward = MissionCompletedEvent::Reward;
    using Cards = std::vector<std::shared_ptr<const GameData::CardData>>;

    static constexpr const char* CREEPS_LEVEL_DELTA = "CreepsLevelDelta";
    static constexpr const char* CREEPS_INDEX_MIN = "CreepsIndexMin";
    static constexpr const char* CREEPS_INDEX_MAX = "CreepsIndexMax";
    static constexpr const char* FRAGS_COUNTER = "frags";
    static constexpr const char* FRAGS_TARGET_COUNT = "frags_target";
    static constexpr std::uint8_t VERSION = 18;
    // The recheck of one dispatch evaluates at most this many activated events. Only an event that
    // keeps activating itself (or a ring of them) reaches it: any other script's activations end
    // long before. The rest of that recheck is dropped, with an error in the log.
    static constexpr std::size_t kMaxRechecks = 1024;

    // userAccount, level and serverLogic may be null; serverLogic is the level's battle driver.
    QuestEventManager(const AccountData* userAccount, LevelData* level,
                      IQuestServerLogic* serverLogic = nullptr);
    ~QuestEventManager() override = default;
    QuestEventManager(const QuestEventManager&) = delete;
    QuestEventManager& operator=(const QuestEventManager&) = delete;
    // Creates a manager for the level and hands it to the level; returns it.
    static QuestEventManager& InstallOn(LevelData& level, const AccountData* userAccount,
                                        IQuestServerLogic* serverLogic = nullptr);
    // The level's manager when it is one of these; null otherwise.
    static QuestEventManager* Of(const LevelData* level);

    // Reads one body from the reader's position and leaves it right after the body.
    void Load(BinaryReader& reader);
    void Save(BinaryWriter& writer) const;
    // The quest part of a saved game: read and checked aside, taken in when the level runs the step.
    void SaveState(BinaryWriter& writer) const override;
    std::function<void()> ReadState(BinaryReader& reader) override;

    void OnGameEvent(const std::shared_ptr<const GameEvents::GameEvent>& e) override;
    std::int32_t GetCreepsLevelDelta() const override;
    QuestEventManager* AsQuestEventManager() final { return this; }

    // An index outside the event list is ignored.
    void SetEventActive(std::int32_t eventId, bool activate);
    void WonMission(std::int32_t winnerTeam);
    void LostMission();
    bool IsWonMission() const { return _wonMission; }
    bool IsLoseMission() const { return _loseMission; }
    void OnEventComplete(const QuestEvent& questEvent);

    // Null is ignored; the event should belong to this manager's level.
    void AddEvent(std::unique_ptr<QuestEvent> questEvent);
    const std::vector<std::unique_ptr<QuestEvent>>& GetEvents() const { return _events; }
    std::vector<QuestEvent*> GetOrderedCompletedEvents() const;
    const std::vector<std::int32_t>& GetCompletedEventIndexes() const { return _completedEvents; }
    std::uint8_t GetVersion() const { return _version; }
    const AccountData* GetUserAccount() const { return _userAccount; }
    LevelData* GetLevel() const { return _level; }

    // Global parameters; lookups by name ignore case and take the first match.
    const std::vector<std::int32_t>& GetGlobalParameters() const { return _globalParameters; }
    const std::vector<std::string>& GetGlobalParameterNames() const { return _globalParameterNames; }
    std::int32_t GetGlobalParameterIndexByName(const std::string& paramName) const;
    std::int32_t GetGlobalParameterValueByName(const std::string& paramName) const;
    std::int32_t GetGlobalParameterValueByIndex(std::int32_t index) const;
    void SetGlobalParameterByName(const std::string& paramName, std::int32_t value);
    // Appends a parameter (the content tool and tests build scripts so).
    void AddGlobalParameter(std::string paramName, std::int32_t value);
    std::int32_t GetFragsCount() const { return GetGlobalParameterValueByName(FRAGS_COUNTER); }
    std::int32_t GetFragsTargetCount() const { return GetGlobalParameterValueByName(FRAGS_TARGET_COUNT); }
    void AddFragsCounter();

    void Subscribe(IQuestListener* listener);
    void Unsubscribe(IQuestListener* listener);
    void NotifyListeners();

    // Stored rewards per account.
    const RewardsByAccount& GetCalculatedRewards(CalculatedRewardsType type) const;
    void SetCalculatedRewarsdForUser(std::int32_t accountId, RewardsByKey calculatedRewards,
                                     CalculatedRewardsType rewardsType);
    RewardItems GetCalculatedRewardsForUserAndKey(std::int32_t accountId, std::int32_t rewardKey,
                                                  CalculatedRewardsType rewardType) const;
    // A card reward action's items for the account, rolled now (none without an account).
    RewardItems CalculateRewardForUser(const AccountData* account, std::int32_t rewardId,
                                       CalculatedRewardsType rewardType) override;
    void OnRewardCollected(std::int32_t accountId, std::int32_t rewardId, const RewardItems& rewardItems,
                           CalculatedRewardsType rewardType) override;
    // Authoritative side: rolls the challenge rewards of every registered account (the first
    // user of an account id wins), replacing the earlier ones. Needs the battle driver.
    void PrecalculateAllChallengeRewards();
    // Challenge id -> the resolved items of its Reward effects; two events of one challenge id
    // throw "An item with the same key has already been added.".
    RewardsByKey PrecalculateChallengeRewardsForUser(const AccountData& account) const;
    // The rewards of the account of the team's user; empty (and nothing stored) when there are
    // none. Needs the battle driver.
    RewardsByKey GetCalculatedRewarsdForTeam(std::int32_t team, CalculatedRewardsType rewardType) const;
    // Client replica: the current account's challenge rewards are those of the ready event.
    void PrecalculateChallengeRewards();
    RewardItems GetPrecalculatedChallengeRewardsForUserAndChallenge(std::int32_t accountId,
                                                                    std::int32_t challengeId) const;
    // The client's copy of the mission reward, for its panels.
    void SetReward(std::optional<MissionReward> reward) { _reward = std::move(reward); }
    const std::optional<MissionReward>& GetReward() const { return _reward; }
    // The cash a completed challenge paid the current account (five amounts), once the mission
    // reward is known; none when it paid no cash.
    std::optional<std::vector<std::int32_t>> GetCashRewardForQuestEvent(const QuestEvent& questEvent) const;
    // The mission reward's cards, the randomly drawn challenge cards apart. Without reward cards
    // both lists are left as they were.
    void GetRewardCards(Cards& rewardCards, Cards& randomRewardCards) const;

    // The script check: the first problem throws std::runtime_error. Indexes of events and
    // parameters are this manager's, so a script read aside is checked before it is taken.
    void CheckForPossibleErrors() const;
    std::int32_t GetDifficultyLevel() const { return 0; }
    bool IsSupportDifficulty() const { return false; }

    bool isVictoryChallengeCompletedOnInit = false;

  protected:
    // For the authoritative battle: a body that fails the script check is refused when it is read
    // (Load, ReadState), as a damaged one is, before anything is taken.
    void CheckScriptsWhenRead() { checksScriptsWhenRead_ = true; }

  private:
    std::unique_ptr<QuestEventManager> ReadAside(BinaryReader& reader) const;
    void TakeOver(QuestEventManager& staging);
    friend struct QuestEventsFile;

    void Dispatch(const GameEvents::GameEvent& e);
    std::int32_t ResolveRandom() const;

    const AccountData* _userAccount = nullptr;
    LevelData* _level = nullptr;
    IQuestServerLogic* serverLogic_ = nullptr;
    bool checksScriptsWhenRead_ = false;
    std::vector<std::unique_ptr<QuestEvent>> _events;
    std::vector<QuestEvent*> _eventsToRecheck;
    bool _wonMission = false;
    bool _loseMission = false;
    std::vector<std::int32_t> _globalParameters;
    std::vector<std::string> _globalParameterNames;
    std::vector<std::int32_t> _completedEvents;
    std::uint8_t _version = 0;
    RewardsByAccount _calculatedRewards[static_cast<int>(CalculatedRewardsType::Count)];
    std::optional<MissionReward> _reward;
    std::vector<IQuestListener*> _listeners;
};

}  // namespace BrasskeepServer::QuestEvents
