#pragma once
// ILogicHost: what the logic processor, its game actions and the client logics need of the battle
// driver that runs them. Design note.
//
// - The scene's battle driver (`GameLogic`) is the host of a battle with a scene; a host without a
//   scene can run the same processor and logics, which is why they never look the driver up.
// - Everything handed out only looks: views, cells and the level belong to the host and outlive
//   the processor's use of them (a unit view leaves through `RemoveUnit`, which the processor
//   calls only once no logic runs).
// - Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battle/logic/game_logic_events.h"
#include "foundation/gamedata/battle/card_data.h"
#include "platform/math/vector.h"

namespace BrasskeepServer {
class AbstractEvent;
class LevelData;
class ServerUnit;
namespace GameEvents {
class GameEvent;
}  // namespace GameEvents
}  // namespace BrasskeepServer

namespace BrasskeepClient {

class Cell;
class CellMap;
class IUnit;
class IWeapon;
class AIHasteManager;

// The battle HUD's queue of game messages.
class IGameMessagesManager {
  public:
    virtual ~IGameMessagesManager() = default;
    // Appended in order behind what the manager already holds.
    virtual void AddGameMessageList(
        const std::vector<std::shared_ptr<const BrasskeepServer::GameEvents::GameEvent>>& messages) = 0;
    // Shows the next held message when none is on screen.
    virtual void Activate() = 0;
    // A message is on screen.
    virtual bool IsActive() const = 0;

  protected:
    IGameMessagesManager() = default;
    IGameMessagesManager(const IGameMessagesManager&) = default;
    IGameMessagesManager& operator=(const IGameMessagesManager&) = default;
};

class ILogicHost {
  public:
    virtual ~ILogicHost() = default;

    // The battle.
    virtual BrasskeepServer::LevelData& GetLevel() = 0;  // the client copy
    virtual CellMap* Map() = 0;
    virtual IUnit* FindUnit(std::int32_t id) = 0;
    virtual IUnit* FindUnit(const Cell* cell) = 0;
    // The scene spawner of the level spawner with that quest object id spawns its units when the
    // mission starts; false without such a spawner.
    virtual bool SpawnerSpawnsOnStart(std::int32_t questObjectId) = 0;
    virtual bool IsMissionStarting() const = 0;
    // The frame's delta time in seconds (scaled).
    virtual float DeltaTime() const = 0;

    // The driver's side of the playback.
    // force: handled now, never held back behind the playback.
    virtual void OnServerEvent(const std::shared_ptr<BrasskeepServer::AbstractEvent>& e, bool force) = 0;
    // A dead unit's view leaves the battle (a kept hero's stays, see KeepsDeadHero).
    virtual void RemoveUnit(IUnit& unit) = 0;
    virtual void SetMainHeroCanRevive(bool canRevive) = 0;
    virtual bool MainHeroCanRevive() const = 0;
    // Relayed to every running logic through the processor.
    virtual void SendEvent(GameLogicEvents eventId, GameLogicEventArgs args) = 0;
    // Reloads the active scene.
    virtual void RestartLevel() = 0;
    // The client cannot go on: disconnect and back to the connection scene.
    virtual void OnCriticalError() = 0;
    // The local account's rating, when an account is loaded.
    virtual void ChangeAccountRating(std::int32_t ratingId, std::int32_t value) = 0;

    // Scene services; each does nothing where the scene has no such part.
    virtual void SetUnitControlsVisible(bool visible) = 0;
    virtual void SetUnitsStatsVisible(bool visible) = 0;
    virtual void SetUnitsHighlightVisible(bool visible) = 0;
    virtual bool HasCameraController() const = 0;
    virtual void SetCameraLockInput(bool lockInput) = 0;
    virtual IGameMessagesManager* GetMessagesManager() = 0;  // null without a HUD
    virtual void ShowPopupOverwatchFx() = 0;
    virtual void PlayFxSoundAtPosition(const std::string& name, Platform::Vector3 position) = 0;
    // The scene weapon for a card (null for a null card or none), and the weapon view data by id.
    virtual IWeapon* GetWeapon(const BrasskeepServer::GameData::CardData* card) = 0;
    virtual IWeapon* GetWeaponById(std::int32_t id) = 0;
    // The scene's computer-player pacing, null without one.
    virtual AIHasteManager* GetAIHasteManager() = 0;

  protected:
    ILogicHost() = default;
    ILogicHost(const ILogicHost&) = default;
    ILogicHost& operator=(const ILogicHost&) = default;
};

// A dead unit that stays on its cell, to be revived: the main hero of a human team, while the
// revive is not used up (as the authority keeps it).
bool KeepsDeadHero(ILogicHost& host, const BrasskeepServer::ServerUnit& unit);

}  // namespace BrasskeepClient
