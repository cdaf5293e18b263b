#pragma once
// An animation state machine as authored: parameters, clips (length, looping, events at clip
// times) and layers of states joined by transitions. It is data, shared by every animator that
// plays it and never changed once read; the playing state lives in the Animator (animator.h).
//
// Our controller format (JSON), every key but the names optional:
//   {"parameters": [{"name": "Attack", "type": "bool", "default": false}, ...],   // float int bool trigger
//    "clips": [{"name": "Shoot", "length": 1.2, "loop": false,
//               "events": [{"time": 0.4, "function": "OnHit", "int": 1}]}],       // or "float", "string"
//    "layers": [{"name": "Base Layer", "weight": 1, "defaultState": "Idle",
//                "states": [{"name": "Idle", "tag": "Idle", "clip": "Idle", "speed": 1}],
//                "transitions": [{"from": "Idle", "to": "Shoot", "duration": 0.1, "offset": 0,
//                                 "exitTime": 0.9, "conditions": [{"parameter": "Attack", "mode": "if"}]}],
//                "anyStateTransitions": [{"to": "Death", "canTransitionToSelf": false, "conditions":
//                [...]}]}]}
// Condition modes: "if", "ifNot" (bools and triggers), "greater", "less" (numbers), "equals",
// "notEqual" (ints), each number mode with a "threshold". A transition without conditions needs an
// exit time. Anything else fails with std::invalid_argument naming the source and the entry.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/message.h"

namespace Platform {

// The stable 32-bit hash by which parameters, states and tags are also named.
int AnimatorStringToHash(std::string_view name);

enum class AnimatorParameterType { Float, Int, Bool, Trigger };

struct AnimatorParameter {
    std::string name;
    int nameHash = 0;
    AnimatorParameterType type = AnimatorParameterType::Float;
    float defaultValue = 0.0f;  // bools and triggers: 0 or 1
};

// A call by name to the animator object's components when a clip's time passes `time` seconds.
struct AnimationEvent {
    float time = 0.0f;
    std::string functionName;
    MessageArg argument;
};

struct AnimationClip {
    std::string name;
    float length = 1.0f;  // seconds, above 0
    bool loop = false;
    std::vector<AnimationEvent> events;  // by time
};

enum class AnimatorConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

struct AnimatorCondition {
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    int parameter = 0;  // index into the controller's parameters
    float threshold = 0.0f;
};

struct AnimatorTransition {
    int destination = 0;  // state index in the layer
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1.0f;             // normalized time of the source state
    float duration = 0.0f;             // seconds of the blend
    float offset = 0.0f;               // normalized time the destination starts at
    bool canTransitionToSelf = false;  // any-state transitions only
};

struct AnimatorState {
    std::string name;
    std::string tag;
    int nameHash = 0;
    int fullPathHash = 0;  // hash of "<layer name>.<state name>"
    int tagHash = 0;
    int clip = -1;  // index into the controller's clips; -1: an empty state of 1 s
    float speed = 1.0f;
    std::vector<AnimatorTransition> transitions;
};

struct AnimatorLayer {
    std::string name;
    float defaultWeight = 1.0f;
    int defaultState = 0;
    bool ikPass = false;  // the animator asks for IK goals after this layer (animator.h)
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> anyStateTransitions;  // tried before the current state's own
};

struct AnimatorController {
    std::string name;
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimationClip> clips;
    std::vector<AnimatorLayer> layers;

    // Index of the parameter with this name hash, or -1.
    int FindParameter(int nameHash) const;
    // Index of the state with this short name or full path hash in the layer, or -1.
    int FindState(int layer, int hash) const;
};

namespace AnimatorControllerFormat {

// Bounds what a file can make the reader build, and keep a state's normalized time a plain float
// however long it plays.
inline constexpr std::size_t MAX_ENTRIES = 4096;
inline constexpr double MIN_CLIP_LENGTH = 0.001;  // seconds
inline constexpr double MAX_SECONDS = 100000.0;   // clip lengths and blend durations
inline constexpr double MAX_SPEED = 1000.0;       // a state's speed
inline constexpr double MAX_PASSES = 1000.0;      // normalized exit times and offsets

AnimatorController Read(const std::string& text, const std::string& source);

}  // namespace AnimatorControllerFormat

// Controllers from the packaged folder by path ("Animators/Soldier" reads
// "<packaged>/Animators/Soldier.json"), read once and shared by every animator that plays them.
class AnimatorControllerStore {
  public:
    explicit AnimatorControllerStore(std::filesystem::path packagedDir);
    // Throws std::invalid_argument when the file is missing or bad.
    std::shared_ptr<const AnimatorController> Load(const std::string& path);
    // Adds a controller made in code under a path.
    void Add(const std::string& path, AnimatorController controller);

  private:
    std::filesystem::path packagedDir_;
    std::map<std::string, std::shared_ptr<const AnimatorController>, std::less<>> byPath_;
};

}  // namespace Platform
