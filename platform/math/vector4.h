#pragma once
// Four floats, as shaders take them (a texture's scale and offset, a per-channel mask).

namespace Platform {

struct Vector4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
    friend constexpr bool operator==(Vector4, Vector4) = default;
};

}  // namespace Platform
