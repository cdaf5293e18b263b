#pragma once
// ServerUnit: one unit on a battle level (hero, mate, enemy, turret, and the level's objects that
// take part in the rules as units). Design note.
//
// - The level creates its units and owns them for its whole life (LevelData keeps even a removed
//   unit until the level goes), so cells, events, listeners and other units (owner, killer) point
//   at units without owning them and never dangle.
// - A unit points back at its level (never null) and at cells of the level's map.
// - It owns its deck list, slots, statuses and listener list; cards are shared table records.
// - Listeners (views, panels) are not owned: each unsubscribes before it dies. They are called in
//   subscription order on the rules' thread.
// The same class serves the authoritative level and the client's replica.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "account/mate_config.h"
#include "foundation/gamedata/battle/account_types.h"
#include "foundation/gamedata/battle/battle_types.h"
#include "foundation/gamedata/battle/brain_types.h"
#include "foundation/gamedata/battle/card_data.h"
#include "foundation/gamedata/battle/unit_data.h"
#include "rules/common/listener_list.h"
#include "rules/level/quest_object_data.h"
#include "rules/statuses/status.h"
#include "rules/units/unit_direction.h"

namespace BrasskeepServer {

class BinaryWriter;
class CellData;
class LevelData;
struct UnitSaveRecord;

class ServerUnit : public QuestObjectData {
  public:
    using UnitType = BrasskeepServer::UnitType;
    using Direction = UnitDirection;
    using CardRecord = std::shared_ptr<const GameData::CardData>;

    enum class OverwatchState : std::int32_t { None = 0, Ready = 1, Used = 2 };
    // Names of a unit's basic actions; no rule consults them.
    enum class UnitActions : std::int32_t {
        Run = 0,
        MainAttack = 1,
        SecondaryAttack = 2,
        ReloadMainWeapon = 3
    };

    static constexpr std::int32_t MAX_CARDS_FROM_DECK = 3;
    static constexpr std::int32_t ACTIONS_PER_TURN = 2;
    static constexpr std::int32_t SPECIAL_UNITS_ACTIONS_PER_TURN = 1;
    static constexpr std::int32_t EQUIPMENT_SIZE = 3;
    static constexpr std::int32_t PLAYER_DECK_ID = -1;
    static constexpr std::int32_t DECK_FROM_LIST_ID = -2;
    static constexpr float MAX_RAGE = 0.0f;
    static constexpr std::int32_t SPAWNER_GROUP_OFFSET = 100000;
    static constexpr std::int32_t MAX_DEFENCE_POINTS = 3;
    static constexpr std::int32_t DIRECTIONS_COUNT = BrasskeepServer::DIRECTIONS_COUNT;

    // How views follow a unit; the slots in this order.
    class IUnitEventsListener {
      public:
        virtual ~IUnitEventsListener() = default;
        virtual void OnDamageReceived(int damage, ServerUnit* user, const GameData::CardData* card,
                                      int missDamagePercent) = 0;
        virtual void OnHealReceived(int damage, ServerUnit* user, const GameData::CardData* card) = 0;
        virtual void OnDeath() = 0;
        virtual void OnActionPointsChanged(int value) = 0;
        virtual void AccessoryAdded(int accesoryIndex) = 0;
        virtual void OnDefenceChange(int defencePonits) = 0;
        virtual void OnRevived() = 0;
        virtual void OnSetStats() = 0;
        virtual void OnEquipmentDestroyed() = 0;
        virtual void OnStatusAdd(const Status& status) = 0;
        // Null when the unit held no status of the id asked for.
        virtual void OnStatusRemove(const Status* status) = 0;
        virtual void OnSetCell() = 0;
    };

    struct EquipmentSlot {
        CardRecord card;                // none when empty
        std::int32_t ammoCapacity = 0;  // ammo left, not the card's capacity
        CardRecord weaponImprovement;

