/*
 * Creates, adopts and lists a scene's root objects; callers get plain pointers or references, not
 * ownership.
 */
#include "platform/scene/scene.h"

#include "platform/scene/game_object.h"

namespace Platform {

// Defined here, where GameObject is complete, as destroying roots_ requires.
Scene::~Scene() = default;

std::vector<GameObject*> Scene::GetRootGameObjects() const {
    std::vector<GameObject*> roots;
    roots.reserve(roots_.size());
    for (const auto& r : roots_) {
        roots.push_back(r.get());
    }
    return roots;
}

GameObject& Scene::CreateObject(std::string name) {
    return AddRoot(std::make_unique<GameObject>(*engine_, std::move(name)));
}

GameObject& Scene::AddRoot(std::unique_ptr<GameObject> object) {
    GameObject& ref = GameObject::Adopt(std::move(object), nullptr, this);
    // Runs after adoption, when the object already belongs to the scene.
    ref.RefreshLifecycle();
    return ref;
}

}  // namespace Platform
