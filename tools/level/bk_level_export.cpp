// bk_level_export <out-dir> <level.json>...: writes each level's file into <out-dir> under the
// JSON file's name without extension (the scene name).

#include <exception>
#include <filesystem>

#include "foundation/core/log.h"
#include "tools/level/level_json.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        BrasskeepServer::Log::Error("usage: bk_level_export <out-dir> <level.json>...");
        return 2;
    }
    try {
        for (int i = 2; i < argc; ++i) {
            BrasskeepTools::ExportLevel(argv[i], argv[1]);
        }
    } catch (const std::exception& e) {
        BrasskeepServer::Log::Error(e.what());
        return 1;
    }
    return 0;
}
