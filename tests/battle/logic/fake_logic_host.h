/*
 * Stands in for the game around a logic processor. Lookups answer from public fields that a test
 * fills in, while many requests are appended to lists or counted for the test to read back.
 * SendEvent also feeds back: it hands the event to the processor, if one is set. Level, map,
 * weapon and units are plain pointers, so the test keeps those objects alive while the host uses
 * them.
 */
#pragma once
// A battle driver for the logic processor's tests: frames of a chosen length, the client level it
// is given, and a record of what the processor asked of it.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battle/cells/cell.h"
#include "battle/logic/logic_host.h"
#include "battle/logic/logic_processor.h"
#include "battle/views/i_unit.h"
#include "protocol/core/abstract_event.h"

namespace BrasskeepTest {

// Shows one message at a time. With A and B queued, Activate shows A, a second Activate does
// nothing, and B appears only when Activate is called again after Close.
class FakeMessagesManager final : public BrasskeepClient::IGameMessagesManager {
  public:
    void AddGameMessageList(const std::vector<BrasskeepClient::GameEventPtr>& messages) override {
        queue.insert(queue.end(), messages.begin(), messages.end());
    }
    void Activate() override {
        if (!showing && !queue.empty()) {
            // Recorded before the erase, because front() refers to the element that erase
            // destroys.
            shown.push_back(queue.front());
            queue.erase(queue.begin());
            showing = true;
        }
    }
    bool IsActive() const override { return showing; }
    void Close() { showing = false; }

    std::vector<BrasskeepClient::GameEventPtr> queue;
    std::vector<BrasskeepClient::GameEventPtr> shown;
    bool showing = false;
};

class FakeLogicHost : public BrasskeepClient::ILogicHost {
  public:
    // The pointer is not checked, so level must be set before anything asks for it.
    BrasskeepServer::LevelData& GetLevel() override { return *level; }
    BrasskeepClient::CellMap* Map() override { return map; }
    BrasskeepClient::IUnit* FindUnit(std::int32_t id) override {
        // The first match wins if two units share an id; an unknown id gives null.
        for (BrasskeepClient::IUnit* unit : units) {
            if (unit->GetId() == id) {
                return unit;
            }
        }
        return nullptr;
    }
    BrasskeepClient::IUnit* FindUnit(const BrasskeepClient::Cell* cell) override {
        for (BrasskeepClient::IUnit* unit : units) {
            // Without the null check, a null cell would match the first unit that stands on no
            // cell.
            if (cell != nullptr && unit->GetCell() == cell) {
                return unit;
            }
        }
        return nullptr;
    }
    bool SpawnerSpawnsOnStart(std::int32_t /*questObjectId*/) override { return spawnsOnStart; }
    bool IsMissionStarting() const override { return missionStarting; }
    float DeltaTime() const override { return deltaTime; }
    void OnServerEvent(const std::shared_ptr<BrasskeepServer::AbstractEvent>& e, bool force) override {
        serverEvents.push_back({e, force});
    }
    void RemoveUnit(BrasskeepClient::IUnit& unit) override {
        removed.push_back(&unit);
        // The unit is no longer found by FindUnit but is not deleted. The erase invalidates
        // iterators into units, so a caller must not be looping over that list.
        std::erase(units, &unit);
    }
    void SetMainHeroCanRevive(bool canRevive) override { heroCanRevive = canRevive; }
    bool MainHeroCanRevive() const override { return heroCanRevive; }
    void SendEvent(BrasskeepClient::GameLogicEvents eventId,
                   BrasskeepClient::GameLogicEventArgs args) override {
        // Recorded before the relay, so events the processor sends while handling this one come
        // later in the list. The relay is a direct call: the processor has finished with the event
        // when SendEvent returns.
        sent.push_back(eventId);
        if (processor != nullptr) {
            processor->OnEvent(eventId, args);
        }
    }
    void RestartLevel() override { ++restarts; }
    void OnCriticalError() override { ++criticalErrors; }
    void ChangeAccountRating(std::int32_t ratingId, std::int32_t value) override {
        ratings.push_back({ratingId, value});
    }
    void SetUnitControlsVisible(bool /*visible*/) override {}
    void SetUnitsStatsVisible(bool /*visible*/) override {}
    void SetUnitsHighlightVisible(bool /*visible*/) override {}
    bool HasCameraController() const override { return hasCamera; }
    void SetCameraLockInput(bool lockInput) override { cameraLocks.push_back(lockInput); }
    // Null until a test creates the manager.
    BrasskeepClient::IGameMessagesManager* GetMessagesManager() override { return messages.get(); }
    void ShowPopupOverwatchFx() override { ++overwatchPopups; }
    void PlayFxSoundAtPosition(const std::string& name, Platform::Vector3 /*position*/) override {
        sounds.push_back(name);
    }
    BrasskeepClient::IWeapon* GetWeapon(const BrasskeepServer::GameData::CardData* /*card*/) override {
        // The card is ignored: whatever weapon the test set is returned, null by default.
        return weapon;
    }
    BrasskeepClient::IWeapon* GetWeaponById(std::int32_t /*id*/) override { return nullptr; }
    BrasskeepClient::AIHasteManager* GetAIHasteManager() override { return nullptr; }

    struct SentEvent {
        std::shared_ptr<BrasskeepServer::AbstractEvent> e;
        bool force = false;
    };

    BrasskeepServer::LevelData* level = nullptr;
    BrasskeepClient::CellMap* map = nullptr;
    BrasskeepClient::LogicProcessor* processor = nullptr;  // relays the notifications when set
    BrasskeepClient::IWeapon* weapon = nullptr;
    std::vector<BrasskeepClient::IUnit*> units;
    std::vector<BrasskeepClient::GameLogicEvents> sent;
    // Seconds per frame, so ten frames make one second unless a test changes it.
    float deltaTime = 0.1f;
    bool missionStarting = false;
    bool spawnsOnStart = true;
    bool hasCamera = false;
    bool heroCanRevive = true;
    int restarts = 0;
    int criticalErrors = 0;
    int overwatchPopups = 0;
    std::unique_ptr<FakeMessagesManager> messages;
    std::vector<SentEvent> serverEvents;
    std::vector<BrasskeepClient::IUnit*> removed;
    std::vector<std::pair<std::int32_t, std::int32_t>> ratings;
    std::vector<bool> cameraLocks;
    std::vector<std::string> sounds;
};

}  // namespace BrasskeepTest
