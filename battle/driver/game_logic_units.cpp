// The battle driver's handling of server events on units, the unit-state sync with the server, and
// the mission's end, the hero's revive and the rewards.

#include <cmath>
#include <sstream>
#include <string>

#include "account/account_utils.h"
#include "account/cash_operation_type.h"
#include "account/operations_calculator.h"
#include "battle/ai/ai_haste_manager.h"
#include "battle/ai/brain.h"
#include "battle/cells/cell_map.h"
#include "battle/driver/game_logic.h"
#include "battle/logic/logic_host.h"
#include "battle/logic/logic_processor.h"
#include "battle/views/i_effects_manager.h"
#include "battle/views/i_health.h"
#include "battle/views/i_sound_manager.h"
#include "battle/views/i_spawner.h"
#include "battle/views/i_unit.h"
#include "battle/views/i_unit_animation.h"
#include "battle/views/i_units_manager.h"
#include "foundation/core/log.h"
#include "foundation/files/account_files.h"
#include "foundation/gamedata/battle/cards_db.h"
#include "foundation/gamedata/campaign/mission_data.h"
#include "foundation/gamedata/framework/game_parameters.h"
#include "platform/core/engine.h"
#include "quests/quest_event_manager.h"
#include "services/link/server_request.h"

namespace BrasskeepClient {

using namespace BrasskeepServer;

namespace {

// Stream output drops trailing zeros, so 0.5 is logged as "0.5" where std::to_string would give
// "0.500000".
std::string Number(float value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

// Nothing is put between the id and the text, so callers start theirs with a space, as in "
// health: ".
std::string SyncLine(std::int32_t unitId, const std::string& what) {
    return "!!! SYNC_GAME: Updated unit #" + std::to_string(unitId) + what;
}

}  // namespace

// ---- Server events on units

void GameLogic::OnSpawn(const SpawnEvent& e) {
    // The count is made signed so that a negative id fails the range test instead of wrapping to a
    // huge index. With 4 spawners, ids 0 to 3 are looked up; others give null, as does an empty
    // slot.
    const auto count = static_cast<std::int32_t>(_spawners.size());
    ISpawner* spawner = e.spawnerId >= 0 && e.spawnerId < count
                            ? _spawners[static_cast<std::size_t>(e.spawnerId)].Get()
                            : nullptr;
    if (spawner == nullptr) {
        Log::Error("Not found spawner: id=" + std::to_string(e.spawnerId) +
                   ", spawnersCount=" + std::to_string(count) + " for unit id=" + std::to_string(e.unitId));
    }
    IUnit* view =
        spawner != nullptr ? spawner->Spawn(e.unitIndex, e.unitId, e.cellIndex, e.cellI, e.cellJ) : nullptr;
    const AccountData& account = *ServerRequest::account;
    // The opponent's armor and upgrades apply only when the spawner belongs to another team and
    // opponent data has been received. In every other case, a missing spawner included, the
    // player's own account supplies them.
    const bool opponent =
        spawner != nullptr && spawner->GetTeam() != _userTeam && ServerRequest::opponentData.has_value();
    const AccountTypes::ArmorType armor =
        opponent ? ServerRequest::opponentData->selectedArmor : account.selectedArmor;
    const std::vector<std::int32_t>& upgrades =
        opponent ? ServerRequest::opponentData->upgrades : account.upgrades;
    // The copy gets the unit whatever the scene shows of it: the rules must agree with the
    // authority's.
    ServerUnit* unit = _level->OnSpawnUnit(e.unitId, e.spawnerId, e.cellIndex, e.unitIndex, e.deckId,
                                           e.unitLevel, nullptr, armor, upgrades, e.cellI, e.cellJ);
    // With no spawner there is nothing to show, so the method ends with the unit in the level copy
    // and no view bound to it. Once a spawner exists, a missing view or rules unit is an error and
    // throws.
    if (spawner == nullptr) {
        return;
    }
    if (view == nullptr || unit == nullptr) {
        throw std::runtime_error("Can't spawn unit for SpawnEvent");
    }
    Bind(*view, *unit);
}

// Unlike OnSpawn, the view comes from the units manager by unitDataId, and the current unit's
// rules unit is passed as the user. The view itself serves as the event listener if it implements
// that interface; otherwise, or with no view, the listener is null. The level call comes before
// the check, so the copy has already been asked for the unit when this throws.
void GameLogic::OnUnitSpawn(const SpawnedUnitEvent& e) {
    IUnitsManager* manager = _unitsManager.Get();
    IUnit* view = manager != nullptr ? manager->GetUnit(e.unitDataId) : nullptr;
    IUnit* current = _currentUnit.Get();
    ServerUnit* user = current != nullptr ? current->GetServerUnit() : nullptr;
    auto* listener = dynamic_cast<ServerUnit::IUnitEventsListener*>(view);
    ServerUnit* unit =
        _level->OnSpawnUnit(user, e.unitId, e.unitDataId, e.cellI, e.cellJ, e.deckId, e.unitLevel, e.team,
                            static_cast<UnitDirection>(e.direction), listener);
    if (view == nullptr || unit == nullptr) {
        throw std::runtime_error("Can't spawn unit for SpawnedUnitEvent");
    }
    Bind(*view, *unit);
    if (IUnitAnimation* animation = view->GetAnimation()) {
        animation->Spawn();
    }
}

void GameLogic::OnCardUsed(const std::shared_ptr<CardUsedEvent>& e) {
    IUnit* user = FindUnit(e->unitId);
    if (user == nullptr) {
        Log::Error("RROR: OnCardUsed: Can't find card user unit with id=" + std::to_string(e->unitId));
        return;
    }
    // The view takes the card first, then the event goes to the logic processor, and the rules
    // unit is told last. A view without a rules unit therefore still gets the first two steps and
    // misses only the last.
    user->CardUsed(e->cardIndex, static_cast<std::uint8_t>(e->action), e->actionPoints);
    _logicProcessor->Add(e, true, false);
    ServerUnit* unit = user->GetServerUnit();
    if (unit == nullptr) {
        Log::Error("ERROR: OnCardUsed: Server unit is null!");
        return;
    }
    unit->SendUnitUseCard(e->cardId, e->action);
}

void GameLogic::OnRemoveStatus(const RemoveStatusEvent& e) {
    IUnit* unit = FindUnit(e.unitId);
    if (unit == nullptr) {
        Log::Error("Can't find card user unit with id=" + std::to_string(e.unitId));
        return;
    }
    unit->RemoveStatus(e.statusId);
}

void GameLogic::OnUnitChangeDirection(const Event& e) {
    // While the processor has logic, it alone takes the event; turning the view here as well would
    // apply the change twice or out of turn. The direct path below turns the current unit and
    // ignores events of other types.
    if (_logicProcessor->HasLogic()) {
        _logicProcessor->OnServerEvent(*e);
        return;
    }
    IUnit* current = _currentUnit.Get();
    const auto turned = std::dynamic_pointer_cast<UnitChangedDirectionEvent>(e);
    if (current == nullptr || turned == nullptr) {
        return;
    }
    current->SetDirection(turned->direction);
    current->RotateByCurrentDirection();
}

void GameLogic::OnPlayerReservedQteTime() {
    IUnit* current = _currentUnit.Get();
    IEffectsManager* effects = _effectsManager.Get();
    if (current != nullptr && effects != nullptr) {
        effects->PlayPrepareQteEffectOnObject(*ViewObject(current));
    }
}

// ---- Sync

std::vector<SyncGameResponse::UnitInfo> GameLogic::Convert(const std::vector<IUnit*>& units) {
    // Null views are skipped, so the result can be shorter than the input and its positions need
    // not match.
    std::vector<SyncGameResponse::UnitInfo> infos;
    infos.reserve(units.size());
    for (const IUnit* unit : units) {
        if (unit != nullptr) {
            infos.push_back(Convert(*unit));
        }
    }
    return infos;
}

// A view without a rules unit still yields an entry, a default-constructed one.
SyncGameResponse::UnitInfo GameLogic::Convert(const IUnit& unit) {
    const ServerUnit* rules = unit.GetServerUnit();
    return rules != nullptr ? SyncGameResponse::UnitInfo(*rules) : SyncGameResponse::UnitInfo();
}

void GameLogic::OnSyncGame(const SyncGameResponse* response) {
    // An empty list must stop here: the second loop would otherwise find every view unknown to the
    // server and send them all to removal.
    if (response == nullptr || response->units.empty()) {
        return;
    }
    for (const SyncGameResponse::UnitInfo& info : response->units) {
        if (IUnit* view = FindUnit(info.id)) {
            SyncUnit(*view, info);
        } else {
            Log::Error("SYNC_GAME: Error. unit not found: id:" + std::to_string(info.id));
        }
    }
    // After the listed units are corrected, views the server doesn't list are dropped. With views
    // 1, 2 and 3 and a response for 1 and 3, unit 2 goes to RemoveZombieUnit.
    for (IUnit* view : GetUnitViews()) {
        const std::int32_t id = view->GetId();
        const bool known =
            std::ranges::any_of(response->units, [id](const auto& info) { return info.id == id; });
        if (!known) {
            RemoveZombieUnit(view);
        }
    }
}

void GameLogic::SyncUnit(IUnit& unit, const SyncGameResponse::UnitInfo& info) {
    ServerUnit* rules = unit.GetServerUnit();
    if (rules == nullptr) {
        Log::Error("SYNC_GAME: Error. unit #" + std::to_string(info.id) + " has no rules unit");
        return;
    }
    const std::int32_t id = info.id;
    IHealth* health = unit.GetHealth();
    // Both the displayed and the rules value are checked, since either can drift alone. Displayed
    // 80, rules 100 and server 100 still enters the branch and refreshes the view. Without a
    // health view, the rules value stands in for the displayed one.
    const int shownHealth = health != nullptr ? health->GetDisplayedHealth() : rules->health;
    if (shownHealth != info.health || rules->health != info.health) {
        Log::Debug(
            SyncLine(id, " health: " + std::to_string(shownHealth) + " --> " + std::to_string(info.health)));
        // The server's record wins on the copy's rules unit as well as on the view, so the two
        // copies agree again.
        rules->health = info.health;
        if (health != nullptr) {
            health->SetHealth(rules->maxHealth, rules->health);
        }
    }
    const CellData* cell = rules->GetCell();
    // A unit without a cell counts as (-1,-1), so a server record with the same pair is a match
    // and causes no move.
    const int i = cell != nullptr ? cell->i : -1;
    const int j = cell != nullptr ? cell->j : -1;
    if (i != info.cellI || j != info.cellJ) {
        Log::Debug(SyncLine(id, " cell: (" + std::to_string(i) + "," + std::to_string(j) + ") --> (" +
                                    std::to_string(info.cellI) + "," + std::to_string(info.cellJ) + ")"));
        CellMap* map = _map.Get();
        Cell* target = map != nullptr ? map->GetCell(info.cellI, info.cellJ) : nullptr;
        if (target != nullptr) {
            unit.SetCell(target);
        } else {
            // No scene cell there (or off the grid): the rules unit still takes the server's cell.
            unit.SetCell(nullptr);
            rules->SetCell(_level->GetCell(info.cellI, info.cellJ));
        }
    }
    if (rules->defencePoints != info.defence) {
        const int old = rules->defencePoints;
        Log::Debug(SyncLine(id, " defence: " + std::to_string(old) + " --> " + std::to_string(info.defence)));
        // The values differ here, so d is never 0, and both calls get a positive amount: 5 to 8
        // increases by 3, while 8 to 5 gives d = -3 and decreases by 3.
        const int d = info.defence - old;
        if (d >= 1) {
            rules->IncreaseDefence(d, true);
        } else {
            rules->DecreaseDefence(old - info.defence, true);
        }
    }
    const float rage = unit.GetRagePercent();
    // Rage is a float, so tiny rounding differences are let through. AddRage takes a change, not a
    // new value: from 0.25 to 0.75 it gets 0.5, and in the other direction -0.5.
    if (std::abs(rage - info.rage) > 1e-6f) {
        Log::Debug(SyncLine(id, " rage: " + Number(rage) + " --> " + Number(info.rage)));
        rules->AddRage(info.rage - rage);
    }
    if (rules->direction != info.direction) {
        Log::Debug(SyncLine(id, " direction: " + std::string(EnumName(rules->direction)) + " --> " +
                                    std::string(EnumName(info.direction))));
        unit.SetDirection(info.direction);
        unit.RotateByCurrentDirection();
    }
}

// The pointer must not be null, because the log line reads its id before RemoveUnit makes its own
// null check.
void GameLogic::RemoveZombieUnit(IUnit* unit) {
    Log::Debug("!!! SYNC_GAME: Removed zombie unit #" + std::to_string(unit->GetId()));
    RemoveUnit(unit);
}

// ---- Mission end

void GameLogic::CheckGameEnded(bool /*isLoading*/) {
    if (!_missionEnded) {
        return;
    }
    ISoundManager* sound = _soundManager.Get();
    // The winner must be set before this runs; OnMissionComplete sets it only for PvP.
    if (_winnerTeam == _userTeam) {
        _gameFinished = true;
        if (sound != nullptr) {
            sound->PlayVictoryTheme();
        }
        return;
    }
    // A defeat with no hero held in _diedHero leaves nobody to bring back, so reviving is switched
    // off; OnHeroRevived would throw in that state.
    if (!_diedHero) {
        SetMainHeroCanRevive(false);
    }
    _gameFinished = true;
    if (sound != nullptr) {
        sound->PlayDefeatTheme();
    }
}

void GameLogic::OnMissionComplete(const MissionCompletedEvent& e) {
    Log::Debug("Reward recieved");
    AccountData* account = ServerRequest::account.get();
    if (account == nullptr) {
        Log::Error("OnMissionComplete: no account to reward");
        return;
    }
    if (ServerRequest::isPvp) {
        _winnerTeam = e.winnerTeam;
        // The request is sent only for a win below the limit. If the limit were 3, a count of 2
        // would ask for one more and a count of 3 would not.
        const auto skulls = static_cast<std::int32_t>(AccountData::PlayerRating::SkullsPvpWins);
        if (_winnerTeam == _userTeam && AccountUtils::GetAccountRating(*account, skulls) <
                                            GameData::GameParameters::skullsPvpWinsCountPerMatch) {
            // The server credits the win by its own rules; the client only asks, and its account
            // takes the server's count with the next answer.
            ServerRequest::IncrementPlayerRating(skulls, 1, {});
        }
    } else {
        AccountUtils::RetireMates(*account);
        const GameData::MissionData* mission = ServerRequest::missionData.get();
        // Main missions and id 0 never touch the random list; for others, every entry equal to the
        // id is erased.
        if (mission != nullptr && !mission->isMainMission && mission->id != 0) {
            std::erase(account->randomMissions, mission->id);
        }
    }
    // The reward and the ladder place go into the account before it is saved, so the saved copy
    // holds both.
    AccountUtils::GrantReward(*account, e.reward);
    ++rewardsGranted_;
    account->legendaryLadderPlace = e.legendaryLadderPlace;
    Utils::SaveAccount(*account, false, ServerRequest::offlineBuild);
    if (QuestEvents::QuestEventManager* quests = QuestEvents::QuestEventManager::Of(_level.get())) {
        quests->SetReward(e.reward);
    }
}

void GameLogic::OnHeroRevived() {
    // The hero is checked before the charge, so a call with no dead hero throws without taking any
    // cash.
    IUnit* hero = _diedHero.Get();
    if (hero == nullptr) {
        throw std::runtime_error("No hero has died!");
    }
    if (AccountData* account = ServerRequest::account.get()) {
        account->ChargeCash(OperationsCalculator::GetReviveCost(), CashOperationType::ReviveHero, -1);
        Utils::SaveAccount(*account, false, ServerRequest::offlineBuild);
    }
    if (ServerUnit* rules = hero->GetServerUnit()) {
        rules->Revive();
    }
    // Clearing these reopens the battle: CheckGameEnded returns early again and CheckBattleTheme
    // may choose music. With _diedHero empty, a second call throws until another hero is kept.
    _missionEnded = false;
    _diedHero = nullptr;
    _gameFinished = false;
}

void GameLogic::RemoveUnit(IUnit* unit) {
    if (unit == nullptr) {
        return;
    }
    ServerUnit* rules = unit->GetServerUnit();
    // A hero kept for revival leaves before any cleanup, so its view, cell, list entries and level
    // unit all stay for OnHeroRevived to use.
    if (rules != nullptr && KeepsDeadHero(*this, *rules)) {
        _diedHero = unit;
        return;
    }
    // Either the rules unit or the view can ask to keep the model. This is settled while the rules
    // unit is still in the level.
    const bool destroyView =
        !(rules != nullptr && rules->DontDestroyModelAfterDeath()) && !unit->DontDestroyModelAfterDeath();
    if (AIHasteManager* haste = _hasteManager.Get()) {
        haste->OnUnitDead(*ViewObject(unit));
    }
    unit->SetCell(nullptr);
    if (rules != nullptr) {
        _level->RemoveUnit(rules->id);
    }
    // The same pass also drops references that have gone empty, not just this unit's.
    std::erase_if(_units, [unit](const UnitRef& ref) { return ref.Get() == unit || !ref; });
    std::erase_if(_unitsHighlightVisibility,
                  [unit](const UnitRef& ref) { return ref.Get() == unit || !ref; });
    // Losing the unit whose turn it was puts the driver back to waiting for a turn, with no
    // current unit left pointing at the removed view.
    if (_currentUnit.Get() == unit) {
        _waitingForTurn = true;
        _currentUnit = nullptr;
    }
    // A kept model stays in the scene although the unit has left the level and the lists.
    // Otherwise the view is detached from its rules unit before its object is destroyed.
    if (destroyView) {
        unit->SetUnit(nullptr);
        engine().Destroy(*ViewObject(unit));
    }
}

void GameLogic::CheckBattleTheme() {
    ISoundManager* sound = _soundManager.Get();
    // A finished game returns here so that the victory or defeat theme isn't replaced.
    if (sound == nullptr || _brain == nullptr || _gameFinished) {
        return;
    }
    // One living, aggred enemy is enough for the battle theme; ambient plays only when the whole
    // loop finds none.
    for (IUnit* unit : GetUnitViews()) {
        if (unit->IsEnemy() && !unit->IsDead() && _level->IsUnitAggred(unit->GetServerUnit())) {
            sound->PlayBattleTheme();
            return;
        }
    }
    sound->PlayAmbient();
}

}  // namespace BrasskeepClient
