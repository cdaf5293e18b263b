// bk_quest_export <out-dir> <scene_events.json>...: writes each quest script's file into <out-dir>
// under the JSON file's name without extension (the scene name and "_events").

#include <exception>
#include <filesystem>

#include "foundation/core/log.h"
#include "tools/quests/quest_json.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        BrasskeepServer::Log::Error("usage: bk_quest_export <out-dir> <scene_events.json>...");
        return 2;
    }
    try {
        for (int i = 2; i < argc; ++i) {
            BrasskeepTools::ExportQuests(argv[i], argv[1]);
        }
    } catch (const std::exception& e) {
        BrasskeepServer::Log::Error(e.what());
        return 1;
    }
    return 0;
}
