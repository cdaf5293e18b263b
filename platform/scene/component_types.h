#pragma once
// Component types by registered name, each with the table of fields the scene format may set.
// Registration is explicit: only what is listed here can be named in a scene or template file.
//
//   types.Register<Spinner>("Spinner", {Field("speed", &Spinner::speed), Field("axis", &Spinner::axis)});

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/math/geometry.h"
#include "platform/math/quaternion.h"
#include "platform/scene/game_object.h"

namespace Platform {

// Reads one field value from JSON; throws std::invalid_argument with the reason on a wrong type.
void ReadJsonValue(const nlohmann::json& j, bool& out);
void ReadJsonValue(const nlohmann::json& j, int& out);
void ReadJsonValue(const nlohmann::json& j, float& out);
void ReadJsonValue(const nlohmann::json& j, double& out);
void ReadJsonValue(const nlohmann::json& j, std::string& out);
void ReadJsonValue(const nlohmann::json& j, Vector2& out);
void ReadJsonValue(const nlohmann::json& j, Vector3& out);
void ReadJsonValue(const nlohmann::json& j, Quaternion& out);  // Euler angles [x, y, z]
void ReadJsonValue(const nlohmann::json& j, Color& out);       // [r, g, b] or [r, g, b, a]
template <class E>
requires std::is_enum_v<E>
void ReadJsonValue(const nlohmann::json& j, E& out) {
    int v = 0;
    ReadJsonValue(j, v);
    out = static_cast<E>(v);
}
template <class V>
void ReadJsonValue(const nlohmann::json& j, std::vector<V>& out) {
    if (!j.is_array()) {
        throw std::invalid_argument("expected an array");
    }
    out.clear();
    for (const auto& item : j) {
        V v{};
        ReadJsonValue(item, v);
        out.push_back(std::move(v));
    }
}

// A reference to another object of the same file, by path from the file's root object
// ("" is the root, "Panel/Button" a descendant). Resolved once the whole file is built.
struct ObjectPathRef {
    std::string path;
};

class FieldContext {
  public:
    // Called after the whole file is built, with the resolved object (nullptr when the path is absent).
    // The path is the document's own text, which stays until then.
    virtual void Defer(std::string_view path, std::function<void(GameObject*)> resolve) = 0;

  protected:
    ~FieldContext() = default;
};

template <class T>
struct FieldBinding {
    std::string name;
    std::function<void(T&, const nlohmann::json&, FieldContext&)> read;
};

// Field<Derived>("x", &Base::x) binds a member inherited from a base class.
template <class T = void, class U, class V, class Target = std::conditional_t<std::is_void_v<T>, U, T>>
requires(!std::is_same_v<V, ObjectRef<GameObject>>) FieldBinding<Target> Field(std::string name,
                                                                               V U::*member) {
    return {std::move(name), [member](Target& self, const nlohmann::json& j, FieldContext&) {
                ReadJsonValue(j, self.*member);
            }};
}
// An object reference field, given in the file as {"ref": "path/from/root"}.
template <class T = void, class U, class Target = std::conditional_t<std::is_void_v<T>, U, T>>
FieldBinding<Target> Field(std::string name, ObjectRef<GameObject> U::*member) {
    using T2 = Target;
    return {std::move(name), [member](T2& self, const nlohmann::json& j, FieldContext& context) {
                if (!j.is_object() || !j.contains("ref") || !j["ref"].is_string()) {
                    throw std::invalid_argument("expected {\"ref\": \"path\"}");
                }
                // The component outlives the file's loading, and only looks at its object later.
                ObjectRef<T2> target(&self);
                context.Defer(j["ref"].get_ref<const std::string&>(), [target, member](GameObject* o) {
                    if (T2* t = target.Get()) {
                        t->*member = ObjectRef<GameObject>(o);
                    }
                });
            }};
}

// The object's path of names from the root of its file, for messages: "Root/Panel/Button".
std::string ObjectPath(const GameObject& object);

class ComponentTypes {
  public:
    struct Entry {
        std::string name;
        std::function<Component&(GameObject&)> add;
        std::map<std::string, std::function<void(Component&, const nlohmann::json&, FieldContext&)>,
                 std::less<>>
            fields;
    };

    ComponentTypes();

    template <class T>
    void Register(std::string name, std::vector<FieldBinding<T>> fields = {}) {
        Entry entry;
        entry.name = name;
        entry.add = [](GameObject& o) -> Component& { return o.AddComponent<T>(); };
        for (FieldBinding<T>& f : fields) {
            auto read = std::move(f.read);
            entry.fields[f.name] = [read](Component& c, const nlohmann::json& j, FieldContext& context) {
                read(static_cast<T&>(c), j, context);
            };
        }
        types_[std::move(name)] = std::move(entry);
    }
    const Entry* Find(std::string_view name) const;

  private:
    std::map<std::string, Entry, std::less<>> types_;
};

}  // namespace Platform
