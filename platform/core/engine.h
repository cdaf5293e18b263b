#pragma once
// The engine stand-in: a headless, deterministic host for scenes, objects and components.
//
// Design note.
// - State: the Engine owns the scenes (SceneManager), the template store, the clock, input, screen,
//   quality settings, its own random source, the routine runner, the pending invokes and destroys,
//   the component type registry and the settings store. One Engine is current at a time
//   (Engine::Current()), so engine-wide helpers can be reached without a handle.
// - Ownership: a Scene owns its root GameObjects (unique_ptr); a GameObject owns its children and
//   its components. Everything handed out is a raw pointer or reference that only looks; whoever
//   keeps one across frames keeps an ObjectRef<T>, which reads as nullptr once the thing is gone.
// - Time moves only in Step(dt). One frame runs: clock and input; Start of every component not yet
//   started; the fixed steps due (FixedUpdate, then the physics step); Update for all; due invokes
//   and routines; the animators (and the animation events they send, platform/animation/animator.h);
//   LateUpdate for all; routines waiting for the end of the frame; pending destroys; pending scene
//   loads. Within each pass components are called in creation order, so runs are repeatable.
// - Destroy() takes effect at the end of the frame (or after a delay of scaled time);
//   DestroyImmediate() at once. Destroying calls OnDisable and OnDestroy, stops the owner's routines
//   and invokes, and frees the subtree.
// - Nothing is saved by the engine except the settings store; scenes and templates are rebuilt from
//   the scene format (scene_format.h) or from code.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/audio/audio_listener_state.h"
#include "platform/core/display_settings.h"
#include "platform/core/random.h"
#include "platform/device/device_state.h"
#include "platform/input/input.h"
#include "platform/scene/game_object.h"
#include "platform/scene/layers.h"
#include "platform/scene/routine.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_manager.h"
#include "platform/time/clock.h"

namespace Platform {

class AnimatorControllerStore;
class ComponentTypes;
class PhysicsWorld;
class SettingsStore;
class TemplateStore;

struct EngineConfig {
    // Where packaged resources (templates, scene files) are read; empty: env BRASSKEEP_PACKAGED_DIR.
    std::filesystem::path packagedDir;
    // The persistent data directory of the settings store; empty: DefaultDataDirectory().
    std::filesystem::path dataDir;
    // A settings store kept open across engines by the caller, who keeps it alive longer than the
    // engine; none: the engine opens its own in dataDir on first use.
    SettingsStore* settings = nullptr;
    ScreenState screen;
    float fixedDeltaTime = 0.02f;
    std::uint32_t randomSeed = 0x5eed1234u;
};

class Engine {
  public:
    explicit Engine(EngineConfig config = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The live engine; throws std::logic_error when there is none.
    static Engine& Current();
    static bool HasCurrent();

    // A frame's Start pass runs again for components started (or created) by a Start, and its destroy
    // pass again for objects destroyed by an OnDestroy, up to these many rounds each; what is left
    // then waits for the next frame, with a warning in the log.
    static constexpr int kMaxStartRounds = 64;
    static constexpr int kMaxDestroyRounds = 64;

    // Runs one frame of dt seconds of unscaled time.
    void Step(float dt);
    void StepFrames(int frames, float dt);
    bool inFrame() const { return inFrame_; }

    // A new root object of the active scene.
    GameObject& CreateObject(std::string name);
    // A deep copy (children and components) named "<name>(Clone)", under parent when given, keeping
    // the original's local pose. Component fields are copied as they are, so a reference to an
    // object inside the copied subtree still names the original's object.
    GameObject& Instantiate(const GameObject& original, Transform* parent = nullptr);
    GameObject& Instantiate(const GameObject& original, Vector3 position, Quaternion rotation,
                            Transform* parent = nullptr);
    template <class T>
    T& Instantiate(const T& original, Transform* parent = nullptr) {
        return CloneComponentOf(original, Instantiate(original.gameObject(), parent));
    }
    // An object or a component; at the end of the frame, or once delay seconds of scaled time passed.
    void Destroy(Object& object, float delay = 0.0f);
    void Destroy(Object* object, float delay = 0.0f) {
        if (object != nullptr) {
            Destroy(*object, delay);
        }
    }
    void DestroyImmediate(Object& object);
    // Moves a root object (or the root of the given one) to the scene kept across loads.
    void DontDestroyOnLoad(GameObject& object);

    // Active objects of the loaded scenes in listing order: scenes in load order (then the kept
    // objects), roots in order, each depth first.
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const {
        T* found = nullptr;
        VisitObjects(includeInactive, [&](const GameObject& o) {
            found = o.GetComponent<T>();
            return found == nullptr;
        });
        return found;
    }
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> found;
        VisitObjects(includeInactive, [&](const GameObject& o) {
            for (T* t : o.GetComponents<T>()) {
                found.push_back(t);
            }
            return true;
        });
        return found;
    }
    GameObject* FindWithTag(std::string_view tag) const;
    std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;
    // An active object by name, or by a path "root/child/..." from a root.
    GameObject* Find(std::string_view nameOrPath) const;
    // Counts the components that became active in a loaded scene: while it stays the same, a
    // search that found nothing would find nothing again.
    std::uint64_t activations() const { return activations_; }
    // Visits objects in listing order while visit returns true. In line: the searches above ask it
    // of every object of a scene many times a battle.
    template <class F>
    void VisitObjects(bool includeInactive, F&& visit) const {
        for (Scene* s : scenes_->AllScenes()) {
            for (const auto& r : s->roots_) {
                if (!r->VisitDepthFirst(includeInactive, visit)) {
                    return;
                }
            }
        }
    }

