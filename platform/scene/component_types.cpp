/*
 * Turns JSON values into component fields and fills the table of component types that scene data
 * may name. The ReadJsonValue overloads check a value's JSON kind and throw std::invalid_argument
 * with a reason; they write the output only after the checks pass, so a refused value leaves the
 * field as it was. The bindings built by Field, LegacyClips and AudioClipField call them for a
 * component. The ComponentTypes constructor registers the types with those bindings, and Find then
 * hands out an entry by name.
 */
#include "platform/scene/component_types.h"

#include "platform/animation/animator.h"
#include "platform/animation/legacy_animation.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/render_types.h"
#include "platform/scene/camera.h"
#include "platform/spline/spline_interpolator.h"
#include "platform/ui/ui_types.h"

namespace Platform {

namespace {

// Integers and fractions both pass, so 2 and 2.5 are fine, while "2" and true are refused.
float Number(const nlohmann::json& j) {
    if (!j.is_number()) {
        throw std::invalid_argument("expected a number");
    }
    return j.get<float>();
}

// The buffer must have room for max floats. Elements past the end of the JSON array keep what the
// caller put there, which is how Color gets its default alpha. A bad element throws after earlier
// ones were stored, so callers pass a local array and copy it afterwards.
void Numbers(const nlohmann::json& j, float* out, std::size_t min, std::size_t max) {
    if (!j.is_array() || j.size() < min || j.size() > max) {
        // With min and max both 3 this reads "an array of 3 numbers", with 3 and 4 "an array of 3
        // to 4 numbers".
        throw std::invalid_argument("expected an array of " + std::to_string(min) +
                                    (min == max ? "" : " to " + std::to_string(max)) + " numbers");
    }
    for (std::size_t i = 0; i < j.size(); ++i) {
        out[i] = Number(j[i]);
    }
}

// {"name": "Idle", "length": 1.5, "wrapMode": 2}: one clip of a legacy animation.
FieldBinding<Animation> LegacyClips() {
    return {"clips", [](Animation& self, const nlohmann::json& j, FieldContext&) {
                if (!j.is_array()) {
                    throw std::invalid_argument("expected an array of clips");
                }
                // Built aside and moved in at the end: one bad clip throws and the component keeps
                // its former list. A valid array replaces that list rather than adding to it, and
                // an empty array clears it.
                std::vector<LegacyClip> clips;
                for (const nlohmann::json& c : j) {
                    // The keys must be checked first, because operator[] on a const JSON object
                    // has no defined result for a missing key.
                    if (!c.is_object() || !c.contains("name") || !c.contains("length")) {
                        throw std::invalid_argument("a clip needs a \"name\" and a \"length\"");
                    }
                    LegacyClip clip;
                    ReadJsonValue(c["name"], clip.name);
                    ReadJsonValue(c["length"], clip.length);
                    // Written as a negated comparison so that NaN fails too. Infinity is above 0
                    // and needs its own test.
                    if (!(clip.length > 0.0f) || !std::isfinite(clip.length)) {
                        throw std::invalid_argument("clip \"" + clip.name + "\" needs a length above 0");
                    }
                    // Without the key the clip keeps the wrapMode a new LegacyClip starts with.
                    if (c.contains("wrapMode")) {
                        ReadJsonValue(c["wrapMode"], clip.wrapMode);
                    }
                    clips.push_back(std::move(clip));
                }
                self.clips = std::move(clips);
            }};
}

// A packaged clip by path ("Sounds/shot"), or one given in place: {"name": "shot", "length": 0.8}.
FieldBinding<AudioSource> AudioClipField() {
    return {"clip", [](AudioSource& self, const nlohmann::json& j, FieldContext&) {
                if (j.is_string()) {
                    const std::string& path = j.get_ref<const std::string&>();
                    self.clip = AudioClip::Load(self.engine().packagedDir(), path);
                    if (self.clip == nullptr) {
                        throw std::invalid_argument("audio clip not found: " + path);
                    }
                    return;
                }
                if (!j.is_object() || !j.contains("name") || !j.contains("length")) {
                    throw std::invalid_argument("expected a clip path or {\"name\", \"length\"}");
                }
                // Each component given a clip in place gets its own AudioClip object, filled
                // completely before it is assigned.
                auto clip = std::make_shared<AudioClip>();
                ReadJsonValue(j["name"], clip->name);
                ReadJsonValue(j["length"], clip->length);
                // Unlike a legacy clip, a length of 0 is accepted here. A number such as 1e300
                // fits a double but not a float, so the value is tested for infinity after the
                // conversion.
                if (!(clip->length >= 0.0f) || !std::isfinite(clip->length)) {
                    throw std::invalid_argument("a clip's length is seconds, not negative");
                }
                self.clip = std::move(clip);
            }};
}

}  // namespace

void ReadJsonValue(const nlohmann::json& j, bool& out) {
    if (!j.is_boolean()) {
        throw std::invalid_argument("expected true or false");
    }
    out = j.get<bool>();
}

// A number written with a fraction, even 2.0, is not an integer to the JSON library and is
// refused. The enum overload in the header reads through this one and so shares its range check.
void ReadJsonValue(const nlohmann::json& j, int& out) {
    if (!j.is_number_integer()) {
        throw std::invalid_argument("expected an integer");
    }
    // Read at 64 bits first so the range test sees the whole number: 3000000000 is reported as out
    // of range instead of being cut down to an int.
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

// Goes through the Vector3 overload, so an array of four quaternion components is refused with
// "expected an array of 3 numbers".
void ReadJsonValue(const nlohmann::json& j, Quaternion& out) {
    Vector3 euler;
    ReadJsonValue(j, euler);
    out = Quaternion::Euler(euler);
}

void ReadJsonValue(const nlohmann::json& j, Color& out) {
    // Alpha starts at 1 and stays so when only three numbers are given: [1, 0, 0] becomes (1, 0,
    // 0, 1). Values are not clamped.
    float v[4]{0, 0, 0, 1};
    Numbers(j, v, 3, 4);
    out = {v[0], v[1], v[2], v[3]};
}

// Register assigns by name, so a name registered twice keeps the later entry; the order of these
// calls matters if two of them ever share one.
ComponentTypes::ComponentTypes() {
    RegisterRenderTypes(*this);
    // For an inherited member, &BoxCollider::isTrigger has the base class's pointer type. Naming
    // the class makes the binding one for BoxCollider; otherwise it would be for the base and not
    // fit this list.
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
    Register<SphereCollider>(
        "SphereCollider", {Field("center", &SphereCollider::center), Field("radius", &SphereCollider::radius),
                           Field<SphereCollider>("isTrigger", &SphereCollider::isTrigger)});
    Register<Rigidbody>("Rigidbody", {Field("mass", &Rigidbody::mass), Field("drag", &Rigidbody::drag),
                                      Field("angularDrag", &Rigidbody::angularDrag),
                                      Field("useGravity", &Rigidbody::useGravity),
                                      Field("isKinematic", &Rigidbody::isKinematic)});
    // The quoted names are the keys used in the file and need not match the members: "controller"
    // sets controllerPath.
    Register<Animator>(
        "Animator",
        {Field("controller", &Animator::controllerPath), Field("speed", &Animator::speed),
         Field("cullingMode", &Animator::cullingMode), Field("logWarnings", &Animator::logWarnings)});
    Register<Animation>("Animation", {LegacyClips(), Field("clip", &Animation::clip),
                                      Field("playAutomatically", &Animation::playAutomatically),
                                      Field("unscaledTime", &Animation::unscaledTime),
                                      Field("wrapMode", &Animation::wrapMode)});
    Register<AudioSource>(
        "AudioSource",
        {AudioClipField(), Field("volume", &AudioSource::volume), Field("pitch", &AudioSource::pitch),
         Field("loop", &AudioSource::loop), Field("mute", &AudioSource::mute),
         Field("playOnAwake", &AudioSource::playOnAwake),
         Field("ignoreListenerPause", &AudioSource::ignoreListenerPause),
         Field("spatialBlend", &AudioSource::spatialBlend), Field("minDistance", &AudioSource::minDistance),
         Field("maxDistance", &AudioSource::maxDistance)});
    // Registered with an empty field table: the type can be added by name, but there is no field
    // to set.
    Register<AudioListener>("AudioListener");
    Register<SplineInterpolator>("SplineInterpolator");
    RegisterWidgetToolkitTypes(*this);
}

// Climbs to the topmost parent and joins the names on the way back. The root's own name comes
// first, unlike the paths in ObjectPathRef, where the root is the empty string.
std::string ObjectPath(const GameObject& object) {
    return object.parent() != nullptr ? ObjectPath(*object.parent()) + "/" + object.name() : object.name();
}

// Returns nullptr for an unknown name. The pointer stays valid as further types are registered,
// since map nodes don't move.
const ComponentTypes::Entry* ComponentTypes::Find(std::string_view name) const {
    auto it = types_.find(name);
    return it != types_.end() ? &it->second : nullptr;
}

}  // namespace Platform
