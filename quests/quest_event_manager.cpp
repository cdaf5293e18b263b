/*
 * Runs a level's quest script and keeps the rewards its battle has decided. An event from the
 * level passes through OnGameEvent to Dispatch, which offers it to the quest events in list order
 * and then evaluates those that were activated meanwhile. Scripts and saved games are read into a
 * separate staging manager, and TakeOver moves its contents here once reading has succeeded.
 * Completed events are remembered as positions in the event list, in order of completion. Rewards
 * are stored by type, then account, then challenge or reward id, and are either set as a whole or
 * appended as they are collected.
 */
#include "quests/quest_event_manager.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "account/account_data.h"
#include "account/reward_manager.h"
#include "foundation/core/log.h"
#include "foundation/core/wrapping_int.h"
#include "foundation/gamedata/battle/cards_db.h"
#include "foundation/gamedata/campaign/rewards_db.h"
#include "protocol/core/protocol_session.h"
#include "quests/quest_events_file.h"

namespace BrasskeepServer::QuestEvents {

using GameEvents::GameEvent;
using GameEvents::GameEventType;

namespace {

std::string Lower(const std::string& text) {
    std::string lower = text;
    // The lambda takes an unsigned char because tolower is undefined for negative values other
    // than EOF.
    std::ranges::transform(lower, lower.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// A function-local static is built on first use, so a source can be installed even during the
// start-up of other static objects. The one source is shared by all managers.
QuestEventManager::SpecialParameterSource& ClientSpecialParameters() {
    static QuestEventManager::SpecialParameterSource source;
    return source;
}

QuestEventManager::ClientChallengeRewardsSource& ClientChallengeRewards() {
    static QuestEventManager::ClientChallengeRewardsSource source;
    return source;
}

// Compared exactly in TakeOver, unlike the lookups by name, which ignore case.
constexpr const char* RANDOM_PARAMETER = "Random";

// The request facade's current account id; 0 without one.
std::int32_t CurrentAccountId() {
    const AccountData* account = ProtocolSession::CurrentAccount();
    return account != nullptr ? account->id : 0;
}

}  // namespace

QuestEventManager::SpecialParameterSource QuestEventManager::SetClientSpecialParameterSource(
    SpecialParameterSource source) {
    // After the swap the parameter holds the previous source, which is returned so that the caller
    // can put it back later.
    std::swap(ClientSpecialParameters(), source);
    return source;
}

QuestEventManager::ClientChallengeRewardsSource QuestEventManager::SetClientChallengeRewardsSource(
    ClientChallengeRewardsSource source) {
    std::swap(ClientChallengeRewards(), source);
    return source;
}

QuestEventManager::QuestEventManager(const AccountData* userAccount, LevelData* level,
                                     IQuestServerLogic* serverLogic)
    : _userAccount(userAccount), _level(level), serverLogic_(serverLogic) {}

QuestEventManager& QuestEventManager::InstallOn(LevelData& level, const AccountData* userAccount,
                                                IQuestServerLogic* serverLogic) {
    auto manager = std::make_unique<QuestEventManager>(userAccount, &level, serverLogic);
    // Taken before the move. Moving the unique_ptr hands over ownership but leaves the object
    // where it is, so the reference stays valid.
    QuestEventManager& installed = *manager;
    level.SetQuestEventManager(std::move(manager));
    return installed;
}

// Asks through a virtual call because a static_cast cannot go from a virtual base down to the
// derived class.
QuestEventManager* QuestEventManager::Of(const LevelData* level) {
    ILevelQuestManager* quests = level != nullptr ? level->GetQuestEventManager() : nullptr;
    return quests != nullptr ? quests->AsQuestEventManager() : nullptr;
}

std::unique_ptr<QuestEventManager> QuestEventManager::ReadAside(BinaryReader& reader) const {
    auto staging = std::make_unique<QuestEventManager>(_userAccount, _level, serverLogic_);
    // Seeds the flag because TakeOver copies it back unconditionally; a body that does not set it
    // then leaves the current value alone.
    staging->isVictoryChallengeCompletedOnInit = isVictoryChallengeCompletedOnInit;
    ReadQuestEventsBody(reader, *staging);
    if (checksScriptsWhenRead_) {
        // What the level lacks would fail only later, inside a request that has already paid.
        try {
            staging->CheckForPossibleErrors();
        } catch (const std::exception& error) {
            // Gives a failed script check the same exception type as a damaged file. Errors of the
            // read itself arise outside this try and pass through unchanged.
            throw QuestEventsFileException(std::string("Quest events file: ") + error.what());
        }
    }
    return staging;
}

void QuestEventManager::Load(BinaryReader& reader) {
    TakeOver(*ReadAside(reader));
}

void QuestEventManager::SaveState(BinaryWriter& writer) const {
    Save(writer);
}

// The staging manager is held by shared_ptr because std::function needs a callable that can be
// copied. The returned step captures this, so the manager must outlive it. Run it at most once:
// the first run moves the events out, and a second would append null pointers.
std::function<void()> QuestEventManager::ReadState(BinaryReader& reader) {
    std::shared_ptr<QuestEventManager> staging = ReadAside(reader);
    return [this, staging] { TakeOver(*staging); };
}

// Events and parameters are appended to those already here, while rewards are replaced. It relies
// on ReadAside having finished, so nothing is parsed in here.
void QuestEventManager::TakeOver(QuestEventManager& staging) {
    _version = staging._version;
    isVictoryChallengeCompletedOnInit = staging.isVictoryChallengeCompletedOnInit;
    for (auto& e : staging._events) {
        // Only the pointers move. The event objects keep their addresses, so the owner pointers in
        // their conditions and effects stay valid.
        _events.push_back(std::move(e));
    }
    _globalParameterNames.insert(_globalParameterNames.end(), staging._globalParameterNames.begin(),
                                 staging._globalParameterNames.end());
    _globalParameters.insert(_globalParameters.end(), staging._globalParameters.begin(),
                             staging._globalParameters.end());
    for (int n = 0; n < static_cast<int>(CalculatedRewardsType::Count); ++n) {
        _calculatedRewards[n] = std::move(staging._calculatedRewards[n]);
    }
    // For a body older than version 15 the completed list stays as it is and no effect is
    // reapplied.
    if (_version >= 15) {
        _completedEvents = std::move(staging._completedEvents);
        if (_level != nullptr) {
            // Zone cells are not in saved games: put them back as the script left them.
            for (const QuestEvent* e : GetOrderedCompletedEvents()) {
                // Follows the order of completion, so where two events touch the same thing, the
                // later one has the last word, as it had in play.
                for (const auto& effect : e->GetEffects()) {
                    effect->ApplyAfterLoading(_level);
                }
            }
        }
    }
    // Zero counts as not yet drawn. A new script with 0 may get 7 here; once saved, the 7 is kept
    // on the next load, so a resumed battle does not draw again. Only the first parameter of this
    // name is considered.
    for (std::size_t n = 0; n < _globalParameterNames.size(); ++n) {
        if (_globalParameterNames[n] == RANDOM_PARAMETER) {
            if (_globalParameters[n] == 0) {
                _globalParameters[n] = ResolveRandom();
            }
            break;
        }
    }
}

// The battle driver answers only for a server-side level. Otherwise the installed client source is
// asked, and without one the result is 0, which TakeOver would resolve again on a later load.
std::int32_t QuestEventManager::ResolveRandom() const {
    if (_level != nullptr && _level->isServerSide && serverLogic_ != nullptr) {
        return serverLogic_->GetLevelSpecialParameter(LevelData::SpecialParameters::Random);
    }
    return ClientSpecialParameters() ? ClientSpecialParameters()(LevelData::SpecialParameters::Random) : 0;
}

void QuestEventManager::Save(BinaryWriter& writer) const {
    WriteQuestEventsBody(writer, *this);
}

void QuestEventManager::OnGameEvent(const std::shared_ptr<const GameEvent>& e) {
    if (_level == nullptr || e == nullptr) {
        return;
    }
    Dispatch(*e);
}

void QuestEventManager::Dispatch(const GameEvent& e) {
    // A request to change a parameter is consumed here and does not reach the quest events. They
    // see a QuestGlobalParamChanged event with the new total instead: a parameter at 5 with a
    // change of -3 is announced as 2.
    if (e.id == GameEventType::ChangeQuestGlobalParam) {
        const auto* change = e.As<GameEvents::GameQuestGlobalParameterEvent>();
        if (change == nullptr || change->paramIndex < 0 ||
            static_cast<std::size_t>(change->paramIndex) >= _globalParameters.size()) {
            return;
        }
        const auto index = static_cast<std::size_t>(change->paramIndex);
        // Wraps around on overflow, where plain signed addition would be undefined.
        _globalParameters[index] = WrappingAdd(_globalParameters[index], change->val);
        Log::Debug("Param: " + _globalParameterNames[index] + " value " +
                   std::to_string(_globalParameters[index]));
        const GameEvents::GameQuestGlobalParameterEvent changed(GameEventType::QuestGlobalParamChanged,
                                                                change->paramIndex, _globalParameters[index]);
        // The announced event has another id, so this call goes on to the walk below instead of
        // coming back into this branch.
        Dispatch(changed);
        return;
    }
    // An effect may activate an event whose turn in this walk has passed: if event 5 activates
    // event 2, event 2 does not get this event any more. SetEventActive therefore queues it for
    // the recheck below.
    for (std::size_t n = 0; n < _events.size(); ++n) {
        if (_events[n]->OnGameEvent(e)) {
            NotifyListeners();
        }
    }
    if (!_eventsToRecheck.empty()) {
        // Carries no news of its own; it gives a newly activated event the chance to complete on
        // conditions that already hold.
        const GameEvent empty(GameEventType::Empty);
        // By position: the list may grow, or be cleared by a nested dispatch, during the walk.
        for (std::size_t n = 0; n < _eventsToRecheck.size(); ++n) {
            // Entries 0 to 1023 have been evaluated by now. The loop condition keeps n below the
            // size, so n - 1 is a valid position for the log.
            if (n == kMaxRechecks) {
                Log::Error("QuestEventManager: the recheck still grows after " + std::to_string(n) +
                           " evaluations (the last of quest event " + _eventsToRecheck[n - 1]->name +
                           "); the rest is dropped");
                break;
            }
            if (_eventsToRecheck[n]->OnGameEvent(empty)) {
                NotifyListeners();
            }
        }
        // Also discards what the limit cut off, so the next dispatch does not resume an endless
        // chain.
        _eventsToRecheck.clear();
    }
}

std::int32_t QuestEventManager::GetCreepsLevelDelta() const {
    return GetGlobalParameterValueByName(CREEPS_LEVEL_DELTA);
}

// The id is a position in the event list, not the value of QuestEvent::GetId.
void QuestEventManager::SetEventActive(std::int32_t eventId, bool activate) {
    if (eventId < 0 || static_cast<std::size_t>(eventId) >= _events.size()) {
        return;
    }
    QuestEvent& e = *_events[static_cast<std::size_t>(eventId)];
    e.SetActive(activate);
    if (activate) {
        // Queued rather than evaluated here: the running dispatch picks it up at its end, or the
        // next one does if none is running. An event queued twice does no harm once complete,
        // because it no longer listens.
        _eventsToRecheck.push_back(&e);
    }
}

void QuestEventManager::WonMission(std::int32_t winnerTeam) {
    // Set before anything is sent, so whoever handles the event already gets true from
    // IsWonMission. LostMission keeps the same order.
    _wonMission = true;
    const auto e = std::make_shared<GameEvents::GameEventWithValue>(GameEventType::MissionWon, winnerTeam);
    OnGameEvent(e);
    if (_level != nullptr) {
        _level->SendGameEvent(e);
    }
}

void QuestEventManager::LostMission() {
    _loseMission = true;
    if (_level != nullptr) {
        _level->SendGameEvent(std::make_shared<GameEvent>(GameEventType::MissionLose));
    }
}

// Matches by address, so an event of another manager is ignored. Fire calls this after its
// effects, so an event completed by one of those effects is listed before the event that caused
// it.
void QuestEventManager::OnEventComplete(const QuestEvent& questEvent) {
    const auto it =
        std::ranges::find_if(_events, [&questEvent](const auto& e) { return e.get() == &questEvent; });
    if (it == _events.end()) {
        return;
    }
    const auto index = static_cast<std::int32_t>(it - _events.begin());
    // Removing the old entry first keeps each index unique and moves a repeated infinite event to
    // the end: 0, 3, 5 becomes 0, 5, 3 when event 3 fires again.
    std::erase(_completedEvents, index);
    _completedEvents.push_back(index);
}

void QuestEventManager::AddEvent(std::unique_ptr<QuestEvent> questEvent) {
    if (questEvent != nullptr) {
        _events.push_back(std::move(questEvent));
    }
}

std::vector<QuestEvent*> QuestEventManager::GetOrderedCompletedEvents() const {
    std::vector<QuestEvent*> completed;
    for (const std::int32_t index : _completedEvents) {
        // Skips indexes that match no event, so the result can be shorter than the stored list.
        if (index >= 0 && static_cast<std::size_t>(index) < _events.size()) {
            completed.push_back(_events[static_cast<std::size_t>(index)].get());
        }
    }
    return completed;
}

std::int32_t QuestEventManager::GetGlobalParameterIndexByName(const std::string& paramName) const {
    const std::string wanted = Lower(paramName);
    for (std::size_t n = 0; n < _globalParameterNames.size(); ++n) {
        if (Lower(_globalParameterNames[n]) == wanted) {
            return static_cast<std::int32_t>(n);
        }
    }
    return -1;
}

// An unknown name gives index -1 and so the value 0, which looks the same as a parameter that is
// 0. Use the index lookup to tell them apart.
std::int32_t QuestEventManager::GetGlobalParameterValueByName(const std::string& paramName) const {
    return GetGlobalParameterValueByIndex(GetGlobalParameterIndexByName(paramName));
}

std::int32_t QuestEventManager::GetGlobalParameterValueByIndex(std::int32_t index) const {
    return index >= 0 && static_cast<std::size_t>(index) < _globalParameters.size()
               ? _globalParameters[static_cast<std::size_t>(index)]
               : 0;
}

// Writes the value silently: no QuestGlobalParamChanged is dispatched, so conditions are not told.
// An unknown name is ignored.
void QuestEventManager::SetGlobalParameterByName(const std::string& paramName, std::int32_t value) {
    const std::int32_t index = GetGlobalParameterIndexByName(paramName);
    if (index >= 0) {
        _globalParameters[static_cast<std::size_t>(index)] = value;
    }
}

// Names and values are parallel lists matched by position, so both must grow together.
void QuestEventManager::AddGlobalParameter(std::string paramName, std::int32_t value) {
    _globalParameterNames.push_back(std::move(paramName));
    _globalParameters.push_back(value);
}

void QuestEventManager::AddFragsCounter() {
    // A counter that the script or a saved game already brought keeps its value.
    if (GetGlobalParameterIndexByName(FRAGS_COUNTER) < 0) {
        AddGlobalParameter(FRAGS_COUNTER, 0);
    }
}

void QuestEventManager::Subscribe(IQuestListener* listener) {
    if (listener != nullptr && std::ranges::find(_listeners, listener) == _listeners.end()) {
        _listeners.push_back(listener);
    }
}

void QuestEventManager::Unsubscribe(IQuestListener* listener) {
    std::erase(_listeners, listener);
}

void QuestEventManager::NotifyListeners() {
    // A copy: a listener may unsubscribe itself while it is told.
    const std::vector<IQuestListener*> listeners = _listeners;
    for (IQuestListener* listener : listeners) {
        // A listener called earlier in this walk may have unsubscribed this one, which may be
        // destroyed by now, so the copied pointer is used only while still subscribed. One that
        // subscribes during the walk is first told next time.
        if (std::ranges::find(_listeners, listener) != _listeners.end()) {
            listener->QuestChanged(*this);
        }
    }
}

const QuestEventManager::RewardsByAccount& QuestEventManager::GetCalculatedRewards(
    CalculatedRewardsType type) const {
    return _calculatedRewards[static_cast<int>(type)];
}

// Replaces everything stored for the account under this type, whereas OnRewardCollected adds to
// it.
void QuestEventManager::SetCalculatedRewarsdForUser(std::int32_t accountId, RewardsByKey calculatedRewards,
                                                    CalculatedRewardsType rewardsType) {
    RewardsByAccount& rewards = _calculatedRewards[static_cast<int>(rewardsType)];
    rewards.erase(accountId);
    rewards[accountId] = std::move(calculatedRewards);
}

// Returns a copy, empty for an unknown account as well as an unknown key. It searches with find,
// so asking creates no entries.
QuestEventManager::RewardItems QuestEventManager::GetCalculatedRewardsForUserAndKey(
    std::int32_t accountId, std::int32_t rewardKey, CalculatedRewardsType rewardType) const {
    if (const RewardsByKey* byKey = _calculatedRewards[static_cast<int>(rewardType)].find(accountId)) {
        if (const RewardItems* items = byKey->find(rewardKey)) {
            return *items;
        }
    }
    return {};
}

// Only rolls; nothing is stored here. The items enter the stored rewards through
// OnRewardCollected.
QuestEventManager::RewardItems QuestEventManager::CalculateRewardForUser(
    const AccountData* account, std::int32_t rewardId, CalculatedRewardsType /*rewardType*/) {
    RewardItems items;
    if (account != nullptr) {
        items = RewardManager::ResolveRandomFactors(GameData::RewardsDB::GetRewards(rewardId), *account, 0);
    }
    return items;
}

void QuestEventManager::OnRewardCollected(std::int32_t accountId, std::int32_t rewardId,
                                          const RewardItems& rewardItems, CalculatedRewardsType rewardType) {
    // Creates the account and reward entries on first use. Items add up: collecting two items and
    // later one more under the same id leaves three.
    RewardItems& items = _calculatedRewards[static_cast<int>(rewardType)][accountId][rewardId];
    items.insert(items.end(), rewardItems.begin(), rewardItems.end());
}

void QuestEventManager::PrecalculateAllChallengeRewards() {
    if (serverLogic_ == nullptr) {
        throw std::logic_error("PrecalculateAllChallengeRewards: the level has no battle driver");
    }
    RewardsByAccount& rewards = _calculatedRewards[static_cast<int>(CalculatedRewardsType::Challenges)];
    // The old rewards go before the first roll, so if a roll throws, only the accounts handled
    // before it have rewards.
    rewards.clear();
    for (const AccountData* account : serverLogic_->GetUserAccounts()) {
        // Tested before rolling, so a second user of the same account neither rolls again nor adds
        // a key that is already present.
        if (account != nullptr && !rewards.contains(account->id)) {
            rewards.Add(account->id, PrecalculateChallengeRewardsForUser(*account));
        }
    }
}

QuestEventManager::RewardsByKey QuestEventManager::PrecalculateChallengeRewardsForUser(
    const AccountData& account) const {
    RewardsByKey rewards;
    for (const auto& e : _events) {
        if (e->challengeId < 1) {
            continue;
        }
        // Added before the effects are looked at, so a challenge without reward effects still gets
        // an empty entry. The reference is used only until the next Add.
        RewardItems& items = rewards.Add(e->challengeId, {});
        for (const auto& effect : e->GetEffects()) {
            if (effect->IsReward()) {
                RewardItems resolved = RewardManager::ResolveRandomFactors(effect->GetRewards(), account, 0);
                items.insert(items.end(), resolved.begin(), resolved.end());
            }
        }
    }
    return rewards;
}

QuestEventManager::RewardsByKey QuestEventManager::GetCalculatedRewarsdForTeam(
    std::int32_t team, CalculatedRewardsType rewardType) const {
    // Throws rather than returning an empty result, which would read as a team without rewards.
    if (serverLogic_ == nullptr) {
        throw std::logic_error("GetCalculatedRewarsdForTeam: the level has no battle driver");
    }
    if (const AccountData* account = serverLogic_->GetAccountByTeam(team)) {
        if (const RewardsByKey* rewards =
                _calculatedRewards[static_cast<int>(rewardType)].find(account->id)) {
            return *rewards;
        }
    }
    return {};
}

void QuestEventManager::PrecalculateChallengeRewards() {
    // The first call fetches the installed source, the second runs it. Without a source an empty
    // map still replaces the account's earlier rewards, and without a current account the entry
    // goes under id 0.
    RewardsByKey received = ClientChallengeRewards() ? ClientChallengeRewards()() : RewardsByKey{};
    SetCalculatedRewarsdForUser(CurrentAccountId(), std::move(received), CalculatedRewardsType::Challenges);
}

QuestEventManager::RewardItems QuestEventManager::GetPrecalculatedChallengeRewardsForUserAndChallenge(
    std::int32_t accountId, std::int32_t challengeId) const {
    return GetCalculatedRewardsForUserAndKey(accountId, challengeId, CalculatedRewardsType::Challenges);
}

std::optional<std::vector<std::int32_t>> QuestEventManager::GetCashRewardForQuestEvent(
    const QuestEvent& questEvent) const {
    // The mission reward is only tested for presence; the amounts below come from the stored
    // challenge rewards.
    if (!questEvent.IsComplete() || questEvent.challengeId <= 0 || !_reward) {
        return std::nullopt;
    }
    std::vector<std::int32_t> cash(MissionReward::CASH_KINDS, 0);
    bool paid = false;
    for (const GameData::RewardItemData& item : GetCalculatedRewardsForUserAndKey(
             CurrentAccountId(), questEvent.challengeId, CalculatedRewardsType::Challenges)) {
        if (item.IsCash()) {
            // Items of the same cash kind are summed: 100 and 50 of kind 0 with 30 of kind 2 give
            // 150, 0, 30, 0, 0.
            std::int32_t& amount = cash[static_cast<std::size_t>(item.GetCashIndex())];
            amount = WrappingAdd(amount, item.value);
            // Looks at single items, not sums, so a challenge with only zero amounts counts as
            // having paid nothing.
            paid = paid || item.value != 0;
        }
    }
    if (!paid) {
        return std::nullopt;
    }
    return cash;
}

void QuestEventManager::GetRewardCards(Cards& rewardCards, Cards& randomRewardCards) const {
    if (!_reward || !_reward->cards || _reward->cards->empty()) {
        return;
    }
    rewardCards.clear();
    randomRewardCards.clear();
    // Holds the mission's cards not yet matched to a challenge. With cards 7, 7, 9 and a challenge
    // that randomly drew 7, one 7 goes to the random list, and 7 and 9 are left for the plain one.
    std::vector<std::int32_t> remaining = *_reward->cards;
    if (_reward->completedChallenges) {
        const std::int32_t accountId = CurrentAccountId();
        for (const std::int32_t challengeId : *_reward->completedChallenges) {
            for (const GameData::RewardItemData& item : GetCalculatedRewardsForUserAndKey(
                     accountId, challengeId, CalculatedRewardsType::Challenges)) {
                if (!item.IsCard()) {
                    continue;
                }
                // Removes a single copy, so duplicates of a card are still shown as often as they
                // were won. A challenge card missing from the mission's cards is listed all the
                // same.
                if (const auto it = std::ranges::find(remaining, item.value); it != remaining.end()) {
                    remaining.erase(it);
                }
                (item.IsPrecalculatedRandom() ? randomRewardCards : rewardCards)
                    .push_back(GameData::CardsDB::Get(item.value));
            }
        }
    }
    // What no challenge accounts for follows the challenge cards in the plain list.
    for (const std::int32_t cardId : remaining) {
        rewardCards.push_back(GameData::CardsDB::Get(cardId));
    }
}

// Goes event by event, conditions before effects, so the problem reported is the first in that
// order. Effects get this manager because, during a read, it is the staging one and the level
// still has the old one.
void QuestEventManager::CheckForPossibleErrors() const {
    for (const auto& e : _events) {
        for (const auto& condition : e->GetConditions()) {
            condition->ChechForPossibleErrors();
        }
        for (const auto& effect : e->GetEffects()) {
            effect->ChechForPossibleErrors(this);
        }
    }
}

}  // namespace BrasskeepServer::QuestEvents
