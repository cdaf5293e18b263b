// ServerGameLogic: creation, users, initialisation and start, server events and queries. The turn
// order is in server_game_logic_turns.cpp.

#include "server/server_game_logic.h"

#include <array>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "account/account_data.h"
#include "account/account_utils.h"
#include "foundation/core/game_utils.h"
#include "foundation/core/log.h"
#include "foundation/gamedata/campaign/mission_data.h"
#include "protocol/events/battle_events.h"
#include "rules/cards/use_card_processor.h"

namespace BrasskeepServer {

// Copies the team numbers before the first visit, so a visit may change the user map without
// breaking the loop. A team removed meanwhile is still visited, and SendEvent throws for it.
template <class Visit>
void ServerGameLogic::ForEachTeam(Visit&& visit) const {
    constexpr std::size_t FEW = 8;
    std::array<std::int32_t, FEW> few{};
    std::vector<std::int32_t> many;
    std::span<const std::int32_t> teams;
    // Up to 8 teams fit in the array on the stack without an allocation; a ninth moves all of them
    // to the vector.
    if (_usersByTeam.size() <= FEW) {
        std::size_t n = 0;
        for (const auto& [team, user] : _usersByTeam) {
            few[n++] = team;
        }
        teams = std::span<const std::int32_t>(few.data(), n);
    } else {
        for (const auto& [team, user] : _usersByTeam) {
            many.push_back(team);
        }
        // The span only views the vector, which is why the vector is declared outside this branch.
        teams = many;
    }
    for (const std::int32_t team : teams) {
        visit(team);
    }
}

namespace {

// One factory shared by all battles of the process, created on first use and empty until one is
// installed.
ServerGameLogic::QuestScriptFactory& QuestFactory() {
    static ServerGameLogic::QuestScriptFactory factory;
    return factory;
}

// The first user in team order that `accept` takes, or null.
template <class Accept>
AbstractUser* FirstUser(const ServerGameLogic::Users& users, Accept accept) {
    for (const auto& [team, user] : users) {
        if (accept(team, *user)) {
            return user.get();
        }
    }
    return nullptr;
}

// An account without a name sends an empty one, and one without an active deck leaves the deck at
// its default.
GameReadyEvent::OpponentData OpponentDataOf(const AccountData& account) {
    GameReadyEvent::OpponentData data;
    data.name = account.name.value_or("");
    data.pvpRating = account.pvpRating;
    data.selectedArmor = account.selectedArmor;
    data.upgrades = account.upgrades;
    if (const AccountData::AccountDeck* deck = account.GetActiveDeck()) {
        data.deck = deck->ToCardsIdsList();
    }
    data.legendaryPlace = account.legendaryLadderPlace;
    data.registrationDate = account.registrationDate;
    return data;
}

}  // namespace

// Returns the previous factory so that the caller can put it back. Only a later EndRegistration
// sees the change; a battle that already has its level keeps its script.
ServerGameLogic::QuestScriptFactory ServerGameLogic::SetQuestScriptFactory(QuestScriptFactory factory) {
    return std::exchange(QuestFactory(), std::move(factory));
}

ServerGameLogic::ServerGameLogic(MissionRecord missionData, bool isPvpGame)
    : _missionData(std::move(missionData)), _isPvpGame(isPvpGame) {
    // Refused here because later code reads the mission without checking it.
    if (_missionData == nullptr) {
        throw std::invalid_argument("ServerGameLogic: a battle needs a mission");
    }
}

// The level goes first: it holds the quest script and looks at the driver.
ServerGameLogic::~ServerGameLogic() {
    _level.reset();
}

std::int32_t ServerGameLogic::RegisterUser(std::unique_ptr<AbstractUser> user, bool isHuman) {
    if (user == nullptr) {
        throw std::invalid_argument("RegisterUser: no user");
    }
    // Teams are numbered in order of registration: the first user gets 0, the second 1. hasTeam
    // and getOpponentTeam rely on the numbers having no gaps.
    const auto team = static_cast<std::int32_t>(_usersByTeam.size());
    _usersByTeam.emplace(team, std::move(user));
    (*_teamsHumanity)[team] = isHuman;
    return team;
}

void ServerGameLogic::EndRegistration() {
    // A second level would leave the turn state pointing into the first.
    if (_level != nullptr) {
        throw std::logic_error("EndRegistration: registration has already ended");
    }
    // Goes by the user's own IsAi, not by the isHuman flag given at registration. The first match
    // in team order supplies the account the level and the quest script are built with.
    AbstractUser* player =
        FirstUser(_usersByTeam, [](std::int32_t, const AbstractUser& user) { return !user.IsAi(); });
    if (player == nullptr) {
        throw std::logic_error("EndRegistration: no user that is not a computer user");
    }
    const AccountData* account = player->GetAccountData();
    if (account == nullptr) {
        throw std::logic_error("EndRegistration: the first player has no account");
    }
    questScript_ = nullptr;
    _level = std::make_unique<LevelData>(*account, _missionData.get(), this);
    InstallOverwatchShot();
    if (const QuestScriptFactory& factory = QuestFactory()) {
        std::unique_ptr<IBattleQuestScript> script = factory(*account, *_level, *this);
        // The pointer is taken before the move, since the level owns the script afterwards and the
        // driver keeps only this view of it.
        questScript_ = script.get();
        _level->SetQuestEventManager(std::move(script));
    }
    _level->SetTeamsHumanity(_teamsHumanity);
}

// A new battle loads its quest events and then announces itself to the teams. A saved one takes
// its state from the save, ignores the quest stream and sends no GameReadyEvent.
void ServerGameLogic::Init(BinaryReader& levelStream, BinaryReader* questEventsStream,
                           BinaryReader* savedGameStream) {
    LevelData& level = RequireLevel("Init");
    level.Init(levelStream, savedGameStream != nullptr);
    // Drawn before the GameReadyEvents are made, because they carry it to the users.
    randomNumber = GameUtils::RandomRange(1, 1000);
    if (questEventsStream != nullptr && savedGameStream == nullptr && !questEventsStream->AtEnd()) {
        if (questScript_ != nullptr) {
            // Rewards can be rolled only from loaded quests, and both steps must precede the
            // GameReadyEvents, which carry the rolled rewards.
            questScript_->Load(*questEventsStream);
            questScript_->PrecalculateAllChallengeRewards();
        } else {
            Log::Warning("ServerGameLogic: no quest script for mission " + std::to_string(_missionData->id) +
                         "; its quest events are not loaded");
        }
    } else if (savedGameStream != nullptr) {
        LoadSavedGame(*savedGameStream);
        return;
    }
    ForEachTeam([this](std::int32_t team) { SendEvent(team, CreateGameReadyEvent(team)); });
}

// Takes effect once. A loaded game that was saved as started returns at once, so its units are not
// spawned a second time.
void ServerGameLogic::Start() {
    if (_isStarted) {
        return;
    }
    LevelData& level = RequireLevel("Start");
    _isStarted = true;
    LevelData::TeamAccounts accounts;
    for (const auto& [team, user] : _usersByTeam) {
        accounts[team] = user->GetAccountData();
    }
    // Spawns are queued here rather than sent to the users directly.
    for (const SpawnReport& report : level.SpawnUnits(accounts, _missionData.get())) {
        _delayedEvents.push_back(std::make_shared<SpawnEvent>(report));
    }
    // Needs the spawned units, and the order has to stand before the first turn is passed.
    level.OrderUnitsByTeam(static_cast<std::int32_t>(_usersByTeam.size()));
    level.StartMission();
    PassTurn(0, false);
}

void ServerGameLogic::AbortGame() {
    // The level goes before the users, as it looks at the driver while it is destroyed. The
    // pointers cleared next led into the level or the user map and would otherwise dangle.
    _level.reset();
    questScript_ = nullptr;
    _currentUnit = nullptr;
    _diedHero = nullptr;
    _currentUser = nullptr;
    _usersByTeam.clear();
}

// An unknown team is an error, while a known team that is not human is skipped silently.
void ServerGameLogic::SendEvent(std::int32_t team, const std::shared_ptr<AbstractEvent>& e) {
    AbstractUser* user = FindUser(team);
    if (user == nullptr) {
        throw std::out_of_range("SendEvent: no user for team " + std::to_string(team));
    }
    if (IsHuman(team)) {
        user->SendServerEvent(e);
    }
}

void ServerGameLogic::BroadcastEvent(const std::shared_ptr<AbstractGameEvent>& e,
                                     bool /*isFromCurrentUser*/) {
    // The delayed events are collected once, before the loop, so every team receives the same
    // event object with the same list.
    e->triggeredEvents = ProcessDelayedEvents();
    ForEachTeam([this, &e](std::int32_t team) { SendEvent(team, e); });
}

void ServerGameLogic::AddKillUnitsEvent(std::int32_t unitId, bool forGameEvent) {
    AddTriggeredEvent(std::make_shared<KillUnitsEvent>(unitId, forGameEvent));
}

void ServerGameLogic::AddSpawnedUnitEvent(const SpawnedUnitReport& report) {
    AddTriggeredEvent(std::make_shared<SpawnedUnitEvent>(report));
}

void ServerGameLogic::AddRemoveStatusEvent(std::int32_t unitId, std::int32_t statusId) {
    AddTriggeredEvent(std::make_shared<RemoveStatusEvent>(unitId, statusId));
}

void ServerGameLogic::AddCardUsedEvent(CardUsedReport report) {
    AddTriggeredEvent(std::make_shared<CardUsedEvent>(std::move(report)));
}

// Before registration ends there is no level, so no team counts as human and SendEvent delivers
// nothing.
bool ServerGameLogic::IsHuman(std::int32_t team) const {
    return _level != nullptr && _level->IsHuman(team);
}

std::shared_ptr<const TeamsHumanity> ServerGameLogic::GetTeamsHumanity() const {
    // The level's table answers once there is a level; until then it is the one filled during
    // registration.
    return _level != nullptr ? _level->GetTeamsHumanity() : _teamsHumanity;
}

bool ServerGameLogic::hasTeam(std::int32_t team) const {
    return team >= 0 && team < static_cast<std::int32_t>(_usersByTeam.size());
}

bool ServerGameLogic::isAi(std::int32_t team) const {
    // hasTeam comes first because the user is then used without a null check.
    return hasTeam(team) && FindUser(team)->IsAi();
}

// Mirrors the number within the registered teams: with two users, 0 gives 2 - 1 - 0 = 1 and 1
// gives 0. With a single user, team 0 gets itself back.
std::int32_t ServerGameLogic::getOpponentTeam(std::int32_t team) const {
    return static_cast<std::int32_t>(_usersByTeam.size()) - 1 - team;
}

AccountData* ServerGameLogic::GetAccountByTeam(std::int32_t team) const {
    AbstractUser* user = FindUser(team);
    return user != nullptr ? user->GetAccountData() : nullptr;
}

std::int32_t ServerGameLogic::GetLevelSpecialParameter(LevelData::SpecialParameters parameter) const {
    switch (parameter) {
        case LevelData::SpecialParameters::Random:
            return randomNumber;
        case LevelData::SpecialParameters::SkullsMultiplier: {
            // The multiplier comes from team 0's account whichever team is concerned, and is 0
            // without an account.
            const AccountData* account = GetAccountByTeam(0);
            return account != nullptr
                       ? AccountUtils::GetAccountRating(
                             *account, static_cast<std::int32_t>(AccountData::PlayerRating::SkullsMultiplier))
                       : 0;
        }
        default:
            return 0;
    }
}

// No value means there is no level or no script, which differs from a script that has no rewards.
// Team 0 is the one asked.
std::optional<RewardsByKey> ServerGameLogic::GetCalculatedRewards(CalculatedRewardsType type) const {
    if (_level == nullptr || questScript_ == nullptr) {
        return std::nullopt;
    }
    return questScript_->GetCalculatedRewardsForTeam(0, type);
}

std::shared_ptr<GameReadyEvent> ServerGameLogic::CreateGameReadyEvent(std::int32_t team) const {
    auto e = std::make_shared<GameReadyEvent>();
    // Only a PvP game describes an opponent, the first user in team order with another team
    // number. Without such a user or its account the event cannot be built.
    if (_isPvpGame) {
        AbstractUser* opponent = FirstUser(
            _usersByTeam, [team](std::int32_t other, const AbstractUser&) { return other != team; });
        if (opponent == nullptr) {
            throw std::runtime_error("CreateGameReadyEvent: No opponent found!");
        }
        const AccountData* account = opponent->GetAccountData();
        if (account == nullptr) {
            throw std::runtime_error("CreateGameReadyEvent: Opponent peer has no account!");
        }
        e->opponentData = OpponentDataOf(*account);
    }
    e->missionId = _missionData->id;
    e->team = team;
    if (const std::shared_ptr<const TeamsHumanity> humanity = GetTeamsHumanity()) {
        for (const auto& [number, isHuman] : *humanity) {
            e->teamsHumanity.Add(number, isHuman);
        }
    }
    e->randomNumber = randomNumber;
    // Without a quest script the rewards are those of an empty script: none.
    using Type = CalculatedRewardsType;
    // Asked for the receiving team, unlike GetCalculatedRewards, so each user gets the rewards
    // rolled for its own account.
    e->precalculatedChallengeRewards = questScript_ != nullptr
                                           ? questScript_->GetCalculatedRewardsForTeam(team, Type::Challenges)
                                           : RewardsByKey{};
    e->calculatedCardActionRewards = questScript_ != nullptr
                                         ? questScript_->GetCalculatedRewardsForTeam(team, Type::CardAction)
                                         : RewardsByKey{};
    return e;
}

// Turns a call made before EndRegistration or after AbortGame into an error that names the
// operation. The reference is valid only while the battle keeps its level.
LevelData& ServerGameLogic::RequireLevel(const char* operation) const {
    if (_level == nullptr) {
        throw std::logic_error(std::string(operation) + ": the battle has no level (registration not ended)");
    }
    return *_level;
}

// The map keeps ownership; an unknown team gives null, which callers handle in their own way.
AbstractUser* ServerGameLogic::FindUser(std::int32_t team) const {
    const auto it = _usersByTeam.find(team);
    return it != _usersByTeam.end() ? it->second.get() : nullptr;
}

}  // namespace BrasskeepServer
