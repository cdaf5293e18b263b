#pragma once
// A scene object: name, tag, layer, active flag, a transform, ordered children and components.
// It owns its children and components; its scene (or the engine's template store) owns it.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <unordered_set>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/message.h"
#include "platform/scene/object.h"
#include "platform/scene/transform.h"

namespace Platform {

class Engine;
class Scene;

// dynamic_cast<T*>(&c), with the dynamic types that are no T remembered: whether the cast succeeds
// depends on the type alone, and a scene search asks it of every component of every object, nearly
// all of which fail, each failure comparing type names along the type's bases.
// A component of exactly the type sought (a cell looked up as a Cell) needs neither.
template <class T>
T* ComponentAs(Component& c) {
    const std::type_info* type = &typeid(c);
    if constexpr (std::is_base_of_v<Component, T> && !std::is_abstract_v<T>) {
        if (type == &typeid(T)) {  // one type_info per type here; another copy takes the long way
            return static_cast<T*>(&c);
        }
    }
    thread_local std::unordered_set<const std::type_info*> noT;
    if (noT.contains(type)) {
        return nullptr;
    }
    T* t = dynamic_cast<T*>(&c);
    if (t == nullptr) {
        noT.insert(type);
    }
    return t;
}

class GameObject final : public Object {
  public:
    GameObject(Engine& engine, std::string name);
    ~GameObject() override;
    GameObject(const GameObject&) = delete;

    Engine& engine() const { return *engine_; }
    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    // The loaded scene holding this object; nullptr for templates and objects not yet placed.
    Scene* scene() const { return scene_; }

    const std::string& tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    void SetLayer(int layer);

    bool activeSelf() const { return activeSelf_; }
    // Active itself and every parent active.
    bool activeInHierarchy() const;
    void SetActive(bool active);

    GameObject* parent() const { return parent_; }
    std::size_t childCount() const { return children_.size(); }
    GameObject& child(std::size_t index) const { return *children_.at(index); }
    // A new child with identity local pose.
    GameObject& AddChild(std::string name);
    void SetParent(GameObject* parent, bool worldPositionStays = true);
    int SiblingIndex() const;
    void SetSiblingIndex(int index);  // -1: last

    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *component;
        static_cast<Component&>(ref).phases_ = Component::PhasesOf<T>();
        if constexpr (std::is_copy_constructible_v<T>) {
            static_cast<Component&>(ref).cloner_ = [](const Component& c) -> std::unique_ptr<Component> {
                return std::make_unique<T>(static_cast<const T&>(c));
            };
        }
        Attach(std::move(component));
        return ref;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    // Changes whenever what GetComponent finds may have: a component added, one being destroyed or
    // gone. Unique across objects, so a copy never shares its original's: a component may keep
    // what it found and search again only once the stamp moved.
    std::uint64_t componentsStamp() const { return componentsStamp_; }

    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_) {
            if (auto* t = ComponentAs<T>(*c); t != nullptr && !c->destroying_) {
                return t;
            }
        }
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> found;
        for (const auto& c : components_) {
            if (auto* t = ComponentAs<T>(*c); t != nullptr && !c->destroying_) {
                found.push_back(t);
            }
        }
        return found;
    }
    // This object first, then its descendants depth first; inactive objects only when asked.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        T* found = nullptr;
        VisitDepthFirst(includeInactive, [&](const GameObject& o) {
            found = o.GetComponent<T>();
            return found == nullptr;
        });
        return found;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> found;
        VisitDepthFirst(includeInactive, [&](const GameObject& o) {
            for (T* t : o.GetComponents<T>()) {
                found.push_back(t);
            }
            return true;
        });
        return found;
    }
    // This object, then its parents upwards.
    template <class T>
    T* GetComponentInParent() const {
        for (const GameObject* o = this; o != nullptr; o = o->parent_) {
            if (T* t = o->GetComponent<T>()) {
                return t;
            }
        }
        return nullptr;
    }

    // Calls the named handler of every component of this object; with RequireReceiver an unanswered
    // message logs an error.
    void SendMessage(std::string_view name, const MessageArg& arg = {},
                     SendMessageOptions options = SendMessageOptions::RequireReceiver);
    // The same for this object and every active descendant, depth first.
    void BroadcastMessage(std::string_view name, const MessageArg& arg = {},
                          SendMessageOptions options = SendMessageOptions::RequireReceiver);

    // Visits this object and its descendants, a node before its children, while visit returns true.
    template <class F>
    bool VisitDepthFirst(bool includeInactive, F&& visit) {
        return VisitTree(*this, includeInactive, visit);
    }
    template <class F>
    bool VisitDepthFirst(bool includeInactive, F&& visit) const {
        return VisitTree(*this, includeInactive, visit);
    }

    bool IsDestroyPending() const { return destroyPending_; }

  private:
    friend class Engine;
    friend class Scene;

    static std::uint64_t NextComponentsStamp() {
        static std::atomic<std::uint64_t> last{0};
        return ++last;
    }
    void TouchComponents() { componentsStamp_ = NextComponentsStamp(); }

    friend class SceneManager;
    friend class Component;

    void Attach(std::unique_ptr<Component> component);
    // Takes this object out of whatever owns it.
    std::unique_ptr<GameObject> Detach();
    // Gives the object a new owner: a parent, else the root list of a scene.
    static GameObject& Adopt(std::unique_ptr<GameObject> object, GameObject* parent, Scene* scene);
    void SetSceneRecursive(Scene* scene);
    // Brings the lifecycle in line with whether the object is now live (active in a loaded scene).
    void RefreshLifecycle();
    bool IsLive() const;
    void ActivateComponent(Component& c);
    void DeactivateComponent(Component& c);
    std::unique_ptr<GameObject> CloneDetached() const;
    // Self is GameObject or const GameObject: the visit sees the tree as the caller does. Only the
    // object the visit starts at is asked whether it is active in the hierarchy: below an active
    // parent a child is active by its own flag (the visits are searches, which change no flag).
    template <class Self, class F>
    static bool VisitTree(Self& self, bool includeInactive, F& visit) {
        if (!includeInactive && !self.activeInHierarchy()) {
            return true;
        }
        return VisitBelow(self, includeInactive, visit);
    }
    template <class Self, class F>
    static bool VisitBelow(Self& self, bool includeInactive, F& visit) {
        if (!visit(self)) {
            return false;
        }
        for (const auto& c : self.children_) {
            Self& child = *c;
            if ((includeInactive || child.activeSelf()) && !VisitBelow(child, includeInactive, visit)) {
                return false;
            }
        }
        return true;
    }

    Engine* engine_;
    Transform transform_;
    Scene* scene_ = nullptr;
    GameObject* parent_ = nullptr;
    std::vector<std::unique_ptr<GameObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    std::uint64_t componentsStamp_ = NextComponentsStamp();
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool live_ = false;
    bool destroyPending_ = false;
    bool dying_ = false;
};

template <class T>
T* Component::GetComponent() const {
    return owner_->GetComponent<T>();
}

}  // namespace Platform