        bool IsBusy() const { return card != nullptr; }
        bool HasCard() const { return card != nullptr; }
        bool HasAmmo() const { return ammoCapacity > 0; }
        bool HasWeaponImprovement() const { return weaponImprovement != nullptr; }
        // One ammo less unless the card's ammo is unlimited; no floor at 0.
        void SpendAmmo();
    };

    // deckId: a decks-table id, or DECK_FROM_LIST_ID to take the deck of the template's level band.
    ServerUnit(std::int32_t questObjectId, std::int32_t id, const GameData::UnitData& data,
               std::int32_t unitLevel, LevelData& levelData, std::int32_t team, std::int32_t deckId);
    // Throws what creating a unit of the template at that level with its level-band deck would
    // throw (a card the cards table lacks, a health without a number); changes and logs nothing.
    static void CheckTables(const GameData::UnitData& data, std::int32_t unitLevel);
    // Cells, events and other units point at a unit, so it never moves.
    ServerUnit(const ServerUnit&) = delete;
    ServerUnit& operator=(const ServerUnit&) = delete;
    ~ServerUnit() = default;

    // Identity and state.
    UnitType GetUnitType() const { return _type; }
    LevelData& GetLevelData() const { return *_levelData; }
    CellData* GetCell() const { return _cell; }
    float GetVisibilityRange() const { return static_cast<float>(visibilityRange) * 0.1f; }
    bool IsBlind() const { return visibilityRange == 0; }
    bool IsMainHero() const { return playerUnitType == AccountTypes::PlayerUnits::Hero; }
    bool IsDead() const { return health <= 0; }
    std::int32_t GetActionPoints() const { return _actionPoints; }
    std::int32_t GetActionPointsPerTurn() const;
    OverwatchState GetOverwatchState() const { return _overwatchState; }
    std::int32_t GetAttacksThisTurn() const { return _attacksThisTurn; }
    std::int32_t GetUsedCardsInCurrentTurn() const { return _usedCardsInCurrentTurn; }

    // Type predicates.
    bool IsMovable() const;
    bool CanInteractWithAI() const { return IsMovable(); }
    bool CanInteractWithTriggerZone() const { return IsMovable(); }
    bool IsUsingWeapon() const { return IsMovable(); }
    bool IsTargetable() const;
    bool IsNeverMissTarget() const;
    bool IsControllerByAi() const { return _type == UnitType::UnitWithAI || _type == UnitType::TurretAI; }
    bool CanHasOwner() const { return _type == UnitType::Mine || _type == UnitType::Grenade; }
    bool IsBlockingCell() const;
    bool CanVisitTriggerZone() const;
    bool IsNotRelieveCells() const { return _type == UnitType::StaticUnit; }
    bool DontDestroyModelAfterDeath() const {
        return _type == UnitType::StaticUnit || _type == UnitType::SemiStatic;
    }
    bool IsReactsOnStep() const { return _type == UnitType::Mine; }
    bool IsMine() const { return _type == UnitType::Mine; }
    bool IsReactsOnSpawnerTurn() const { return _type == UnitType::Grenade; }
    bool IsGrenade() const { return _type == UnitType::Grenade; }
    bool IsReactOnLastStep() const { return _type == UnitType::PowerUp; }
    bool IsPowerUp() const { return _type == UnitType::PowerUp; }
    bool IsReactsOnTouch() const { return _type == UnitType::Chest; }
    bool IsAlwaysAggred() const { return false; }

