// ServerUnit: adding, replacing, removing and playing statuses.

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "rules/cards/use_card_processor.h"
#include "rules/cells/cell_data.h"
#include "rules/level/level_data.h"
#include "rules/statuses/status.h"
#include "rules/units/server_unit.h"

namespace BrasskeepServer {

// Keeps one status per effect. A more powerful old one stays and the new one is dropped
// unannounced; otherwise the old one goes and the new one joins the end of the list under a fresh
// id.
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
        // This erases from _statuses, so the iterator is dead afterwards. Listeners hear the
        // removal before the addition.
        RemoveStatus((*same)->id);
    }
    status->SetUnit(this);
    status->id = _statusIdCounter++;
    _statuses.push_back(std::move(status));
    const Status& added = *_statuses.back();
    _listeners.ForEach([&added](IUnitEventsListener& l) { l.OnStatusAdd(added); });
}

// An unknown id is still announced, with a null status. A known one leaves the list before the
// listeners run, yet lives until they have all heard of it.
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
    // The status being played must outlive its removal: its card is still running, and Damage
    // reads userTeam through _currentStatus. CheckAndApplyStatuses frees it at the end.
    if (removed.get() == _currentStatus) {
        _removedCurrentStatus = std::move(removed);
    }
}

void ServerUnit::ClearStatuses() {
    // The ids are copied out because the server events are sent after the list has been emptied.
    std::vector<std::int32_t> removedIds;
    for (std::unique_ptr<Status>& status : _statuses) {
        removedIds.push_back(status->id);
        const Status* removed = status.get();
        _listeners.ForEach([removed](IUnitEventsListener& l) { l.OnStatusRemove(removed); });
        if (removed == _currentStatus) {
            _removedCurrentStatus = std::move(status);  // its card may still be playing
        }
    }
    // From here on, a kill by the card still playing is credited through its user, no longer
    // through the status.
    _currentStatus = nullptr;
    _statuses.clear();
    if (ILevelServerLogic* serverLogic = _levelData->GetServerLogic()) {
        for (const std::int32_t statusId : removedIds) {
            serverLogic->AddRemoveStatusEvent(id, statusId);
        }
    }
}

// Plays the statuses of a living unit, on the server side only, in three steps: scan and play,
// send the collected reports, then drop the expired ones. Reports wait in a list so that removals
// and card uses keep the order of the scan.
void ServerUnit::CheckAndApplyStatuses(Status::Type type) {
    _currentStatus = nullptr;
    if (!_levelData->isServerSide || IsDead()) {
        return;
    }
    // What the driver hears, in list order: a removal or a card use per status.
    struct Report {
        std::optional<std::int32_t> removedStatusId;
        CardUsedReport cardUsed;
    };
    std::vector<Report> reports;
    std::vector<std::int32_t> expired;
    // A status card may add, replace or clear statuses: the scan follows the ids it started with,
    // skips those gone since, and leaves those added since to the next check.
    std::vector<std::int32_t> ids;
    for (const std::unique_ptr<Status>& status : _statuses) {
        ids.push_back(status->id);
    }
    for (const std::int32_t statusId : ids) {
        const auto it = std::ranges::find_if(
            _statuses, [statusId](const std::unique_ptr<Status>& s) { return s->id == statusId; });
        if (it == _statuses.end()) {
            continue;
        }
        Status* status = it->get();
        if (status->duration <= 0) {
            reports.push_back({status->id, {}});
            // An expired status does not play, but it stays in _statuses until the reports are
            // out.
            expired.push_back(status->id);
            continue;
        }
        // Set before the card plays, so that Damage can credit a kill to this status.
        _currentStatus = status;
        // The card may clear the status away while it plays.
        const std::int32_t cardId = status->card != nullptr ? status->card->id : 0;
        if (std::unique_ptr<UseCardProcessor> processor = status->CheckAndApply(type)) {
            Report& report = reports.emplace_back();
            report.cardUsed.unitId = id;
            report.cardUsed.cardId = cardId;
            report.cardUsed.targetI = _cell != nullptr ? _cell->i : -1;
            report.cardUsed.targetJ = _cell != nullptr ? _cell->j : -1;
            report.cardUsed.processor = std::move(processor);
        }
        // A status that kills its carrier stops the scan. Its own report and the earlier ones are
        // still sent.
        if (health <= 0) {
            break;
        }
    }
    if (ILevelServerLogic* serverLogic = _levelData->GetServerLogic()) {
        for (Report& report : reports) {
            if (report.removedStatusId) {
                serverLogic->AddRemoveStatusEvent(id, *report.removedStatusId);
            } else {
                serverLogic->AddCardUsedEvent(std::move(report.cardUsed));
            }
        }
    }
    // A later status's card may already have cleared one of these; RemoveStatus then finds nothing
    // and tells the listeners null.
    for (const std::int32_t statusId : expired) {
        RemoveStatus(statusId);
    }
    _currentStatus = nullptr;
    _removedCurrentStatus.reset();
}

}  // namespace BrasskeepServer
