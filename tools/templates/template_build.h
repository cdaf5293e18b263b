#pragma once
// Object templates (units, weapons, effects, HUDs, screens) are scene files of our format under
// data/templates/<folder>/<name>.json; the build checks each by building it with every component
// type the game registers, then writes it to <packaged>/<folder>/<name>.json, where the engine's
// template store reads it as "<folder>/<name>". A damaged template stops the build with the
// scene format's error: the file, the object and the field.

#include <filesystem>
#include <stdexcept>

namespace Platform {
class Engine;
}

namespace BrasskeepTools {

class TemplateBuildError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The layers and component types a template may name.
void RegisterTemplateTypes(Platform::Engine& engine);

// `file` lies under `templatesRoot`; its path below it is where it lands under `packagedDir`.
void BuildTemplate(Platform::Engine& engine, const std::filesystem::path& templatesRoot,
                   const std::filesystem::path& file, const std::filesystem::path& packagedDir);

}  // namespace BrasskeepTools