    // Cells and facing. Null moves the unit off the map.
    void SetCell(CellData* cell);
    // The cells covered now; empty while off the map.
    const std::vector<CellData*>& GetOccupiedCells() const { return _cells; }
    // The size x size cells from that anchor (i offset outer, j inner), null where the map has no
    // cell; empty for no anchor.
    std::vector<CellData*> GetOccupiedCells(const CellData* cell) const;
    // Room for a list of cells that is most often one cell, kept by the caller.
    struct CellsScratch {
        CellData* single = nullptr;
        std::vector<CellData*> cells;
    };
    // GetOccupiedCells(cell) without a copy: the unit's own list for its own anchor, else in
    // `scratch`. Valid while neither the unit's cell nor the scratch changes.
    std::span<CellData* const> OccupiedCellsAt(const CellData* cell, CellsScratch& scratch) const;
    // GetFrontCells() the same way.
    std::span<CellData* const> FrontCells(CellsScratch& scratch) const;
    std::vector<CellData*> GetFrontCells() const { return GetFrontCells(_cell); }
    // The edge facing `direction` from that anchor; the anchor alone for size 1, empty for none.
    std::vector<CellData*> GetFrontCells(const CellData* cell) const;
    CellData* GetPrevCell() const { return _prevCell; }
    void RestoreCell();
    void SetDirection(Direction d) { direction = d; }
    void SetCover(Direction d, CoverType coverType);
    CoverType GetCoverType(Direction d) const;
    CoverType GetMaxCover() const;
    const std::array<CoverType, DIRECTIONS_COUNT>& GetCovers() const { return covers; }

    // Action points and turns.
    // Never below 0; listeners and the level hear the requested change.
    void ChangeActionPoints(std::int32_t delta);
    void SetActionPoints(std::int32_t val) { ChangeActionPoints(val - _actionPoints); }
    bool CanPerformAction() const { return _actionPoints > 0 && _overwatchState == OverwatchState::None; }
    bool CanUseCard(const GameData::CardData& /*card*/) const { return _actionPoints > 0; }
    bool HasUsedCards() const { return _usedCardsInCurrentTurn > 0; }
    void PrepareForTurn();

    // Overwatch.
    void StartOverwatch() { _overwatchState = OverwatchState::Ready; }
    bool IsOverwatchUsed() const { return _overwatchState == OverwatchState::Used; }
    // At most one shot at the moving enemy; a null enemy throws std::invalid_argument.
    void CheckAndApplyOverwatch(ServerUnit* unit);

    // Deck (server_unit_equipment.cpp). Index 0 is the front, the hand.
    // The cards of that decks-table deck, in table order; a deck the table lacks leaves it empty.
    void SetDeck(std::int32_t newDeckId);
    // deckId -1, the deck emptied, then the cards shuffled in; the slots stay as they are.
    void SetCustomDeck(const std::vector<CardRecord>& deckCards);
    // Each card at a drawn position 0 to count (one draw each); nothing on a replica level.
    void InsertToDeckShuffled(const std::vector<CardRecord>& cards);
    // `count` copies of the card climbed to this unit's level, each at a drawn position 0 to
    // count - 1 (never after the last card); nothing on a replica level.
    void InsertUpgradeCardsToDeckShuffled(std::int32_t cardId, std::int32_t count, std::int32_t upgradeLevel);
    // The card at the front of the deck; an id the cards table lacks throws the table's error.
    void InsertCardToHand(std::int32_t cardId);
    const std::vector<CardRecord>& GetDeck() const { return _deck; }

