/*
 * Resolves material properties by name. Colour and texture calls route "_Color" and "_MainTex" to
 * dedicated fields; other names go to one map per value type, so one name can hold a float and a
 * vector independently. Reads fall back to a default and add no entry, while writes create the
 * entry, which also makes HasProperty true for that name.
 */
#include "platform/render/material.h"

#include <algorithm>
#include <utility>

namespace Platform {

namespace {

// Returns a pointer into the map, or null for an absent key, so callers can tell a stored zero
// from a missing value without inserting one. The maps' std::less<> lets find compare against the
// string_view without building a std::string.
template <class Map>
auto* Lookup(Map& map, std::string_view key) {
    auto it = map.find(key);
    return it != map.end() ? &it->second : nullptr;
}

}  // namespace

bool Material::HasProperty(std::string_view property) const {
    // Both main names are backed by fields, so they exist even when the shader declares nothing.
    if (property == kMainColor || property == kMainTexture) {
        return true;
    }
    return std::find(properties.begin(), properties.end(), property) != properties.end() ||
           colors.contains(property) || floats.contains(property) || vectors.contains(property) ||
           textures.contains(property);
}

Color Material::GetColor(std::string_view property) const {
    if (property == kMainColor) {
        return color;
    }
    const Color* c = Lookup(colors, property);
    return c != nullptr ? *c : Color::clear();
}

void Material::SetColor(std::string_view property, Color value) {
    if (property == kMainColor) {
        color = value;
    } else {
        colors.insert_or_assign(std::string(property), value);
    }
}

float Material::GetFloat(std::string_view property) const {
    const float* f = Lookup(floats, property);
    return f != nullptr ? *f : 0.0f;
}

void Material::SetFloat(std::string_view property, float value) {
    floats.insert_or_assign(std::string(property), value);
}

Vector4 Material::GetVector(std::string_view property) const {
    const Vector4* v = Lookup(vectors, property);
    return v != nullptr ? *v : Vector4{};
}

void Material::SetVector(std::string_view property, Vector4 value) {
    vectors.insert_or_assign(std::string(property), value);
}

std::shared_ptr<Texture> Material::GetTexture(std::string_view property) const {
    if (property == kMainTexture) {
        return mainTexture;
    }
    const TextureSlot* slot = Lookup(textures, property);
    // Null also comes back for a slot that was created by setting only its scale or offset.
    return slot != nullptr ? slot->texture : nullptr;
}

void Material::SetTexture(std::string_view property, std::shared_ptr<Texture> texture) {
    if (property == kMainTexture) {
        mainTexture = std::move(texture);
    } else {
        // operator[] creates a missing slot with its default scale and offset and leaves those of
        // an existing slot alone, so texture, scale and offset can be set in any order.
        textures[std::string(property)].texture = std::move(texture);
    }
}

Vector2 Material::GetTextureScale(std::string_view property) const {
    if (property == kMainTexture) {
        return mainTextureScale;
    }
    const TextureSlot* slot = Lookup(textures, property);
    // The same scale a new slot starts with, so an absent slot and a fresh one read alike.
    return slot != nullptr ? slot->scale : Vector2{1.0f, 1.0f};
}

void Material::SetTextureScale(std::string_view property, Vector2 scale) {
    if (property == kMainTexture) {
        mainTextureScale = scale;
    } else {
        textures[std::string(property)].scale = scale;
    }
}

Vector2 Material::GetTextureOffset(std::string_view property) const {
    if (property == kMainTexture) {
        return mainTextureOffset;
    }
    const TextureSlot* slot = Lookup(textures, property);
    return slot != nullptr ? slot->offset : Vector2{};
}

void Material::SetTextureOffset(std::string_view property, Vector2 offset) {
    if (property == kMainTexture) {
        mainTextureOffset = offset;
    } else {
        textures[std::string(property)].offset = offset;
    }
}

void Material::EnableKeyword(std::string_view keyword) {
    // Checking first keeps each keyword in the list once, at the place where it was first enabled.
    if (!IsKeywordEnabled(keyword)) {
        shaderKeywords.emplace_back(keyword);
    }
}

void Material::DisableKeyword(std::string_view keyword) {
    std::erase(shaderKeywords, keyword);
}

bool Material::IsKeywordEnabled(std::string_view keyword) const {
    return std::find(shaderKeywords.begin(), shaderKeywords.end(), keyword) != shaderKeywords.end();
}

}  // namespace Platform
