/*
 * Applies card effects that reach the level, its unit list or an account. The actions divide their
 * work differently between the two steps: a spawn changes the level while calculating and only
 * announces the new unit when used, a kill records its filter first and picks its victims on use,
 * and a reward has its items worked out first and handed over on use. Calculating a spawn twice
 * would therefore create two units.
 */
#include "rules/actions/level_actions.h"

#include <memory>
#include <vector>

#include "account/account_data.h"
#include "foundation/gamedata/battle/cards_db.h"
#include "foundation/gamedata/campaign/reward_item_data.h"
#include "rules/cells/cell_data.h"
#include "rules/cells/grid_utils.h"
#include "rules/gameevents/game_event.h"
#include "rules/level/level_data.h"
#include "rules/units/server_unit.h"

namespace BrasskeepServer::Actions {

// ---- SpawnUnitAction ----

void SpawnUnitAction::OnCalculate() {
    ServerUnit* user = GetUser();
    CellData* target = GetTarget();
    // The new unit's facing is taken from the line between the user's cell and the target, so
    // without both nothing is spawned and no id is recorded.
    if (user == nullptr || user->GetCell() == nullptr || target == nullptr) {
        return;
    }
    // GetDirection needs somewhere to put this flag; the spawn makes no use of it.
    bool isDiagonal = false;
    const UnitDirection direction = GridUtils::GetDirection(*user->GetCell(), *target, isDiagonal);
    ServerUnit* unit =
        GetLevel()->SpawnUnit(user, GetParameter(UnitDataId), user->team, target, direction, 1);
    if (unit == nullptr) {
        return;  // the units table has logged the unknown template
    }
    // A card id of 0 means the unit gets no death card, and the modifier value is then ignored.
    if (const std::int32_t deathCardId = GetParameter(DeathCardId); deathCardId != 0) {
        unit->SetDeathCard(GameData::CardsDB::Get(deathCardId), GetParameter(ModifierVal));
    }
    SetEntry(UnitId, unit->id);
}

void SpawnUnitAction::OnUse() {
    // An id of 0 stands for a spawn that did not happen, so there is no event to send.
    if (const std::int32_t unitId = Entry(UnitId); unitId != 0) {
        GetLevel()->SendGameEvent(std::make_shared<GameEvents::GameUnitSpawnEvent>(unitId));
    }
}

// ---- KillUnitsOfTypeAction ----

void KillUnitsOfTypeAction::OnCalculate() {
    SetEntry(Team, GetParameter(TeamParam));
    SetEntry(UnitType, GetParameter(UnitTypeParam));
}

void KillUnitsOfTypeAction::OnUse() {
    const ServerUnit* user = GetUser();
    if (user == nullptr) {
        return;
    }
    const bool otherTeams = Entry(Team) != 0;
    const std::int32_t type = Entry(UnitType);
    // Deaths are heard by listeners that may change the level's list.
    const std::vector<ServerUnit*> units = GetLevel()->GetUnits();
    for (ServerUnit* unit : units) {
        // Checked inside the loop, not when the list is copied, because an earlier kill in this
        // same loop may have led to this unit's death.
        if (unit->IsDead() || static_cast<std::int32_t>(unit->GetUnitType()) != type) {
            continue;
        }
        // Both sides are yes or no, so one comparison covers both modes. With Team 0 a unit
        // matches when its team equals the user's, which includes the user itself if its type
        // fits; with any other value it matches when the teams differ.
        if ((unit->team != user->team) == otherTeams) {
            PlayEffectOn(unit);
            unit->Kill(nullptr);
        }
    }
}

// ---- RewardAction ----

void RewardAction::OnCalculate() {
    const std::int32_t rewardId = GetParameter(RewardId);
    SetEntry(Reward, rewardId);
    // The reward goes to the killer's side, so the account is looked up by killedByTeam and not by
    // the user's own team. It stays null without a user or server logic.
    const ServerUnit* user = GetUser();
    const ILevelServerLogic* serverLogic = GetLevel()->GetServerLogic();
    const AccountData* account = user != nullptr && serverLogic != nullptr
                                     ? serverLogic->GetAccountByTeam(user->killedByTeam)
                                     : nullptr;
    ILevelQuestManager* quests = GetLevel()->GetQuestEventManager();
    const std::vector<GameData::RewardItemData> items =
        quests != nullptr
            ? quests->CalculateRewardForUser(account, rewardId, CalculatedRewardsType::CardAction)
            : std::vector<GameData::RewardItemData>{};
    SetEntry(RewardsCount, static_cast<std::int32_t>(items.size()));
    if (account == nullptr || items.empty()) {
        return;
    }
    SetEntry(AccountId, account->id);
    // Items are appended behind the fixed entries, type before value, so item 0 lands in entries 7
    // and 8 and item 1 in 9 and 10. AccountId must be set before this, since it comes earlier in
    // the record.
    for (const GameData::RewardItemData& item : items) {
        AppendEntry(static_cast<std::int32_t>(item.type));
        AppendEntry(item.value);
    }
}

void RewardAction::OnUse() {
    ServerUnit* unit = UnitOnTarget();
    if (unit == nullptr) {
        return;
    }
    const std::int32_t rewardId = Entry(Reward);
    std::vector<GameData::RewardItemData> items;
    for (std::int32_t k = 0; k < Entry(RewardsCount); ++k) {
        GameData::RewardItemData& item = items.emplace_back();
        // The reward id is stored once for the whole record and copied back into each rebuilt
        // item.
        item.rewardId = rewardId;
        item.type = static_cast<GameData::RewardType>(Entry(Items + 2 * k));
        item.value = Entry(Items + 2 * k + 1);
    }
    // Must run before the event is built, because the event takes over the item list by move. A
    // level without a quest manager still sends the event.
    if (ILevelQuestManager* quests = GetLevel()->GetQuestEventManager()) {
        quests->OnRewardCollected(Entry(AccountId), rewardId, items, CalculatedRewardsType::CardAction);
    }
    GetLevel()->SendGameEvent(std::make_shared<GameEvents::GameRewardEvent>(
        GameEvents::GameEventType::RewardCollected, rewardId, -1, std::move(items)));
    PlayEffectOn(unit);
}

}  // namespace BrasskeepServer::Actions