    // Equipment. The card index of requests and events is the slot index, 0 to 2.
    const std::array<EquipmentSlot, EQUIPMENT_SIZE>& GetEquipment() const { return _equipment; }
    const CardRecord& GetCard(int cardIndex) const { return GetCardFromEquipment(cardIndex); }
    // None for an index outside 0 to 2.
    const CardRecord& GetCardFromEquipment(int equipmentSlot) const;
    bool IsEquipped(const GameData::CardData* card) const;
    // The slot holds a card with unlimited ammo or ammo left.
    bool CanUseEquipment(int slotIndex) const;
    void Equip(CardRecord card, int equipSlotId) { EquipNormal(std::move(card), equipSlotId); }
    // A slot outside 0 to 2 does nothing; a filled slot is emptied first; ammo becomes full.
    void EquipNormal(CardRecord card, int equipSlotId);
    void EquipWeaponImprovement(CardRecord card, int equipSlotId);
    // Empties a filled slot (its improvement too) and leaves the ammo value.
    void RemoveEquipment(int equipSlotId);
    // Empties every slot without an indestructible card; listeners hear it once when any was.
    void DestroyEquipment();
    void DestroyEquippedCard(const GameData::CardData* card);
    bool CanEquip(const GameData::CardData& card, int equipSlotId) const;
    bool CanEquipWithReplace(const GameData::CardData& card, int equipSlotId) const;
    bool CanEquipWithReplaceNormal(const GameData::CardData& card, int equipSlotId) const;
    bool CanEquipWithReplaceWeaponImprovement(const GameData::CardData& card, int equipSlotId) const;
    bool CanReload(int equipSlotId) const;
    // Logs "Cant reload weapon!" when the slot cannot be reloaded.
    void Reload(int equipSlotId);
    void SpendAmmo(int equipSlotId);
    // The ammo the authority reports after its overwatch shot; a slot outside 0 to 2 does nothing.
    void SetAmmo(int equipSlotId, std::int32_t ammo);
    // Move 2, use 4, reload 16.
    std::uint8_t GetCardActionsForEquipmentSlot(int slotIndex) const;
    // Logs and answers true for an index outside 0 to 2.
    bool WrongEquipParams(int equipSlotId) const;

    // Card use bookkeeping. Action 4 (use) spends ammo; the cost comes from the request.
    void CardUsed(int cardIndex, int action, int actionPoints);
    void SendUnitUseCard(std::int32_t cardId, std::int32_t action);

    // Health and defence (server_unit_health.cpp).
    static constexpr std::int32_t MISS_DAMAGE = -2147483648;  // reported, changes nothing
    // user and card may be null; missDamagePercent goes to the listeners unchanged.
    void Damage(int damage, ServerUnit* user, const CardRecord& card, int missDamagePercent);
    void Kill(ServerUnit* killer) { Damage(health, killer, nullptr, -1); }
    // The touched or stepped-on object reacts to `user`: it goes off and dies.
    void Interact(ServerUnit* user);
    std::int32_t GetHealthPercent() const;
    void Heal(int hp, ServerUnit* user, const CardRecord& card, bool healInPercents);
    void IncreaseDefence(int val, bool checkBuffs);
    void DecreaseDefence(int val, bool checkBuffs);
    bool HasDefence() const { return defencePoints > 0; }
    // Full health; statuses, action points, cell and killedByTeam stay.
    void Revive();
    std::int32_t GetTotalDamage() const { return _totalDamageThisAction; }
    void AddTotalDamage(int damage) { _totalDamageThisAction += damage; }
    // Rage is not in use.
    void AddRage(float /*val*/) {}
    void ResetRage() {}
    bool IsRageFull() const { return false; }
    bool CanUseRage() const { return false; }
    bool IsEnraged() const { return false; }
    float GetRagePercent() const { return 0.0f; }

    // Statuses (server_unit_statuses.cpp), in the order they were added.
    const std::vector<std::unique_ptr<Status>>& GetStatuses() const { return _statuses; }
    // The first status of the same effect is replaced, unless it is the more powerful one: then
    // the new status is dropped. Null changes nothing.
    void AddStatus(std::unique_ptr<Status> status);
    void RemoveStatus(std::int32_t statusId);
    // Every status removed; the authoritative side reports each removal to the driver.
    void ClearStatuses();
    // Plays the statuses of that type (authoritative side, living unit), reports their card uses
    // and removes the expired ones.
    void CheckAndApplyStatuses(Status::Type type);
    // The status whose card is being played right now; null otherwise.
    const Status* GetCurrentStatus() const { return _currentStatus; }

