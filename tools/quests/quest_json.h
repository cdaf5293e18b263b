#pragma once
// Our readable quest scripts (data/quests/<scene name>_events.json) as quest events files, written
// by the quest manager's own writer. The JSON:
//
//   {"parameters": [{"name": "frags", "value": 0}],
//    "events": [{"name": "intro", "active": true, "infinite": false, "objective": false,
//                "challenge": 0, "reusable": false, "text_id": "",
//                "conditions": [{"type": "MissionStart", "text_id": "", "quest_object_id": 140}],
//                "effects": [{"type": "GameMessage", "character": 1, "text": "...", "delay": 0}]}]}
//
// Types are the enumerations' names. Parameters go by their key's name without "KEY_" in lower
// case ("quest_object_id", "count", "turn_delay", ...); "event" names an event of the script (its
// index is written), "parameter" a global parameter (likewise). A bad file throws QuestJsonError
// naming the file and the entry.

#include <filesystem>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "quests/quest_event_manager.h"

namespace BrasskeepTools {

class QuestJsonError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A script without level, ready to Save; `source` names the script in errors.
std::unique_ptr<BrasskeepServer::QuestEvents::QuestEventManager> QuestsFromJson(const nlohmann::json& script,
                                                                                const std::string& source);

// data/quests/<scene>_events.json -> <outDir>/<scene>_events, replaced atomically.
void ExportQuests(const std::filesystem::path& jsonFile, const std::filesystem::path& outDir);

}  // namespace BrasskeepTools
