#include "battle/driver/game_logic.h"

#include "battle/ai/brain.h"
#include "battle/cells/cell_map.h"
#include "battle/views/camera_movement.h"
#include "battle/views/effects_manager.h"
#include "battle/views/game_events_handler.h"
#include "battle/views/health.h"
#include "battle/views/mission_params.h"
#include "battle/views/sound_manager.h"
#include "battle/views/spawner.h"
#include "battle/views/unit.h"
#include "battle/views/units_blood_manager.h"
#include "battle/views/units_manager.h"
#include "battle/views/weapon.h"
#include "platform/scene/camera.h"

namespace BrasskeepClient {

using namespace BrasskeepServer;

GameLogic::GameLogic() = default;
GameLogic::~GameLogic() = default;

void GameLogic::Awake() {}
void GameLogic::Start() {}
void GameLogic::Update() {}
void GameLogic::OnDestroy() {
    SingletonOneScene<GameLogic>::OnDestroy();
}
void GameLogic::OnServerEvent(const Event& e) {
    OnServerEvent(e, false);
}
void GameLogic::OnServerEvent(const Event& /*e*/, bool /*force*/) {}
void GameLogic::OnServerResponse(const AbstractResponse& /*response*/) {}
void GameLogic::OnGameEvent(const std::shared_ptr<const GameEvents::GameEvent>& /*e*/) {}
void GameLogic::OnMainCameraChanged(Platform::GameObject& /*cameraObject*/) {}
void GameLogic::LinkGameObjects() {}
void GameLogic::UnitCreated(IUnit* /*unit*/) {}
void GameLogic::SendGameReadyEvent() {}
void GameLogic::SetMainHeroCanRevive(bool /*canRevive*/) {}
void GameLogic::SetCurrentUnit(std::int32_t /*unitId*/, bool /*onNewTurn*/) {}
void GameLogic::PassTurn(bool /*changeTeam*/) {}
bool GameLogic::CancelCurrentLogic() {
    return false;
}
void GameLogic::UseCard(int /*cardIndex*/, bool /*move*/) {}
void GameLogic::UseEquip(int /*equipSlot*/, std::uint8_t /*action*/) {}
void GameLogic::EquipCard(int /*cardIndex*/, int /*slotIndex*/, bool /*reload*/) {}
void GameLogic::InsertLogicForEquipCard(std::unique_ptr<AbstractLogic> /*logic*/) {}
std::vector<SyncGameResponse::UnitInfo> GameLogic::Convert(const std::vector<IUnit*>& /*units*/) {
    return {};
}
SyncGameResponse::UnitInfo GameLogic::Convert(const IUnit& /*unit*/) {
    return {};
}
std::vector<SyncGameResponse::UnitInfo> GameLogic::ConvertUnits() const {
    return {};
}
void GameLogic::RemoveUnit(IUnit* /*unit*/) {}
void GameLogic::CheckBattleTheme() {}
IUnit* GameLogic::FindUnit(std::int32_t /*id*/) const {
    return nullptr;
}
IUnit* GameLogic::FindUnit(const Cell* /*cell*/) const {
    return nullptr;
}
IUnit* GameLogic::FindUnitByDataId(std::int32_t /*id*/) const {
    return nullptr;
}
ISpawner* GameLogic::FindSpawner(std::int32_t /*questObjectId*/) const {
    return nullptr;
}
std::vector<IUnit*> GameLogic::GetUnitViews() const {
    return {};
}
LogicProcessor* GameLogic::GetLogicProcessor() const {
    return nullptr;
}
AbstractLogic* GameLogic::GetLogic() const {
    return nullptr;
}
bool GameLogic::LogicProcessorIsWorking() const {
    return false;
}
bool GameLogic::NeedShowControls() const {
    return false;
}
Cell* GameLogic::GetCellUnderCursor(Platform::Vector2 /*offset*/) const {
    return nullptr;
}
IUnit* GameLogic::GetUnitUnderCursor(Platform::Vector2 /*offset*/) const {
    return nullptr;
}
void GameLogic::SetUnitControlsVisible(bool /*visible*/) {}
void GameLogic::SetLockUIInput(bool /*lockInput*/) {}
void GameLogic::SetUnitsStatsVisible(bool /*visible*/) {}
void GameLogic::SetUnitsHighlightVisible(bool /*visible*/) {}
void GameLogic::SendEvent(Events /*eventId*/, EventArg /*args*/) {}
void GameLogic::VisitTriggers(ServerUnit* /*unit*/, CellData* /*cell*/, bool /*isLastStep*/) {}
bool GameLogic::VisitCell(ServerUnit* /*unit*/, CellData* /*cell*/, bool /*isLastStep*/) {
    return false;
}

}  // namespace BrasskeepClient