    // Application notifications, delivered to every live component in creation order.
    void Quit();
    bool isQuitting() const { return quitting_; }
    void NotifyPause(bool paused);
    void NotifyFocus(bool focused);

    Clock& time() { return clock_; }
    const Clock& time() const { return clock_; }
    Input& input() { return input_; }
    const Input& input() const { return input_; }
    ScreenState& screen() { return screen_; }
    const ScreenState& screen() const { return screen_; }
    DeviceState& device() { return device_; }
    const DeviceState& device() const { return device_; }
    QualitySettings& quality() { return quality_; }
    EngineRandom& random() { return random_; }
    LayerTable& layers() { return layers_; }
    const LayerTable& layers() const { return layers_; }
    SceneManager& scenes() { return *scenes_; }
    const SceneManager& scenes() const { return *scenes_; }
    ComponentTypes& componentTypes() { return *componentTypes_; }
    TemplateStore& templates() { return *templates_; }
    AnimatorControllerStore& animatorControllers() { return *animatorControllers_; }
    // The colliders and bodies, stepped after each FixedUpdate pass (physics_world.h).
    PhysicsWorld& physics() { return *physics_; }
    AudioListenerState& audio() { return audio_; }
    // Opened on first use in the data directory.
    SettingsStore& settings();
    const std::filesystem::path& packagedDir() const { return packagedDir_; }
    const std::filesystem::path& dataDir() const { return dataDir_; }

  private:
    friend class Component;
    friend class GameObject;
    friend class SceneManager;

    struct RoutineEntry {
        std::uint64_t ownerId;
        Component* owner;
        std::coroutine_handle<Routine::promise_type> handle;
        bool running = false;
        bool killed = false;
    };
    struct InvokeEntry {
        ObjectRef<Component> target;
        std::string method;
        double due;
        std::uint64_t order;
    };
    struct DestroyEntry {
        ObjectRef<Object> target;
        double due;
    };

    template <class T>
    static T& CloneComponentOf(const T& original, GameObject& clone) {
        const auto& from = original.gameObject().components();
        for (std::size_t i = 0; i < from.size(); ++i) {
            if (from[i].get() == &original) {
                return static_cast<T&>(*clone.components()[i]);
            }
        }
        throw std::logic_error("Component not found on its own object");
    }

    // Live components by instance id (creation order), kept sorted; a frame phase walks only the
    // components that can do work in it, so a big scene of quiet components costs little per frame.
    using LiveList = std::vector<std::pair<std::uint64_t, Component*>>;
    static void AddTo(LiveList& list, Component& c);
    static void RemoveFrom(LiveList& list, std::uint64_t id);
    static bool Holds(const LiveList& list, std::uint64_t id);

    // Called by GameObject as components wake and die.
    void RegisterLive(Component& c);
    void UnregisterLive(Component& c);
    // Takes components out: OnDisable, OnDestroy and the engine's books, each pass over them all.
    void TearDown(const std::vector<ObjectRef<Component>>& components);
    std::vector<Component*> LiveSnapshot() const;
    bool AwaitsStart(const Component& c) const;
    void RunStarts();
    // Calls call for each started, active and enabled component of list, in creation order; those
    // that leave the list during the pass are skipped.
    template <class Call>
    void ForEachLive(const LiveList& list, Call call);

    RoutineHandle StartRoutine(Component& owner, Routine routine);
    void StopRoutine(std::uint64_t ownerId, RoutineHandle handle);
    void StopRoutines(std::uint64_t ownerId);
    // Resumes one routine; false when it has finished (and was removed).
    void Resume(std::uint64_t id);
    void ArmWait(Routine::promise_type& promise);
    bool WaitOver(const RoutineWait& wait) const;
    void RunRoutines(bool endOfFrame);
    void RunInvokes();
    void Invoke(Component& target, const std::string& method, float delay);
    void CancelInvokes(std::uint64_t targetId, const std::string* method);
    bool IsInvoking(std::uint64_t targetId, const std::string& method) const;
    void RunDestroys();
    struct Pose {
        Vector3 position;
        Quaternion rotation;
    };
    // The clone for Instantiate: named, placed under parent (else a root of the active scene), posed
    // when a pose is given, then woken.
    GameObject& Place(const GameObject& original, Transform* parent, const Pose* pose);

    EngineConfig config_;
    std::filesystem::path packagedDir_;
    std::filesystem::path dataDir_;
    Clock clock_;
    Input input_;
    ScreenState screen_;
    DeviceState device_;
    QualitySettings quality_;
    EngineRandom random_;
    LayerTable layers_;
    std::unique_ptr<ComponentTypes> componentTypes_;
    std::unique_ptr<TemplateStore> templates_;
    std::unique_ptr<AnimatorControllerStore> animatorControllers_;
    std::unique_ptr<PhysicsWorld> physics_;
    AudioListenerState audio_;
    std::unique_ptr<SettingsStore> settings_;
    std::unique_ptr<SceneManager> scenes_;
    std::map<std::uint64_t, Component*> live_;
    LiveList awaitingStart_;
    LiveList fixedUpdates_;
    LiveList updates_;
    LiveList lateUpdates_;
    LiveList animators_;
    std::uint64_t liveChanges_ = 0;  // moves whenever a component joins or leaves the lists above
    LiveList livePass_;              // ForEachLive's copy
    std::map<std::uint64_t, RoutineEntry> routines_;
    std::uint64_t nextRoutineId_ = 1;
    std::vector<InvokeEntry> invokes_;
    std::uint64_t nextInvokeOrder_ = 0;
    std::vector<DestroyEntry> destroys_;
    std::uint64_t activations_ = 0;
    bool inFrame_ = false;
    bool quitting_ = false;
};

}  // namespace Platform
