#pragma once
// The rendering components in the scene format (scene/component_types.h). A material is given
// inline where a renderer lists it:
//   {"name": "Steel", "shader": "Unit/Metal", "color": [r, g, b, a], "renderQueue": 2450,
//    "properties": ["_BaseColor"], "colors": {"_BaseColor": [r, g, b]}, "floats": {"Alpha": 1},
//    "vectors": {"_CubeMask": [x, y, z, w]}, "keywords": ["BASE_COLOR_MUL_ON"],
//    "mainTexture": {"name": "steel", "size": [w, h], "mipMapBias": 0, "scale": [x, y], "offset": [x, y]},
//    "textures": {"_Mask": {texture as above}}}
// Every key may be left out; null is an empty slot. Shapes and clear flags are given by name.

#include <memory>
#include <nlohmann/json_fwd.hpp>

#include "platform/render/material.h"
#include "platform/render/renderer.h"
#include "platform/scene/camera.h"

namespace Platform {

class ComponentTypes;

void RegisterRenderTypes(ComponentTypes& types);

void ReadJsonValue(const nlohmann::json& j, std::shared_ptr<Material>& out);
void ReadJsonValue(const nlohmann::json& j, PrimitiveShape& out);
void ReadJsonValue(const nlohmann::json& j, CameraClearFlags& out);

}  // namespace Platform
