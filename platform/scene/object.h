#pragma once
// The base of everything the scene owns (objects and components) and the weak handle that tells
// whether such a thing still exists.

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

namespace Platform {

class Object;

// Shared between an object and every handle to it; cleared when the object is destroyed.
struct ObjectLife {
    Object* object = nullptr;
};

class Object {
  public:
    virtual ~Object();
    Object& operator=(const Object&) = delete;

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    // Unique for the process, growing in creation order; never reused.
    std::uint64_t GetInstanceID() const { return id_; }
    // The engine's text form: name and type.
    virtual std::string ToString() const;

  protected:
    explicit Object(std::string name = {});
    // A copy is a new object: same name, new identity.
    Object(const Object& other);

  private:
    template <class T>
    friend class ObjectRef;
    friend class Engine;
    friend class GameObject;
    void MarkDestroyed() { life_->object = nullptr; }

    std::string name_;
    std::uint64_t id_;
    std::shared_ptr<ObjectLife> life_;
};

// A handle that never dangles: Get() is nullptr once the object has been destroyed.
template <class T>
class ObjectRef {
  public:
    ObjectRef() = default;
    ObjectRef(T* object) : object_(object), life_(object != nullptr ? object->life_ : nullptr) {}  // NOLINT
    ObjectRef(T& object) : ObjectRef(&object) {}                                                   // NOLINT
    template <class U>
    requires std::is_convertible_v<U*, T*> ObjectRef(const ObjectRef<U>& other)
        : ObjectRef(other.Get()) {}  // NOLINT
    template <class U>
    requires std::is_convertible_v<U*, T*> ObjectRef(const std::unique_ptr<U>& owner)
        : ObjectRef(owner.get()) {}  // NOLINT

    T* Get() const { return life_ != nullptr && life_->object != nullptr ? object_ : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool IsDestroyed() const { return Get() == nullptr; }
    // Whether both name the same object; a destroyed handle equals none.
    friend bool operator==(const ObjectRef& a, const ObjectRef& b) { return a.Get() == b.Get(); }

  private:
    T* object_ = nullptr;
    std::shared_ptr<ObjectLife> life_;
};

}  // namespace Platform
