/*
 * Checks one JSON template by parsing it and building its object, then writes the parsed document
 * to the same relative path under the packaged directory. Nothing is written until every check has
 * passed, so a refused template leaves the packaged directory untouched.
 */
#include "tools/templates/template_build.h"

#include <fstream>
#include <iterator>
#include <string>

#include "foundation/files/file_streams.h"
#include "platform/core/engine.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene_format.h"
#include "presentation/level/level_scene_components.h"

namespace BrasskeepTools {

void RegisterTemplateTypes(Platform::Engine& engine) {
    BrasskeepClient::RegisterLevelSceneTypes(engine);
}

void BuildTemplate(Platform::Engine& engine, const std::filesystem::path& templatesRoot,
                   const std::filesystem::path& file, const std::filesystem::path& packagedDir) {
    const std::filesystem::path relative = file.lexically_relative(templatesRoot);
    // The relative path is worked out from the path text alone, so both paths must be given in the
    // same form. With root data/templates, data/other/a.json becomes ../other/a.json and is
    // refused.
    if (relative.empty() || *relative.begin() == ".." || relative.extension() != ".json") {
        throw TemplateBuildError(file.string() + ": a template is a .json file under " +
                                 templatesRoot.string());
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw TemplateBuildError(file.string() + ": cannot be opened");
    }
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    nlohmann::json document;
    try {
        document = Platform::SceneFormat::Parse(text, file.string());
        // Built only to be checked: every type, field, layer and reference the store will meet.
        Platform::SceneFormat::BuildObject(engine, document, file.string());
    } catch (const std::invalid_argument& e) {
        // Only std::invalid_argument is turned into the build's own error; other exception types
        // pass through.
        throw TemplateBuildError(e.what());
    }
    const std::filesystem::path target = packagedDir / relative;
    std::filesystem::create_directories(target.parent_path());
    // The parsed document is written, not the source text, so the layout becomes two-space
    // indentation.
    const std::string packaged = document.dump(2) + "\n";
    BrasskeepServer::AtomicFileOutput out(target, 0644);
    out.Write(std::span(reinterpret_cast<const std::uint8_t*>(packaged.data()), packaged.size()));
    out.Commit();
}

}  // namespace BrasskeepTools
