// bk_export <out-dir> <table.json>...: writes each table's packaged file into <out-dir>.

#include <cstdio>
#include <exception>
#include <filesystem>

#include "foundation/core/log.h"
#include "tools/export/json_export.h"

// The first failure stops the run with exit code 1, and files exported before it stay written. A
// missing output directory argument gives 2; naming no tables succeeds and writes nothing.
int main(int argc, char** argv) {
    if (argc < 2) {
        BrasskeepServer::Log::Error("usage: bk_export <out-dir> <table.json>...");
        return 2;
    }
    const std::filesystem::path outDir = argv[1];
    try {
        for (int i = 2; i < argc; ++i) {
            BrasskeepTools::ExportFile(argv[i], outDir);
        }
    } catch (const std::exception& e) {
        BrasskeepServer::Log::Error(e.what());
        return 1;
    }
    return 0;
}
