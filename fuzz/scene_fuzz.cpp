// The scene and template format: the text is parsed, then built as a scene file and as a template
// file. The engine knows its own component types and one with a field of every kind the format
// reads, references to other objects of the file included, the level scenes' types and the widgets'. The
// animator controller format shares the engine (one may run at a time): an accepted controller is played for
// a few frames with every parameter set and every state entered, and its playing states must keep finite
// times.

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzz/fuzz_environment.h"
#include "fuzz/fuzz_target.h"
#include "platform/animation/animator.h"
#include "platform/core/engine.h"
#include "platform/scene/component_types.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_format.h"
#include "presentation/level/level_scene_components.h"
#include "ui/widgets/widget_types.h"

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
        BrasskeepClient::RegisterLevelSceneTypes(engine);
        BrasskeepClient::RegisterWidgetTypes(engine.componentTypes());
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

namespace {

void CheckPlaying(const Animator& animator) {
    for (int l = 0; l < animator.layerCount(); ++l) {
        for (const AnimatorStateInfo& info :
             {animator.GetCurrentAnimatorStateInfo(l), animator.GetNextAnimatorStateInfo(l)}) {
            if (!std::isfinite(info.normalizedTime) || info.normalizedTime < 0.0f) {
                throw FuzzFinding("animator state time " + std::to_string(info.normalizedTime) +
                                  " on layer " + std::to_string(l));
            }
        }
    }
}

}  // namespace

void FuzzAnimatorController(Input input) {
    Engine& engine = FuzzEngine();
    std::shared_ptr<const AnimatorController> controller;
    AcceptOnly<std::invalid_argument>([&] {
        controller = std::make_shared<const AnimatorController>(AnimatorControllerFormat::Read(
            std::string(reinterpret_cast<const char*>(input.data()), input.size()), "Fuzz/Controller.json"));
    });
    if (controller == nullptr) {
        return;
    }
    GameObject& object = engine.CreateObject("Animated");
    Animator& animator = object.AddComponent<Animator>();
    animator.logWarnings = false;
    animator.SetController(controller);
    const float frames[] = {0.0f, 0.016f, 0.5f, 3.0f};
    for (const AnimatorParameter& p : controller->parameters) {
        animator.SetFloat(p.nameHash, 1.0f);
        animator.SetInteger(p.nameHash, 1);
        animator.SetBool(p.nameHash, true);
        animator.SetTrigger(p.nameHash);
        for (const float dt : frames) {
            animator.Evaluate(dt);
            CheckPlaying(animator);
        }
    }
    for (std::size_t l = 0; l < controller->layers.size(); ++l) {
        for (const AnimatorState& state : controller->layers[l].states) {
            animator.Play(state.fullPathHash, static_cast<int>(l), 0.5f);
            animator.Evaluate(0.1f);
            CheckPlaying(animator);
        }
    }
    engine.DestroyImmediate(object);
}

}  // namespace BrasskeepFuzz
