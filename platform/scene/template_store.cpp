/*
 * Caches templates by path in byPath_, while holder_, a scene that isn't among the scene manager's
 * loaded ones, owns the objects. The map's plain pointers therefore rely on the roots staying in
 * holder_.
 */
#include "platform/scene/template_store.h"

#include <stdexcept>

#include "platform/core/engine.h"
#include "platform/resources/packaged_files.h"
#include "platform/scene/scene_format.h"

namespace Platform {

TemplateStore::TemplateStore(Engine& engine) : engine_(engine), holder_(engine, "(templates)", -1) {}

TemplateStore::~TemplateStore() = default;

// A missing file isn't remembered, so the next call looks for it again. A parse or build error
// leaves byPath_ without an entry.
const GameObject* TemplateStore::TryLoad(const std::string& path) {
    if (auto it = byPath_.find(path); it != byPath_.end()) {
        return it->second;
    }
    const std::string file = path + ".json";
    const std::optional<std::string> text = PackagedFiles::Read(engine_.packagedDir(), file);
    if (!text) {
        return nullptr;
    }
    const nlohmann::json document = SceneFormat::Parse(*text, file);
    GameObject& ref = holder_.AddRoot(SceneFormat::BuildObject(engine_, document, file));
    byPath_[path] = &ref;
    return &ref;
}

const GameObject& TemplateStore::Load(const std::string& path) {
    const GameObject* found = TryLoad(path);
    if (found == nullptr) {
        throw std::invalid_argument("Template not found: " + path);
    }
    return *found;
}

// Shares the key space with loaded files: once created, Load(path) returns this object without
// reading the packaged folder.
GameObject& TemplateStore::Create(const std::string& path, std::string name) {
    if (byPath_.count(path) != 0) {
        throw std::invalid_argument("Template already exists: " + path);
    }
    GameObject& ref = holder_.AddRoot(std::make_unique<GameObject>(engine_, std::move(name)));
    byPath_[path] = &ref;
    return ref;
}

}  // namespace Platform
