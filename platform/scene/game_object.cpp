/*
 * Keeps the ownership tree of scene objects and brings component callbacks in line with it. Moves
 * take an object out with Detach and hand it to Adopt; activation changes only set a flag. Either
 * way RefreshLifecycle must follow: it compares live_ with IsLive and wakes or disables components
 * down the tree. Callbacks and message handlers may add, move or destroy objects, so the loops
 * that call them run over snapshots of ObjectRef and test each one before use.
 */
#include "platform/scene/game_object.h"

#include <algorithm>
#include <stdexcept>

#include "platform/core/engine.h"
#include "platform/core/log_sink.h"
#include "platform/core/type_name.h"

namespace Platform {

GameObject::GameObject(Engine& engine, std::string name)
    : Object(std::move(name)), engine_(&engine), transform_(*this) {}

GameObject::~GameObject() {
    // Children and components go without callbacks here; the engine runs those before freeing.
    MarkDestroyed();
}

void GameObject::SetLayer(int layer) {
    if (layer < 0 || layer > 31) {
        throw std::out_of_range("Layer number must be 0 to 31: " + std::to_string(layer));
    }
    layer_ = layer;
}

bool GameObject::activeInHierarchy() const {
    for (const GameObject* o = this; o != nullptr; o = o->parent_) {
        if (!o->activeSelf_) {
            return false;
        }
    }
    return true;
}

// Under an inactive parent this changes the flag but not whether the object is live, so no
// callback runs. They come when the parent is activated and its refresh reaches this object.
void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) {
        return;
    }
    activeSelf_ = active;
    RefreshLifecycle();
}

// An object without a scene, or in one not yet loaded, is not live even with its flags set, so its
// components stay asleep.
bool GameObject::IsLive() const {
    return scene_ != nullptr && scene_->loaded_ && activeInHierarchy();
}

GameObject& GameObject::AddChild(std::string name) {
    auto child = std::make_unique<GameObject>(*engine_, std::move(name));
    // Adopt comes first because IsLive reads the scene and parent it sets. The new child has no
    // components to wake; the refresh sets its live_, so that a component added later is activated
    // at once.
    GameObject& ref = Adopt(std::move(child), this, scene_);
    ref.RefreshLifecycle();
    return ref;
}

void GameObject::Attach(std::unique_ptr<Component> component) {
    Component& c = *component;
    c.owner_ = this;
    components_.push_back(std::move(component));
    // Owner, list and stamp are updated before activation, so Awake can already find its object
    // and the new component.
    TouchComponents();
    if (live_) {
        ActivateComponent(c);
    }
}

// A parentless object is looked up among its scene's roots, so scene_ must be set then. The scene
// and live_ are left as they were for Adopt and RefreshLifecycle to update.
std::unique_ptr<GameObject> GameObject::Detach() {
    auto& list = parent_ != nullptr ? parent_->children_ : scene_->roots_;
    auto it = std::find_if(list.begin(), list.end(), [this](const auto& p) { return p.get() == this; });
    if (it == list.end()) {
        throw std::logic_error("Object is not held by its owner: " + name());
    }
    // Moved out before the erase, which would otherwise free the object with its slot.
    std::unique_ptr<GameObject> self = std::move(*it);
    list.erase(it);
    parent_ = nullptr;
    return self;
}

// A parent takes precedence: the object then joins the parent's scene and the scene argument is
// ignored. The root branch relies on parent_ being null already, as it is after Detach or on a new
// object. No callbacks run here.
GameObject& GameObject::Adopt(std::unique_ptr<GameObject> object, GameObject* parent, Scene* scene) {
    GameObject& ref = *object;
    if (parent != nullptr) {
        ref.parent_ = parent;
        parent->children_.push_back(std::move(object));
        ref.SetSceneRecursive(parent->scene_);
    } else {
        if (scene == nullptr) {
            throw std::logic_error("A root object needs a scene: " + ref.name());
        }
        scene->roots_.push_back(std::move(object));
        ref.SetSceneRecursive(scene);
    }
    return ref;
}

