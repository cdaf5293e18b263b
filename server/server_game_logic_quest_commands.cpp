// ServerGameLogic: the quest script's commands on units, aimed at a trigger zone or at a
// quest-object id. Every walk goes over a copy of the units taken first: a kill raises a death
// that may remove or spawn units while the walk goes on.

#include <string>
#include <vector>

#include "foundation/core/log.h"
#include "foundation/gamedata/battle/cards_db.h"
#include "foundation/gamedata/campaign/mission_data.h"
#include "protocol/events/battle_events.h"
#include "rules/units/server_unit.h"
#include "server/server_game_logic.h"

namespace BrasskeepServer {

namespace {

using GameEvents::GameEventType;

// Kills the living units of its own copy of the list, in order; a hero killed for good uses up
// the revive. The ids of the killed units, in kill order.
std::vector<std::int32_t> KillAll(std::vector<ServerUnit*> units, bool noRevive, bool& isHeroRevived) {
    std::vector<std::int32_t> killed;
    for (ServerUnit* unit : units) {
        if (unit->health <= 0) {
            continue;
        }
        if (noRevive && unit->IsMainHero()) {
            isHeroRevived = true;
        }
        unit->Damage(unit->health, nullptr, nullptr, -1);
        killed.push_back(unit->id);
    }
    return killed;
}

// A card the table lacks skips that unit, logged; the command goes on with the next one.
template <class Give>
void GiveCard(const char* command, const ServerUnit& unit, Give&& give) {
    try {
        give();
    } catch (const GameData::RecordNotFoundException& e) {
        Log::Error(std::string(command) + ": unit " + std::to_string(unit.id) + " skipped", &e);
    }
}

}  // namespace

const TriggerZoneData* ServerGameLogic::FindTriggerZone(std::int32_t questObjectId) const {
    if (_level == nullptr) {
        return nullptr;
    }
    for (const TriggerZoneData& zone : _level->GetTriggerZones()) {
        if (zone.questObjectId == questObjectId) {
            return &zone;
        }
    }
    return nullptr;
}

std::vector<ServerUnit*> ServerGameLogic::UnitsWithQuestObjectId(std::int32_t questObjectId) const {
    std::vector<ServerUnit*> found;
    if (_level != nullptr) {
        for (ServerUnit* unit : _level->GetUnits()) {
            if (unit->questObjectId == questObjectId) {
                found.push_back(unit);
            }
        }
    }
    return found;
}

void ServerGameLogic::OnKillUnitsInTriggerZone(const QuestObjectEvent& e) {
    const bool noRevive = e.id == GameEventType::KillUnitsInTriggerZoneNoRevive ||
                          e.id == GameEventType::KillUnitsInTriggerZoneInstantly;
    const TriggerZoneData* zone = FindTriggerZone(e.questObjectId);
    if (zone == nullptr) {
        // A script's wrong zone must not stop the battle.
        Log::Error("OnKillUnitsInTriggerZone: Can't find trigger zone with id " +
                   std::to_string(e.questObjectId) + "; mission_id: " + std::to_string(_missionData->id) +
                   ";");
        return;
    }
    std::vector<std::int32_t> killed = KillAll(zone->GetUnitsInZone(), noRevive, _isHeroRevived);
    AddTriggeredEvent(std::make_shared<KillUnitsEvent>(std::move(killed), true));
}

void ServerGameLogic::OnKillUnitsWithQuestObjectId(const QuestObjectEvent& e) {
    const bool noRevive = e.id == GameEventType::KillUnitsWithQuestObjectIdNoRevive ||
                          e.id == GameEventType::KillUnitsWithQuestObjectIdInstantly;
    std::vector<std::int32_t> killed =
        KillAll(UnitsWithQuestObjectId(e.questObjectId), noRevive, _isHeroRevived);
    AddTriggeredEvent(std::make_shared<KillUnitsEvent>(std::move(killed), true));
}

void ServerGameLogic::OnDamageUnitsWithQuestObjectId(const QuestObjectEvent& e) {
    for (ServerUnit* unit : UnitsWithQuestObjectId(e.questObjectId)) {
        if (unit->health > 0) {
            unit->Damage(e.value, nullptr, nullptr, -1);
        }
    }
}

void ServerGameLogic::OnDamageUnitsInTriggerZone(const QuestObjectEvent& e) {
    if (const TriggerZoneData* zone = FindTriggerZone(e.questObjectId)) {
        const std::vector<ServerUnit*> inZone = zone->GetUnitsInZone();
        for (ServerUnit* unit : inZone) {
            unit->Damage(e.value, nullptr, nullptr, -1);
        }
    }
}

void ServerGameLogic::OnInsertCardInHandUnitsInTriggerZone(const QuestObjectEvent& e) {
    if (const TriggerZoneData* zone = FindTriggerZone(e.questObjectId)) {
        const std::vector<ServerUnit*> inZone = zone->GetUnitsInZone();
        for (ServerUnit* unit : inZone) {
            GiveCard("OnInsertCardInHandUnitsInTriggerZone", *unit,
                     [unit, &e] { unit->InsertCardToHand(e.value); });
        }
    }
}

void ServerGameLogic::OnInsertCardInHandUnitsWithQuestObjectId(const QuestObjectEvent& e) {
    for (ServerUnit* unit : UnitsWithQuestObjectId(e.questObjectId)) {
        if (unit->health > 0) {
            GiveCard("OnInsertCardInHandUnitsWithQuestObjectId", *unit,
                     [unit, &e] { unit->InsertCardToHand(e.value); });
        }
    }
}

void ServerGameLogic::OnEquipCardUnitsWithQuestObjectId(const QuestObjectEvent& e) {
    for (ServerUnit* unit : UnitsWithQuestObjectId(e.questObjectId)) {
        if (unit->health <= 0) {
            continue;
        }
        GiveCard("OnEquipCardUnitsWithQuestObjectId", *unit, [unit, &e] {
            if (GameData::CardsDB::Record card = GameData::CardsDB::Get(e.value)) {
                unit->EquipNormal(std::move(card), e.secondValue);
            }
        });
    }
}

}  // namespace BrasskeepServer
