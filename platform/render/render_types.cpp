/*
 * Turns scene JSON into rendering components: RegisterRenderTypes gives the ComponentTypes table a
 * name and a list of field bindings per component, and the readers here fill the materials, shapes
 * and clear flags those fields hold. Objects are walked key by key through ForEachKey, and keys
 * without a branch are refused rather than skipped. Bad input is reported as
 * std::invalid_argument, whose text gains the key of each enclosing object on its way out, so the
 * final message reads as a path to the faulty value.
 */
#include "platform/render/render_types.h"

#include <array>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/render/light_probes.h"
#include "platform/render/particle_system.h"
#include "platform/render/post_process_layer.h"
#include "platform/render/text_mesh.h"
#include "platform/scene/component_types.h"

namespace Platform {

namespace {

// Matches the string exactly, case included, against a table of names. `out` is written only on a
// match, so a failed read leaves the old value in place.
template <class E, std::size_t N>
void ReadName(const nlohmann::json& j, E& out, const std::array<std::pair<const char*, E>, N>& names) {
    if (j.is_string()) {
        for (const auto& [name, value] : names) {
            if (j.get_ref<const std::string&>() == name) {
                out = value;
                return;
            }
        }
    }
    // Reached both for a value that is not a string and for an unknown name. The message lists the
    // table in its own order, as in "expected one of None, Box, Sphere, Capsule, Quad".
    std::string expected;
    for (const auto& [name, value] : names) {
        expected += (expected.empty() ? "" : ", ") + std::string(name);
    }
    throw std::invalid_argument("expected one of " + expected);
}

// Runs `read` for each key of an object, naming the key in a failure.
template <class F>
void ForEachKey(const nlohmann::json& j, const char* what, F&& read) {
    if (!j.is_object()) {
        throw std::invalid_argument(std::string("expected ") + what + " object");
    }
    // Keys handled before a failing one have already been passed to `read`, so a caller that must
    // not be left half filled has to collect into a temporary.
    for (const auto& [key, value] : j.items()) {
        try {
            read(key, value);
        } catch (const std::invalid_argument& e) {
            // Nested objects stack their prefixes: a bad size inside a material's texture arrives
            // as "mainTexture: size: expected [width, height] of at least 1". Exceptions of other
            // types pass through without a key.
            throw std::invalid_argument(key + ": " + e.what());
        }
    }
}

// Size, name and bias wait in locals because the texture is built with its size in one step, after
// the keys have been read in whatever order they come. Scale and offset belong to the slot, not
// the texture, so they go there directly. Without a "size" key the texture is 1 by 1.
void ReadTexture(const nlohmann::json& j, TextureSlot& slot) {
    int size[2] = {1, 1};
    std::string name;
    float bias = 0.0f;
    ForEachKey(j, "a texture", [&](const std::string& key, const nlohmann::json& value) {
        if (key == "size") {
            std::vector<int> s;
            ReadJsonValue(value, s);
            // The count is tested first, so the two elements are read only when they exist. [1, 1]
            // is the smallest size accepted; [0, 4] and [4] are refused.
            if (s.size() != 2 || s[0] < 1 || s[1] < 1) {
                throw std::invalid_argument("expected [width, height] of at least 1");
            }
            size[0] = s[0];
            size[1] = s[1];
        } else if (key == "name") {
            ReadJsonValue(value, name);
        } else if (key == "mipMapBias") {
            ReadJsonValue(value, bias);
        } else if (key == "scale") {
            ReadJsonValue(value, slot.scale);
        } else if (key == "offset") {
            ReadJsonValue(value, slot.offset);
        } else {
            throw std::invalid_argument("unknown texture key");
        }
    });
    slot.texture = std::make_shared<Texture>(size[0], size[1]);
    slot.texture->name = std::move(name);
    slot.texture->mipMapBias = bias;
}

// Reads into a vector first so that the length can be checked: three or five numbers throw, and
// `out` keeps its old value.
void ReadVector4(const nlohmann::json& j, Vector4& out) {
    std::vector<float> v;
    ReadJsonValue(j, v);
    if (v.size() != 4) {
        throw std::invalid_argument("expected an array of 4 numbers");
    }
    out = {v[0], v[1], v[2], v[3]};
}

// Fills a map from an object whose keys are free property names, leaving the form of each value to
// `read`. A value is stored only after it has been read whole, so a failing entry never reaches
// the map, though entries before it stay.
template <class V, class Read>
void ReadMap(const nlohmann::json& j, std::map<std::string, V, std::less<>>& out, Read&& read) {
    ForEachKey(j, "a property", [&](const std::string& key, const nlohmann::json& value) {
        V v{};
        read(value, v);
        out.insert_or_assign(key, v);
    });
}

// A renderer's fields, for each renderer type.
template <class R>
std::vector<FieldBinding<R>> RendererFields() {
    // R is spelled out because &Renderer::shape is a pointer to a member of the base class; left
    // to deduction, the binding would be for Renderer instead of the concrete type being
    // registered.
    return {Field<R>("materials", &Renderer::sharedMaterials), Field<R>("shape", &Renderer::shape),
            Field<R>("sortingLayerID", &Renderer::sortingLayerID),
            Field<R>("sortingOrder", &Renderer::sortingOrder)};
}

}  // namespace

// Builds the material aside and hands it over only at the end, so a failure anywhere leaves `out`
// as it was. Each call makes a new instance: two renderers listing the same text get separate
// materials.
void ReadJsonValue(const nlohmann::json& j, std::shared_ptr<Material>& out) {
    if (j.is_null()) {
        out = nullptr;
        return;
    }
    auto m = std::make_shared<Material>();
    ForEachKey(j, "a material", [&](const std::string& key, const nlohmann::json& value) {
        if (key == "name") {
            ReadJsonValue(value, m->name);
        } else if (key == "shader") {
            ReadJsonValue(value, m->shader);
        } else if (key == "color") {
            ReadJsonValue(value, m->color);
        } else if (key == "renderQueue") {
            ReadJsonValue(value, m->renderQueue);
            // Both ends of the range are allowed: 0 and 5000 pass, 5001 throws. The shader's own
            // value lies outside the range and is tested for separately.
            if (m->renderQueue != Material::kShaderQueue && (m->renderQueue < 0 || m->renderQueue > 5000)) {
                throw std::invalid_argument("expected -1 (the shader's) or 0..5000");
            }
        } else if (key == "properties") {
            ReadJsonValue(value, m->properties);
        } else if (key == "colors") {
            ReadMap(value, m->colors, [](const nlohmann::json& v, Color& c) { ReadJsonValue(v, c); });
        } else if (key == "floats") {
            ReadMap(value, m->floats, [](const nlohmann::json& v, float& f) { ReadJsonValue(v, f); });
        } else if (key == "vectors") {
            ReadMap(value, m->vectors, ReadVector4);
        } else if (key == "keywords") {
            // The whole list is read before the first keyword is enabled, so a malformed list
            // enables none.
            std::vector<std::string> keywords;
            ReadJsonValue(value, keywords);
            for (const std::string& k : keywords) {
                m->EnableKeyword(k);
            }
        } else if (key == "mainTexture") {
            // The main texture has the same JSON form as an entry of "textures", so it goes
            // through the same reader; the slot is then split over the material's three separate
            // fields.
            TextureSlot slot;
            ReadTexture(value, slot);
            m->mainTexture = slot.texture;
            m->mainTextureScale = slot.scale;
            m->mainTextureOffset = slot.offset;
        } else if (key == "textures") {
            ReadMap(value, m->textures, ReadTexture);
        } else {
            throw std::invalid_argument("unknown material key");
        }
    });
    out = std::move(m);
}

// The names accepted are the enumerator names; numbers are refused, since ReadName takes only
// strings.
void ReadJsonValue(const nlohmann::json& j, PrimitiveShape& out) {
    static constexpr std::array<std::pair<const char*, PrimitiveShape>, 5> kNames{
        {{"None", PrimitiveShape::None},
         {"Box", PrimitiveShape::Box},
         {"Sphere", PrimitiveShape::Sphere},
         {"Capsule", PrimitiveShape::Capsule},
         {"Quad", PrimitiveShape::Quad}}};
    ReadName(j, out, kNames);
}

void ReadJsonValue(const nlohmann::json& j, CameraClearFlags& out) {
    static constexpr std::array<std::pair<const char*, CameraClearFlags>, 4> kNames{
        {{"Skybox", CameraClearFlags::Skybox},
         {"SolidColor", CameraClearFlags::SolidColor},
         {"Depth", CameraClearFlags::Depth},
         {"Nothing", CameraClearFlags::Nothing}}};
    ReadName(j, out, kNames);
}

// The strings are the names scene data uses, so changing one stops existing scenes from matching
// it. A new field needs a binding here, and a ReadJsonValue overload if its type has none.
void RegisterRenderTypes(ComponentTypes& types) {
    types.Register<Camera>(
        "Camera",
        {Field("fieldOfView", &Camera::fieldOfView), Field("nearClipPlane", &Camera::nearClipPlane),
         Field("farClipPlane", &Camera::farClipPlane), Field("orthographic", &Camera::orthographic),
         Field("orthographicSize", &Camera::orthographicSize), Field("depth", &Camera::depth),
         Field("cullingMask", &Camera::cullingMask), Field("backgroundColor", &Camera::backgroundColor),
         Field("clearFlags", &Camera::clearFlags)});
    types.Register<PostProcessLayer>("PostProcessLayer");
    types.Register<MeshRenderer>("MeshRenderer", RendererFields<MeshRenderer>());
    types.Register<SkinnedMeshRenderer>("SkinnedMeshRenderer", RendererFields<SkinnedMeshRenderer>());
    // Starts from the shared renderer fields and adds the sprite's two. "shape" stays among them,
    // so a scene can replace the quad the constructor sets.
    std::vector<FieldBinding<SpriteRenderer>> sprite = RendererFields<SpriteRenderer>();
    sprite.push_back(Field("color", &SpriteRenderer::color));
    sprite.push_back(Field("size", &SpriteRenderer::size));
    types.Register<SpriteRenderer>("SpriteRenderer", std::move(sprite));
    // Emission settings sit in a nested struct, which a pointer to a ParticleSystem member cannot
    // reach, so those two bindings are lambdas that read into it.
    types.Register<ParticleSystem>(
        "ParticleSystem", {Field("duration", &ParticleSystem::duration),
                           Field("loop", &ParticleSystem::loop),
                           Field("playOnAwake", &ParticleSystem::playOnAwake),
                           Field("startLifetime", &ParticleSystem::startLifetime),
                           Field("maxParticles", &ParticleSystem::maxParticles),
                           {"emissionEnabled", [](ParticleSystem& p, const nlohmann::json& j,
                                                  FieldContext&) { ReadJsonValue(j, p.emission.enabled); }},
                           {"rateOverTime", [](ParticleSystem& p, const nlohmann::json& j, FieldContext&) {
                                ReadJsonValue(j, p.emission.rateOverTime);
                            }}});
    types.Register<TextMesh>(
        "TextMesh", {Field("text", &TextMesh::text), Field("characterSize", &TextMesh::characterSize),
                     Field("color", &TextMesh::color)});
    // Both lists live behind the group's `probes` pointer, which must be set before either binding
    // runs.
    types.Register<LightProbeGroup>(
        "LightProbeGroup", {{"positions", [](LightProbeGroup& g, const nlohmann::json& j,
                                             FieldContext&) { ReadJsonValue(j, g.probes->positions); }},
                            {"probes", [](LightProbeGroup& g, const nlohmann::json& j, FieldContext&) {
                                 ReadJsonValue(j, g.probes->bakedProbes);
                                 // Compares with the positions held at this moment, so they have
                                 // to be read before the probes. With 4 positions, 3 probes throw.
                                 if (g.probes->bakedProbes.size() != g.probes->positions.size()) {
                                     throw std::invalid_argument("expected one probe per position");
                                 }
                             }}});
}

}  // namespace Platform
