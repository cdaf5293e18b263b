#include "platform/scene/component_types.h"

#include "platform/animation/animator.h"
#include "platform/physics/collider.h"
#include "platform/scene/camera.h"
#include "platform/ui/ui_types.h"

namespace Platform {

namespace {

float Number(const nlohmann::json& j) {
    if (!j.is_number()) {
        throw std::invalid_argument("expected a number");
    }
    return j.get<float>();
}

void Numbers(const nlohmann::json& j, float* out, std::size_t min, std::size_t max) {
    if (!j.is_array() || j.size() < min || j.size() > max) {
        throw std::invalid_argument("expected an array of " + std::to_string(min) +
                                    (min == max ? "" : " to " + std::to_string(max)) + " numbers");
    }
    for (std::size_t i = 0; i < j.size(); ++i) {
        out[i] = Number(j[i]);
    }
}

}  // namespace

void ReadJsonValue(const nlohmann::json& j, bool& out) {
    if (!j.is_boolean()) {
        throw std::invalid_argument("expected true or false");
    }
    out = j.get<bool>();
}

void ReadJsonValue(const nlohmann::json& j, int& out) {
    if (!j.is_number_integer()) {
        throw std::invalid_argument("expected an integer");
    }
    const auto v = j.get<std::int64_t>();
    if (v < INT32_MIN || v > INT32_MAX) {
        throw std::invalid_argument("integer out of range");
    }
    out = static_cast<int>(v);
}

void ReadJsonValue(const nlohmann::json& j, float& out) {
    out = Number(j);
}

void ReadJsonValue(const nlohmann::json& j, double& out) {
    if (!j.is_number()) {
        throw std::invalid_argument("expected a number");
    }
    out = j.get<double>();
}

void ReadJsonValue(const nlohmann::json& j, std::string& out) {
    if (!j.is_string()) {
        throw std::invalid_argument("expected a string");
    }
    out = j.get<std::string>();
}

void ReadJsonValue(const nlohmann::json& j, Vector2& out) {
    float v[2]{};
    Numbers(j, v, 2, 2);
    out = {v[0], v[1]};
}

void ReadJsonValue(const nlohmann::json& j, Vector3& out) {
    float v[3]{};
    Numbers(j, v, 3, 3);
    out = {v[0], v[1], v[2]};
}

void ReadJsonValue(const nlohmann::json& j, Quaternion& out) {
    Vector3 euler;
    ReadJsonValue(j, euler);
    out = Quaternion::Euler(euler);
}

void ReadJsonValue(const nlohmann::json& j, Color& out) {
    float v[4]{0, 0, 0, 1};
    Numbers(j, v, 3, 4);
    out = {v[0], v[1], v[2], v[3]};
}

ComponentTypes::ComponentTypes() {
    Register<Camera>(
        "Camera", {Field("fieldOfView", &Camera::fieldOfView), Field("nearClipPlane", &Camera::nearClipPlane),
                   Field("farClipPlane", &Camera::farClipPlane), Field("orthographic", &Camera::orthographic),
                   Field("orthographicSize", &Camera::orthographicSize), Field("depth", &Camera::depth),
                   Field("cullingMask", &Camera::cullingMask)});
    Register<BoxCollider>("BoxCollider",
                          {Field("center", &BoxCollider::center), Field("size", &BoxCollider::size),
                           Field<BoxCollider>("isTrigger", &BoxCollider::isTrigger)});
    Register<CapsuleCollider>(
        "CapsuleCollider",
        {Field("center", &CapsuleCollider::center), Field("radius", &CapsuleCollider::radius),
         Field("height", &CapsuleCollider::height), Field("direction", &CapsuleCollider::direction),
         Field<CapsuleCollider>("isTrigger", &CapsuleCollider::isTrigger)});
    Register<PlaneCollider>("PlaneCollider",
                            {Field("center", &PlaneCollider::center), Field("size", &PlaneCollider::size),
                             Field<PlaneCollider>("isTrigger", &PlaneCollider::isTrigger)});
    Register<Animator>(
        "Animator",
        {Field("controller", &Animator::controllerPath), Field("speed", &Animator::speed),
         Field("cullingMode", &Animator::cullingMode), Field("logWarnings", &Animator::logWarnings)});
    RegisterWidgetToolkitTypes(*this);
}

std::string ObjectPath(const GameObject& object) {
    return object.parent() != nullptr ? ObjectPath(*object.parent()) + "/" + object.name() : object.name();
}

const ComponentTypes::Entry* ComponentTypes::Find(std::string_view name) const {
    auto it = types_.find(name);
    return it != types_.end() ? &it->second : nullptr;
}

}  // namespace Platform