void GameObject::SetSceneRecursive(Scene* scene) {
    scene_ = scene;
    for (auto& c : children_) {
        c->SetSceneRecursive(scene);
    }
}

void GameObject::SetParent(GameObject* parent, bool worldPositionStays) {
    if (parent == parent_) {
        return;
    }
    // Climbs from the new parent to the root; meeting this object means a cycle. It runs before
    // any change, so a refused move leaves the tree intact.
    for (GameObject* p = parent; p != nullptr; p = p->parent_) {
        if (p == this) {
            throw std::invalid_argument("Can't make " + name() + " a child of itself or of its own child");
        }
    }
    // World values depend on the parent chain, so they are taken before the object moves.
    const Vector3 position = transform_.position();
    const Quaternion rotation = transform_.rotation();
    const Vector3 scale = transform_.lossyScale();
    Scene* scene = parent != nullptr ? parent->scene_
                                     : (scene_ != nullptr ? scene_ : &engine_->scenes().GetActiveScene());
    Adopt(Detach(), parent, scene);
    if (worldPositionStays) {
        transform_.SetPosition(position);
        transform_.SetRotation(rotation);
        const Vector3 parentScale = parent != nullptr ? parent->transform_.lossyScale() : Vector3::one();
        // The local scale is the old world scale over the new parent's: 6 under a parent scaled 2
        // gives 3. Where the parent's axis is 0 the world value is kept, to avoid dividing by
        // zero.
        auto divide = [](float v, float by) { return by != 0.0f ? v / by : v; };
        transform_.SetLocalScale(
            {divide(scale.x, parentScale.x), divide(scale.y, parentScale.y), divide(scale.z, parentScale.z)});
    }
    // Comes after the pose is restored, so callbacks run by the move see the final position.
    RefreshLifecycle();
}

int GameObject::SiblingIndex() const {
    const auto& list = parent_ != nullptr ? parent_->children_ : scene_->roots_;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].get() == this) {
            return static_cast<int>(i);
        }
    }
    return 0;
}

void GameObject::SetSiblingIndex(int index) {
    auto& list = parent_ != nullptr ? parent_->children_ : scene_->roots_;
    const auto from = static_cast<std::size_t>(SiblingIndex());
    std::unique_ptr<GameObject> self = std::move(list[from]);
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(from));
    // The index counts positions after the removal. Moving A to 2 in A B C D leaves B C D and then
    // gives B C A D. A negative or too large index means last.
    const std::size_t to = index < 0 || static_cast<std::size_t>(index) > list.size()
                               ? list.size()
                               : static_cast<std::size_t>(index);
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(to), std::move(self));
}

void GameObject::RefreshLifecycle() {
    const ObjectRef<GameObject> self(this);
    const bool nowLive = IsLive();
    if (nowLive != live_) {
        // Set before the callbacks: a component they add is activated by Attach, and a nested
        // refresh compares against the new state.
        live_ = nowLive;
        std::vector<ObjectRef<Component>> snapshot(components_.begin(), components_.end());
        for (const ObjectRef<Component>& c : snapshot) {
            if (!self) {
                return;
            }
            if (c) {
                nowLive ? ActivateComponent(*c) : DeactivateComponent(*c);
            }
        }
    }
    // Done even when this object's own state did not change, since a child's may differ. This
    // object's components are handled before its children's.
    std::vector<ObjectRef<GameObject>> children(children_.begin(), children_.end());
    for (const ObjectRef<GameObject>& child : children) {
        if (!self) {
            return;
        }
        // A callback may have given the child another parent; SetParent has then refreshed it
        // already.
        if (child && child->parent_ == this) {
            child->RefreshLifecycle();
        }
    }
}

