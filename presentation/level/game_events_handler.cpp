/*
 * Sorts incoming level events into those acted on at once and those queued in held_. OnGameEvent
 * does the sorting, and Update drains the queue through Apply when the driver is idle, which moves
 * events into applied_. Quest-object switches are passed on together with the loading flag, and
 * PrepareAfterLoading later has each quest object apply what it recorded.
 */
#include "presentation/level/game_events_handler.h"

#include "battle/driver/game_logic.h"
#include "battle/views/i_unit.h"
#include "platform/core/engine.h"
#include "presentation/effects/effects_manager.h"
#include "presentation/level/quest_object.h"
#include "rules/actions/action.h"
#include "rules/units/server_unit.h"

namespace BrasskeepClient {

using BrasskeepServer::GameEvents::GameEventType;
using BrasskeepServer::GameEvents::GameQuestObjectEvent;
using BrasskeepServer::GameEvents::PlayActionEffectOnUnitEvent;

void GameEventsHandler::Awake() {
    for (QuestObject* object : engine().FindObjectsOfType<QuestObject>(true)) {
        // The list is taken once, so a quest object created later is not reached by events.
        questObjects_.emplace_back(object);
    }
}

void GameEventsHandler::SetQuestObjects(int questObjectId, bool active) {
    for (const auto& ref : questObjects_) {
        // Several objects may share an ID, and all of them switch; references to destroyed objects
        // are skipped.
        if (QuestObject* object = ref.Get(); object != nullptr && object->questObjectId == questObjectId) {
            object->SetQuestActive(active, isLoading_);
        }
    }
}

void GameEventsHandler::OnGameEvent(const GameEventPtr& e) {
    if (e == nullptr) {
        return;
    }
    switch (e->id) {
        case GameEventType::ActivateQuestObject:
        case GameEventType::DeactivateQuestObject:
            if (const auto* quest = e->As<GameQuestObjectEvent>()) {
                SetQuestObjects(quest->questObjectId, e->id == GameEventType::ActivateQuestObject);
            }
            return;
        case GameEventType::PlayActionEffectOnUnit:
            if (const auto* effectEvent = e->As<PlayActionEffectOnUnitEvent>();
                effectEvent != nullptr && effectEvent->unit != nullptr && effectEvent->action != nullptr &&
                GameLogic::IsExists() && EffectsManager::IsExists()) {
                // The event carries the rules' unit, so its view is looked up by ID; with no view
                // the effect is dropped, not queued.
                if (IUnit* view = GameLogic::Instance()->FindUnit(effectEvent->unit->id)) {
                    EffectsManager::Instance()->PlayActionEffectOnObject(effectEvent->action->GetEffectId(),
                                                                         effectEvent->action->actionType,
                                                                         ViewObject(view));
                }
            }
            return;
        case GameEventType::ShowTutorial:
            return;  // no tutorial in this client
        default:
            held_.push_back(e);
            return;
    }
}

void GameEventsHandler::Update() {
    if (!GameLogic::IsExists()) {
        return;
    }
    const GameLogic& driver = *GameLogic::Instance();
    if (held_.empty() || driver.IsMissionStarting() || driver.LogicProcessorIsWorking()) {
        return;
    }
    bool message = false;
    // A queue of message, message, other, message takes three idle updates: both messages, then
    // the other event, then the last message.
    do {
        // The copied pointer keeps the event alive after it is erased from the queue.
        const GameEventPtr next = held_.front();
        held_.erase(held_.begin());
        Apply(next);
        message = next->id == GameEventType::GameMessage;
    } while (message && !held_.empty() && held_.front()->id == GameEventType::GameMessage);
}

void GameEventsHandler::Apply(const GameEventPtr& e) {
    // The HUD that shows messages and rewards is not part of this client: an applied event is
    // only recorded.
    applied_.push_back(e);
}

void GameEventsHandler::PrepareAfterLoading() {
    for (const auto& ref : questObjects_) {
        if (QuestObject* object = ref.Get()) {
            object->ApplyRecorded();
        }
    }
}

}  // namespace BrasskeepClient
