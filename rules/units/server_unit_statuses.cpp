// ServerUnit: adding, replacing, removing and playing statuses.

#include <algorithm>
#include <memory>
#include <vector>

#include "rules/level/level_data.h"
#include "rules/statuses/status.h"
#include "rules/units/server_unit.h"

namespace BrasskeepServer {

void ServerUnit::AddStatus(std::unique_ptr<Status> status) {
    if (status == nullptr) {
        return;
    }
    const auto same = std::ranges::find_if(_statuses, [&status](const std::unique_ptr<Status>& old) {
        return old->IsSameStatusEffect(status.get());
    });
    if (same != _statuses.end()) {
        if ((*same)->IsMorePowerfulThan(status.get())) {
            return;
        }
        RemoveStatus((*same)->id);
    }
    status->SetUnit(this);
    status->id = _statusIdCounter++;
    _statuses.push_back(std::move(status));
    const Status& added = *_statuses.back();
    _listeners.ForEach([&added](IUnitEventsListener& l) { l.OnStatusAdd(added); });
}

void ServerUnit::RemoveStatus(std::int32_t statusId) {
    const auto it = std::ranges::find_if(
        _statuses, [statusId](const std::unique_ptr<Status>& s) { return s->id == statusId; });
    if (it == _statuses.end()) {
        _listeners.ForEach([](IUnitEventsListener& l) { l.OnStatusRemove(nullptr); });
        return;
    }
    std::unique_ptr<Status> removed = std::move(*it);
    _statuses.erase(it);
    _listeners.ForEach([&removed](IUnitEventsListener& l) { l.OnStatusRemove(removed.get()); });
    if (removed.get() == _currentStatus) {
        _removedCurrentStatus = std::move(removed);
    }
}

void ServerUnit::ClearStatuses() {
    _currentStatus = nullptr;
    std::vector<std::int32_t> removedIds;
    for (const std::unique_ptr<Status>& status : _statuses) {
        removedIds.push_back(status->id);
        const Status* removed = status.get();
        _listeners.ForEach([removed](IUnitEventsListener& l) { l.OnStatusRemove(removed); });
    }
    _statuses.clear();
    if (ILevelServerLogic* serverLogic = _levelData->GetServerLogic()) {
        for (const std::int32_t statusId : removedIds) {
            serverLogic->AddRemoveStatusEvent(id, statusId);
        }
    }
}

void ServerUnit::CheckAndApplyStatuses(Status::Type /*type*/) {}

}  // namespace BrasskeepServer
