// The scene and template format: the text is parsed, then built as a scene file and as a template
// file. The engine knows its own component types and one with a field of every kind the format
// reads, references to other objects of the file included.

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzz/fuzz_environment.h"
#include "fuzz/fuzz_target.h"
#include "platform/core/engine.h"
#include "platform/scene/component_types.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_format.h"

namespace BrasskeepFuzz {

namespace {

using namespace Platform;

class Probe : public Component {
  public:
    bool flag = false;
    int count = 0;
    float speed = 0;
    double weight = 0;
    std::string label;
    Vector2 size;
    Vector3 axis;
    Quaternion turn;
    Color tint;
    std::vector<int> steps;
    std::vector<Vector3> points;
    ObjectRef<GameObject> target;
};

EngineConfig FuzzEngineConfig() {
    EngineConfig config;
    config.dataDir = ScratchDirectory() / "engine";
    return config;
}

Engine& FuzzEngine() {
    static Engine engine(FuzzEngineConfig());
    static const bool registered = [] {
        engine.layers().Define(9, "Units");
        engine.componentTypes().Register<Probe>(
            "Probe", {Field("flag", &Probe::flag), Field("count", &Probe::count),
                      Field("speed", &Probe::speed), Field("weight", &Probe::weight),
                      Field("label", &Probe::label), Field("size", &Probe::size), Field("axis", &Probe::axis),
                      Field("turn", &Probe::turn), Field("tint", &Probe::tint), Field("steps", &Probe::steps),
                      Field("points", &Probe::points), Field("target", &Probe::target)});
        return true;
    }();
    (void)registered;
    return engine;
}

}  // namespace

void FuzzSceneFormat(Input input) {
    Engine& engine = FuzzEngine();
    const std::string source = "Fuzz/Input.json";
    AcceptOnly<std::invalid_argument>([&] {
        const nlohmann::json document = SceneFormat::Parse(
            std::string(reinterpret_cast<const char*>(input.data()), input.size()), source);
        AcceptOnly<std::invalid_argument>([&] {
            Scene scene(engine, "Fuzz", -1);
            SceneFormat::BuildScene(engine, scene, document, source);
        });
        SceneFormat::BuildObject(engine, document, source);
    });
}

}  // namespace BrasskeepFuzz