void GameObject::ActivateComponent(Component& c) {
    if (!live_ || c.destroying_) {
        return;
    }
    ++engine_->activations_;
    const ObjectRef<Component> ref(&c);
    if (!c.awoken_) {
        // Set before Awake runs, so a nested activation can't call it a second time.
        c.awoken_ = true;
        engine_->RegisterLive(c);
        c.Awake();
    }
    // Awake may have disabled, deactivated or destroyed the component, so everything is tested
    // again. The reference comes first: if the object was freed with its component, live_ must not
    // be read. A disabled component is awoken but gets no OnEnable yet.
    if (ref && live_ && c.enabled_ && !c.enabledCalled_) {
        c.enabledCalled_ = true;
        c.OnEnable();
    }
}

// Routines end even for a component that was disabled. awoken_ stays set, so a later activation
// brings OnEnable without another Awake.
void GameObject::DeactivateComponent(Component& c) {
    engine_->StopRoutines(c.GetInstanceID());
    if (c.enabledCalled_) {
        c.enabledCalled_ = false;
        c.OnDisable();
    }
}

// The copy has no scene and isn't live. Components are added directly rather than through Attach,
// so no callback runs until the caller places the copy and refreshes it.
std::unique_ptr<GameObject> GameObject::CloneDetached() const {
    auto copy = std::make_unique<GameObject>(*engine_, name());
    copy->tag_ = tag_;
    copy->layer_ = layer_;
    copy->activeSelf_ = activeSelf_;
    copy->transform_.SetLocalPosition(transform_.localPosition());
    copy->transform_.SetLocalRotation(transform_.localRotation());
    copy->transform_.SetLocalScale(transform_.localScale());
    for (const auto& c : components_) {
        if (c->destroying_) {
            continue;
        }
        // AddComponent sets a cloner just for copy-constructible types; any other type makes the
        // whole copy fail.
        if (c->cloner_ == nullptr) {
            const Component& original = *c;
            throw std::logic_error("Component can't be copied: " + TypeName(typeid(original)));
        }
        std::unique_ptr<Component> cc = c->cloner_(*c);
        cc->cloner_ = c->cloner_;
        cc->owner_ = copy.get();
        copy->components_.push_back(std::move(cc));
        copy->TouchComponents();
    }
    for (const auto& child : children_) {
        if (child->destroyPending_) {
            continue;
        }
        std::unique_ptr<GameObject> cc = child->CloneDetached();
        cc->parent_ = copy.get();
        copy->children_.push_back(std::move(cc));
    }
    return copy;
}

void GameObject::SendMessage(std::string_view name, const MessageArg& arg, SendMessageOptions options) {
    bool answered = false;
    // A component added by a handler does not get this message, and one destroyed by an earlier
    // handler is skipped.
    std::vector<ObjectRef<Component>> snapshot(components_.begin(), components_.end());
    for (const ObjectRef<Component>& c : snapshot) {
        if (c && c->ReceiveMessage(name, arg)) {
            answered = true;
        }
    }
    if (!answered && options == SendMessageOptions::RequireReceiver) {
        LogOutput::Write(LogLevel::Error, "SendMessage " + std::string(name) + " has no receiver!");
    }
}

void GameObject::BroadcastMessage(std::string_view name, const MessageArg& arg, SendMessageOptions options) {
    // Receivers are gathered before any handler runs, because the visit walks the child lists
    // directly and a handler may change them. If this object is itself inactive the visit finds
    // nobody, so RequireReceiver logs the error.
    std::vector<ObjectRef<Component>> receivers;
    VisitDepthFirst(false, [&](const GameObject& o) {
        for (const auto& c : o.components_) {
            receivers.emplace_back(c.get());
        }
        return true;
    });
    bool answered = false;
    for (const ObjectRef<Component>& c : receivers) {
        if (c && c->ReceiveMessage(name, arg)) {
            answered = true;
        }
    }
    if (!answered && options == SendMessageOptions::RequireReceiver) {
        LogOutput::Write(LogLevel::Error, "BroadcastMessage " + std::string(name) + " has no receiver!");
    }
}

}  // namespace Platform
