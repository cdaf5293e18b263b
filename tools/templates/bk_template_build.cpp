// bk_template_build <packaged-dir> <templates-dir> <template.json>...: checks each template and
// writes it into <packaged-dir> at its path below <templates-dir> (tools/templates/template_build.h).

#include <exception>
#include <filesystem>

#include "foundation/core/log.h"
#include "platform/core/engine.h"
#include "tools/templates/template_build.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        BrasskeepServer::Log::Error(
            "usage: bk_template_build <packaged-dir> <templates-dir> <template.json>...");
        return 2;
    }
    try {
        Platform::EngineConfig config;
        config.packagedDir = argv[1];
        config.dataDir = argv[1];  // never written: templates are only built
        Platform::Engine engine(config);
        BrasskeepTools::RegisterTemplateTypes(engine);
        for (int i = 3; i < argc; ++i) {
            BrasskeepTools::BuildTemplate(engine, argv[2], argv[i], argv[1]);
        }
    } catch (const std::exception& e) {
        BrasskeepServer::Log::Error(e.what());
        return 1;
    }
    return 0;
}