    // Other operations.
    void SetOwner(ServerUnit* unitOwner);
    void SetDeathCard(CardRecord card, std::int32_t modifierVal);
    void ApplyUserConfig(const MateConfig& config) { unitLevel = config.level; }
    void AddVisualUpgrade(int accessoryIndex);
    // A negative value leaves that value unchanged; effort, rage and cardsCount are not used.
    void SetStats(int hp, int effort, int defence, int rage, int actionPoints, int cardsCount,
                  int newVisibilityRange, int deathCardId);
    void StartChangeFromAction() { isChangeFromAction = true; }
    void EndChangeFromAction() { isChangeFromAction = false; }
    void Subscribe(IUnitEventsListener* listener) { _listeners.Add(listener); }
    void Unsubscribe(IUnitEventsListener* listener) { _listeners.Remove(listener); }

    // Saved games (unit_save_record.cpp). A unit off the map is written at its previous anchor,
    // and one that never stood anywhere at UnitSaveRecord::NO_POSITION (on a map with a cell
    // there, that throws std::runtime_error); saving changes nothing.
    UnitSaveRecord GetSaveRecord() const;
    void Save(BinaryWriter& writer) const;
    // Overwrites what a battle changes with the record's values, as they were (no listener call,
    // no event, no status rule); the owner stays, for the level resolves it once every saved unit
    // is back. The record has passed UnitSaveRecord::Check. LevelData::LoadUnit's step. A unit
    // saved dead comes back with 1 health, unless `staysDead`: the battle still holds its death.
    void RestoreSaved(const UnitSaveRecord& record, bool staysDead = false);

    // Fields, in declaration order.
  private:
    UnitType _type = UnitType::Unit;

  public:
    std::int32_t id = 0;
    ServerUnit* owner = nullptr;  // the unit that placed this mine or grenade
    std::int32_t dataId = 0;

  private:
    std::int32_t _totalDamageThisAction = 0;
    CellData* _cell = nullptr;
    CellData* _prevCell = nullptr;
    std::vector<CellData*> _cells;  // GetOccupiedCells(_cell), kept with the cell
    void FillOccupiedCells(const CellData* cell, std::vector<CellData*>& cells) const;

  public:
    std::int32_t health = 0;
    std::int32_t maxHealth = 0;
    std::int32_t defencePoints = 0;
    std::int32_t movePoints = 0;
    std::int32_t deckId = 0;
    bool isChangeFromAction = false;
    std::int32_t killedByTeam = -1;

  private:
    std::vector<CardRecord> _deck;
    std::int32_t _usedCardsInCurrentTurn = 0;
    std::int32_t _actionPoints = 0;

  public:
    std::int32_t size = 1;
    std::int32_t team = 0;
    std::int32_t unitLevel = 0;
    std::int32_t visibilityRange = 0;  // tenths of a cell
    std::int32_t creepGroup = 0;

  private:
    std::int32_t _attacksThisTurn = 0;

  public:
    Direction direction = Direction::Up;
    std::array<CoverType, DIRECTIONS_COUNT> covers{};

  private:
    std::array<EquipmentSlot, EQUIPMENT_SIZE> _equipment{};
    std::vector<std::unique_ptr<Status>> _statuses;
    std::int32_t _statusIdCounter = 0;
    Status* _currentStatus = nullptr;
    // The current status after its own card removed it from the list, kept until its card is done.
    std::unique_ptr<Status> _removedCurrentStatus;
    OverwatchState _overwatchState = OverwatchState::None;

  public:
    std::int32_t spawnerUnitIndex = 0;

  private:
    LevelData* _levelData;
    ListenerList<IUnitEventsListener> _listeners;

  public:
    CardRecord deathCard;
    std::int32_t deathCardModifierVal = 0;
    AccountTypes::PlayerUnits playerUnitType = AccountTypes::PlayerUnits::None;
    BrainTypes::BehaviorType aiBehavior = BrainTypes::BehaviorType::Standing;
    BrainTypes::AgressiveBehaviorType aiAgressiveBehavior = BrainTypes::AgressiveBehaviorType::Normal;
    std::int32_t aiDifficulty = 100;  // no rule reads it

  private:
    void TakeDeckFromLevelBands(const GameData::UnitData& data);
    void NotifyListeners(void (IUnitEventsListener::*slot)());
};

}  // namespace BrasskeepServer
