#pragma once
// Textures and materials, as far as the game reads and sets them. A material is its shader's name,
// a render queue, and named properties: colours, floats, vectors and textures with a scale and an
// offset, plus the shader keywords switched on. "_Color" and "_MainTex" are the main colour and
// texture. A property exists when the material's shader declares it (`properties`) or once a value
// was set for it. Materials are values: copying one is making a new material from it; renderers
// share them through std::shared_ptr. Nothing is drawn but flat colours (render/rasterizer.h).

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/geometry.h"
#include "platform/math/vector.h"
#include "platform/math/vector4.h"

namespace Platform {

class Texture {
  public:
    Texture(int width, int height) : width_(width), height_(height) {}
    int width() const {
        loaded_ = true;
        return width_;
    }
    int height() const {
        loaded_ = true;
        return height_;
    }
    bool isLoaded() const { return loaded_; }

    std::string name{};
    // Shifts which mip level is sampled; negative sharpens. Belongs to the texture, so every
    // material that uses it sees the change.
    float mipMapBias = 0.0f;

  private:
    int width_;
    int height_;
    mutable bool loaded_ = false;
};

struct TextureSlot {
    std::shared_ptr<Texture> texture;  // shared by every material that uses it
    Vector2 scale{1.0f, 1.0f};
    Vector2 offset;
};

struct Material {
    // The render queue the shader gives when the material sets none.
    static constexpr int kShaderQueue = -1;
    static constexpr std::string_view kMainColor = "_Color";
    static constexpr std::string_view kMainTexture = "_MainTex";

    std::shared_ptr<Texture> mainTexture;  // the texture of "_MainTex"
    Color color = Color::white();          // the colour of "_Color"
    std::string name{};
    std::string shader{};
    int renderQueue = kShaderQueue;
    std::vector<std::string> properties{};  // declared by the shader
    std::map<std::string, Color, std::less<>> colors{};
    std::map<std::string, float, std::less<>> floats{};
    std::map<std::string, Vector4, std::less<>> vectors{};
    std::map<std::string, TextureSlot, std::less<>> textures{};  // all but the main texture
    Vector2 mainTextureScale{1.0f, 1.0f};
    Vector2 mainTextureOffset{};
    std::vector<std::string> shaderKeywords{};  // in the order they were switched on, no repeats

    bool HasProperty(std::string_view property) const;

    // Reading a property the material lacks gives the engine's zero value (white for the main colour).
    Color GetColor(std::string_view property) const;
    void SetColor(std::string_view property, Color value);
    float GetFloat(std::string_view property) const;
    void SetFloat(std::string_view property, float value);
    Vector4 GetVector(std::string_view property) const;
    void SetVector(std::string_view property, Vector4 value);
    std::shared_ptr<Texture> GetTexture(std::string_view property) const;
    void SetTexture(std::string_view property, std::shared_ptr<Texture> texture);
    Vector2 GetTextureScale(std::string_view property) const;
    void SetTextureScale(std::string_view property, Vector2 scale);
    Vector2 GetTextureOffset(std::string_view property) const;
    void SetTextureOffset(std::string_view property, Vector2 offset);

    void EnableKeyword(std::string_view keyword);
    void DisableKeyword(std::string_view keyword);
    bool IsKeywordEnabled(std::string_view keyword) const;

    // The queue drawn in: the material's own, else the shader's ("Geometry", 2000).
    int EffectiveRenderQueue() const { return renderQueue == kShaderQueue ? 2000 : renderQueue; }
};

}  // namespace Platform
