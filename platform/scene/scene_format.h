#pragma once
// Our scene format (JSON). A scene file is {"objects": [object...]}; a template file is one object.
// An object:
//   {"name": "Door", "tag": "Untagged", "layer": "Default" or 0, "active": true,
//    "transform": {"position": [x, y, z], "rotation": [pitch, yaw, roll], "scale": [x, y, z]},
//    "components": [{"type": "BoxCollider", "size": [1, 2, 1]}, ...],
//    "children": [object...]}
// Every key but "name" may be left out. Component types and their fields must be registered
// (component_types.h); an unknown type, field or layer, or a value of the wrong kind, fails with
// std::invalid_argument naming the file and the object. A field naming another object of the file
// is {"ref": "path/from/root"}. Components wake only after the whole file is built, so every field
// is set before Awake.

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace Platform {

class Engine;
class GameObject;
class Scene;

namespace SceneFormat {

// Deeper nesting of objects and arrays is refused: the builder walks the object tree by recursion.
inline constexpr int MAX_NESTING = 100;

// The document of a scene or template file. Text that is no JSON, a number beyond the double
// range or nesting deeper than MAX_NESTING fails with std::invalid_argument naming `source`.
nlohmann::json Parse(const std::string& text, const std::string& source);

// Builds the scene file's objects as roots of scene.
void LoadScene(Engine& engine, Scene& scene, const std::string& packagedPath);
void BuildScene(Engine& engine, Scene& scene, const nlohmann::json& document, const std::string& source);
// A detached object tree made from one object description.
std::unique_ptr<GameObject> BuildObject(Engine& engine, const nlohmann::json& document,
                                        const std::string& source);

}  // namespace SceneFormat

}  // namespace Platform
