// bk_level_export <out-dir> [--scenes <scene-dir>] <level.json>...: writes each level's file into
// <out-dir> under the JSON file's name without extension (the scene name), and with --scenes its
// level scene into <scene-dir> as <scene name>.json.

#include <exception>
#include <filesystem>
#include <optional>
#include <string_view>

#include "foundation/core/log.h"
#include "tools/level/level_json.h"
#include "tools/level/level_scene.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        BrasskeepServer::Log::Error(
            "usage: bk_level_export <out-dir> [--scenes <scene-dir>] <level.json>...");
        return 2;
    }
    int first = 2;
    std::optional<std::filesystem::path> scenes;
    if (argc >= 4 && std::string_view(argv[2]) == "--scenes") {
        scenes = argv[3];
        first = 4;
    }
    try {
        for (int i = first; i < argc; ++i) {
            BrasskeepTools::ExportLevel(argv[i], argv[1]);
            if (scenes) {
                BrasskeepTools::ExportLevelScene(argv[i], *scenes);
            }
        }
    } catch (const std::exception& e) {
        BrasskeepServer::Log::Error(e.what());
        return 1;
    }
    return 0;
}
