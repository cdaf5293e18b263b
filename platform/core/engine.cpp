/*
 * Drives components through frames and creates, finds and destroys the objects that carry them. A
 * component enters by RegisterLive, which files it in live_ and in the sorted list of each phase
 * it takes part in; Step walks those lists in a fixed order until UnregisterLive takes it out.
 * Routines, invokes and destroys wait in their own containers, and each kind has its pass in Step.
 * Callbacks may add or remove entries in these containers at almost any point, so the passes work
 * from copies or from entries moved out, and look things up again by id or ObjectRef.
 */
#include "platform/core/engine.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "platform/animation/animator.h"
#include "platform/core/log_sink.h"
#include "platform/core/type_name.h"
#include "platform/physics/physics_world.h"
#include "platform/scene/component_types.h"
#include "platform/scene/template_store.h"
#include "platform/settings/settings_store.h"

namespace Platform {

namespace {

// Returns the pointer by reference, so the constructor and destructor can assign the one
// process-wide slot through it.
Engine*& CurrentSlot() {
    static Engine* current = nullptr;
    return current;
}

// Waits compare times with a little slack, so that frames adding up to a wait end it.
constexpr double kTimeSlack = 1e-6;

// Where id is or would go in a list sorted by instance id.
template <class List>
auto Seek(List& list, std::uint64_t id) {
    // Gives the first entry whose id is not below the wanted one, or end, so callers must still
    // compare ids: in a list with ids 3, 7 and 9, seeking 5 gives the entry of 7.
    return std::lower_bound(list.begin(), list.end(), id,
                            [](const auto& e, std::uint64_t v) { return e.first < v; });
}

void LogFailure(std::string_view where, const std::exception& e) {
    LogOutput::Write(LogLevel::Error, std::string(where) + ": " + TypeName(typeid(e)) + ": " + e.what());
}

}  // namespace

// The parameter has been moved from by the time the other members are set, so they read config_.
// That works because config_ is declared first in the class and is therefore initialised first.
Engine::Engine(EngineConfig config)
    : config_(std::move(config)), screen_(config_.screen), random_(config_.randomSeed) {
    if (CurrentSlot() != nullptr) {
        throw std::logic_error("An engine is already running");
    }
    packagedDir_ = config_.packagedDir.empty() ? DefaultPackagedDirectory() : config_.packagedDir;
    dataDir_ = config_.dataDir.empty() ? DefaultDataDirectory() : config_.dataDir;
    clock_.SetFixedDeltaTime(config_.fixedDeltaTime);
    componentTypes_ = std::make_unique<ComponentTypes>();
    scenes_ = std::make_unique<SceneManager>(*this);
    templates_ = std::make_unique<TemplateStore>(*this);
    animatorControllers_ = std::make_unique<AnimatorControllerStore>(packagedDir_);
    physics_ = std::make_unique<PhysicsWorld>();
    // Set last: if anything above throws, the destructor does not run, and the slot must still be
    // null for a later engine to be built.
    CurrentSlot() = this;
}

Engine::~Engine() {
    // Every object still alive gets its OnDisable and OnDestroy, as at application end.
    for (Scene* s : scenes_->AllScenes()) {
        // Destroying a root takes it out of roots_, and its callbacks may destroy other roots, so
        // the loop walks a copy of references. A root that went with an earlier one reads null and
        // is passed over.
        std::vector<ObjectRef<GameObject>> roots(s->roots_.begin(), s->roots_.end());
        for (const ObjectRef<GameObject>& r : roots) {
            if (r) {
                DestroyImmediate(*r);
            }
        }
    }
    // A coroutine handle does not own its frame, so clearing the map alone would leak the routines
    // that are left.
    for (auto& [id, entry] : routines_) {
        entry.handle.destroy();
    }
    routines_.clear();
    templates_.reset();
    scenes_.reset();
    // Cleared only after templates and scenes are gone, so code run while they are torn down can
    // still reach Engine::Current().
    CurrentSlot() = nullptr;
}

Engine& Engine::Current() {
    if (CurrentSlot() == nullptr) {
        throw std::logic_error("No engine is running");
    }
    return *CurrentSlot();
}

bool Engine::HasCurrent() {
    return CurrentSlot() != nullptr;
}

SettingsStore& Engine::settings() {
    if (config_.settings != nullptr) {
        return *config_.settings;
    }
    if (!settings_) {
        settings_ = std::make_unique<SettingsStore>(dataDir_);
    }
    return *settings_;
}

void Engine::StepFrames(int frames, float dt) {
    for (int i = 0; i < frames; ++i) {
        Step(dt);
    }
}

// Both checks come before the guard exists. A nested call therefore throws without clearing the
// outer frame's flag, and a rejected length leaves the clock untouched. Zero is an accepted
// length.
void Engine::Step(float dt) {
    if (inFrame_) {
        throw std::logic_error("Engine::Step called inside a frame");
    }
    if (!std::isfinite(dt) || dt < 0.0f) {
        throw std::invalid_argument("Frame length must be a finite number of seconds, not negative");
    }
    // Clears the flag on every way out, including an exception, so that a failed frame does not
    // block the next Step.
    struct FrameGuard {
        bool& flag;
        ~FrameGuard() { flag = false; }
    } guard{inFrame_};
    inFrame_ = true;

    const int fixedSteps = clock_.Advance(dt);
    input_.BeginFrame();

    RunStarts();
    for (int i = 0; i < fixedSteps; ++i) {
        clock_.inFixedStep_ = true;
        ForEachLive(fixedUpdates_, [](Component& c) { c.FixedUpdate(); });
        physics_->Step(clock_.fixedDeltaTime());
        clock_.inFixedStep_ = false;
    }
    ForEachLive(updates_, [](Component& c) { c.Update(); });
    RunInvokes();
    RunRoutines(false);
    const float animated = clock_.deltaTime();
    // Only animators are on this list, checked once as they woke.
    ForEachLive(animators_, [animated](Component& c) { static_cast<Animator&>(c).Evaluate(animated); });
    ForEachLive(lateUpdates_, [](Component& c) { c.LateUpdate(); });
    RunRoutines(true);
    RunDestroys();
    scenes_->ApplyPending(true);
}

// Copied out in id order, because the notifications sent from it can change live_ during the loop.
std::vector<Component*> Engine::LiveSnapshot() const {
    std::vector<Component*> all;
    all.reserve(live_.size());
    for (const auto& [id, c] : live_) {
        all.push_back(c);
    }
    return all;
}

// Inserts at the id's sorted place and not at the end, since an object created early may wake
// late: adding 5 to ids 3 and 9 gives 3, 5, 9. An id already present is left alone, so adding
// twice is harmless.
void Engine::AddTo(LiveList& list, Component& c) {
    const std::uint64_t id = c.GetInstanceID();
    auto it = Seek(list, id);
    if (it == list.end() || it->first != id) {
        list.insert(it, {id, &c});
    }
}

void Engine::RemoveFrom(LiveList& list, std::uint64_t id) {
    auto it = Seek(list, id);
    if (it != list.end() && it->first == id) {
        list.erase(it);
    }
}

// Compares ids only and never follows the stored pointer, so it can be asked about a component
// that has been freed.
bool Engine::Holds(const LiveList& list, std::uint64_t id) {
    auto it = Seek(list, id);
    return it != list.end() && it->first == id;
}

void Engine::RegisterLive(Component& c) {
    // Tells a ForEachLive pass in progress that its copy may be out of date, which switches on its
    // lookup for the remaining entries.
    ++liveChanges_;
    live_[c.GetInstanceID()] = &c;
    if (!c.started_) {
        AddTo(awaitingStart_, c);
    }
    if ((c.phases_ & Component::kFixedUpdate) != 0) {
        AddTo(fixedUpdates_, c);
    }
    if ((c.phases_ & Component::kUpdate) != 0) {
        AddTo(updates_, c);
    }
    if ((c.phases_ & Component::kLateUpdate) != 0) {
        AddTo(lateUpdates_, c);
    }
    if (ComponentAs<Animator>(c) != nullptr) {
        AddTo(animators_, c);
    }
    physics_->Add(c);
}

void Engine::UnregisterLive(Component& c) {
    ++liveChanges_;
    const std::uint64_t id = c.GetInstanceID();
    live_.erase(id);
    // Only the phase lists RegisterLive put it on: its phases and type do not change. Any started
    // component may still wait on the start list, which drops the started in one sweep.
    RemoveFrom(awaitingStart_, id);
    if ((c.phases_ & Component::kFixedUpdate) != 0) {
        RemoveFrom(fixedUpdates_, id);
    }
    if ((c.phases_ & Component::kUpdate) != 0) {
        RemoveFrom(updates_, id);
    }
    if ((c.phases_ & Component::kLateUpdate) != 0) {
        RemoveFrom(lateUpdates_, id);
    }
    if (ComponentAs<Animator>(c) != nullptr) {
        RemoveFrom(animators_, id);
    }
    physics_->Remove(c);
}

// Reads the component itself, so it must not have been freed. RunStarts makes sure of that by
// asking Holds first.
bool Engine::AwaitsStart(const Component& c) const {
    return live_.count(c.GetInstanceID()) != 0 && c.isActiveAndEnabled() && !c.started_;
}

// Start before the first Update, including components that others start in their Start.
void Engine::RunStarts() {
    // If A's Start creates B, round 0 starts A, round 1 starts B, and round 2 finds nothing to
    // start and returns. Components that are inactive or disabled stay on the list without keeping
    // the rounds going.
    for (int round = 0; round < kMaxStartRounds; ++round) {
        bool any = false;
        // The round's own list: a component woken by a Start waits for the next round.
        const LiveList waiting = awaitingStart_;
        for (const auto& [id, c] : waiting) {
            if (Holds(awaitingStart_, id) && AwaitsStart(*c)) {
                // Marked before the call, so a Start that throws is logged once and not tried
                // again, and the sweep below removes it like the others.
                c->started_ = true;
                any = true;
                try {
                    c->Start();
                } catch (const std::exception& e) {
                    LogFailure("Start", e);
                }
            }
        }
        // The started leave the list in one sweep: one at a time, a scene's first frame would cost
        // the square of its components. A component destroyed meanwhile has left it already.
        std::erase_if(awaitingStart_, [](const auto& e) { return e.second->started_; });
        if (!any) {
            return;
        }
    }
    if (std::any_of(awaitingStart_.begin(), awaitingStart_.end(),
                    [this](const auto& e) { return AwaitsStart(*e.second); })) {
        LogOutput::Write(LogLevel::Warning, "Start: components still waiting after " +
                                                std::to_string(kMaxStartRounds) +
                                                " rounds start in the next frame");
    }
}

template <class Call>
void Engine::ForEachLive(const LiveList& list, Call call) {
    // A copy: callbacks may wake, destroy or free components of the list. Until one does, each of
    // the copy's entries is still on the list. The copy's room is kept from frame to frame (a pass
    // never runs inside another: no frame does).
    LiveList& pass = livePass_;
    pass.assign(list.begin(), list.end());
    const std::uint64_t changes = liveChanges_;
    for (const auto& [id, c] : pass) {
        // The lookup must come first, because the tests after it read the component. It costs a
        // binary search, so it is skipped while nothing has joined or left. The started_ test
        // holds back newcomers: one created in a FixedUpdate is already on updates_ when the
        // Update pass begins, but gets no Update until the next frame's RunStarts has started it.
        if ((liveChanges_ != changes && !Holds(list, id)) || !c->isActiveAndEnabled() || !c->started_) {
            continue;
        }
        try {
            call(*c);
        } catch (const std::exception& e) {
            LogFailure("Frame callback", e);
        }
    }
}

GameObject& Engine::CreateObject(std::string name) {
    return scenes_->GetActiveScene().CreateObject(std::move(name));
}

GameObject& Engine::Instantiate(const GameObject& original, Transform* parent) {
    return Place(original, parent, nullptr);
}

GameObject& Engine::Instantiate(const GameObject& original, Vector3 position, Quaternion rotation,
                                Transform* parent) {
    const Pose pose{position, rotation};
    return Place(original, parent, &pose);
}

// The clone stays asleep and unowned until Adopt hands it to the parent's object or, without a
// parent, to the active scene. RefreshLifecycle must come last, since it wakes the clone. The
// suffix is added each time: a clone of "Orc(Clone)" is named "Orc(Clone)(Clone)".
GameObject& Engine::Place(const GameObject& original, Transform* parent, const Pose* pose) {
    std::unique_ptr<GameObject> clone = original.CloneDetached();
    clone->SetName(original.name() + "(Clone)");
    GameObject& ref = GameObject::Adopt(std::move(clone), parent != nullptr ? &parent->gameObject() : nullptr,
                                        &scenes_->GetActiveScene());
    // Posed before it wakes, so Awake and OnEnable see where it stands.
    if (pose != nullptr) {
        ref.transform().SetPosition(pose->position);
        ref.transform().SetRotation(pose->rotation);
    }
    ref.RefreshLifecycle();
    return ref;
}

void Engine::Destroy(Object& object, float delay) {
    if (auto* o = dynamic_cast<GameObject*>(&object)) {
        o->destroyPending_ = true;
    }
    // A negative delay counts as zero. At time 3.0 a delay of 2 gives 5.0, and RunDestroys acts at
    // the end of the first frame that reaches it. Destroying the same object twice queues two
    // entries, the second of which finds a null target.
    destroys_.push_back({ObjectRef<Object>(&object), clock_.time_ + std::max(0.0f, delay)});
}

void Engine::DestroyImmediate(Object& object) {
    if (auto* c = dynamic_cast<Component*>(&object)) {
        if (c->destroying_ || c->owner_ == nullptr) {
            return;
        }
        c->destroying_ = true;  // from here on it is not found, starts no routine and is not destroyed twice
        c->owner_->TouchComponents();
        const ObjectRef<Component> ref(c);
        TearDown({ref});
        // The component's own OnDisable or OnDestroy may have destroyed its whole object, and then
        // c must not be touched again.
        if (!ref) {
            return;
        }
        auto& list = c->owner_->components_;
        // Searched for only now, because the callbacks may have added or removed components and so
        // moved its place in the list.
        auto it = std::find_if(list.begin(), list.end(), [c](const auto& p) { return p.get() == c; });
        if (it != list.end()) {
            // Taken out of the list before it is freed, so the owner never holds an entry for a
            // component whose destructor is running.
            std::unique_ptr<Component> owned = std::move(*it);
            list.erase(it);
            c->owner_->TouchComponents();
            owned->MarkDestroyed();
        }
        return;
    }
    auto* o = dynamic_cast<GameObject*>(&object);
    if (o == nullptr) {
        return;
    }
    for (const GameObject* p = o; p != nullptr; p = p->parent_) {
        if (p->dying_) {
            return;  // already on its way out with a parent
        }
    }
    o->dying_ = true;
    o->destroyPending_ = true;
    const ObjectRef<GameObject> self(o);
    // Gathered over the whole subtree, inactive objects included, before any callback runs, as
    // callbacks may rearrange the tree while TearDown works through it.
    std::vector<ObjectRef<Component>> components;
    o->VisitDepthFirst(true, [&](const GameObject& g) {
        for (const auto& c : g.components_) {
            components.emplace_back(c);
        }
        return true;
    });
    TearDown(components);
    if (!self) {
        return;
    }
    // Detach passes ownership from the parent or scene to this local. The subtree is marked while
    // its memory is still there, and is freed as the function returns.
    std::unique_ptr<GameObject> owned = o->Detach();
    owned->VisitDepthFirst(true, [](GameObject& g) {
        g.MarkDestroyed();
        for (const auto& c : g.components_) {
            c->MarkDestroyed();
        }
        return true;
    });
}

// Each pass runs over all the components before the next: OnDisable (routines and invokes stopped
// first), OnDestroy, then they leave the engine's books, also dropping routines and invokes their
// callbacks started. A component freed by another's callback reads null and is skipped.
void Engine::TearDown(const std::vector<ObjectRef<Component>>& components) {
    for (const ObjectRef<Component>& c : components) {
        if (c) {
            StopRoutines(c->GetInstanceID());
            CancelInvokes(c->GetInstanceID(), nullptr);
            // OnDisable only answers an earlier enable, and the flag is cleared before the call.
            // If OnDisable destroys its own component, the nested TearDown then skips OnDisable,
            // runs OnDestroy and frees it, and the outer passes find a null reference.
            if (c->enabledCalled_) {
                c->enabledCalled_ = false;
                c->OnDisable();
            }
        }
    }
    for (const ObjectRef<Component>& c : components) {
        if (c) {
            c->destroying_ = true;
            if (c->owner_ != nullptr) {
                c->owner_->TouchComponents();
            }
            if (c->awoken_) {
                c->awoken_ = false;
                c->OnDestroy();
            }
        }
    }
    for (const ObjectRef<Component>& c : components) {
        if (c) {
            UnregisterLive(*c);
            StopRoutines(c->GetInstanceID());
            CancelInvokes(c->GetInstanceID(), nullptr);
        }
    }
}

void Engine::DontDestroyOnLoad(GameObject& object) {
    GameObject& root = object.transform().root().gameObject();
    Scene& persistent = scenes_->persistentScene();
    if (root.scene_ == &persistent || root.scene_ == nullptr || !root.scene_->loaded_) {
        return;
    }
    // Ownership of the whole tree moves from the old scene to the persistent one. The objects
    // themselves stay where they are in memory, so root remains valid for the call below.
    GameObject::Adopt(root.Detach(), nullptr, &persistent);
    root.RefreshLifecycle();
}

GameObject* Engine::FindWithTag(std::string_view tag) const {
    GameObject* found = nullptr;
    VisitObjects(false, [&](GameObject& o) {
        if (o.CompareTag(tag)) {
            found = &o;
        }
        return found == nullptr;
    });
    return found;
}

std::vector<GameObject*> Engine::FindGameObjectsWithTag(std::string_view tag) const {
    std::vector<GameObject*> found;
    VisitObjects(false, [&](GameObject& o) {
        if (o.CompareTag(tag)) {
            found.push_back(&o);
        }
        return true;
    });
    return found;
}

GameObject* Engine::Find(std::string_view nameOrPath) const {
    // "Hud/Bar/Fill" is split into the root name "Hud" and the rest, "Bar/Fill", which
    // Transform::Find resolves. Several roots may share a name, so a root without the path does
    // not end the search.
    const std::size_t slash = nameOrPath.find('/');
    if (slash != std::string_view::npos) {
        const std::string_view rootName = nameOrPath.substr(0, slash);
        for (Scene* s : scenes_->AllScenes()) {
            for (const auto& r : s->roots_) {
                if (r->name() == rootName && r->activeInHierarchy()) {
                    Transform* t = r->transform().Find(nameOrPath.substr(slash + 1));
                    if (t != nullptr && t->gameObject().activeInHierarchy()) {
                        return &t->gameObject();
                    }
                }
            }
        }
        return nullptr;
    }
    GameObject* found = nullptr;
    VisitObjects(false, [&](GameObject& o) {
        if (o.name() == nameOrPath) {
            found = &o;
        }
        return found == nullptr;
    });
    return found;
}

void Engine::Quit() {
    if (quitting_) {
        return;
    }
    // Inactive and disabled components are told as well, unlike in NotifyPause and NotifyFocus.
    for (Component* c : LiveSnapshot()) {
        if (live_.count(c->GetInstanceID()) != 0) {
            c->OnApplicationQuit();
        }
    }
    quitting_ = true;
}

void Engine::NotifyPause(bool paused) {
    for (Component* c : LiveSnapshot()) {
        if (live_.count(c->GetInstanceID()) != 0 && c->isActiveAndEnabled()) {
            c->OnApplicationPause(paused);
        }
    }
}

void Engine::NotifyFocus(bool focused) {
    for (Component* c : LiveSnapshot()) {
        if (live_.count(c->GetInstanceID()) != 0 && c->isActiveAndEnabled()) {
            c->OnApplicationFocus(focused);
        }
    }
}

// Routines.

RoutineHandle Engine::StartRoutine(Component& owner, Routine routine) {
    if (!routine) {
        return {};
    }
    // The owner's object must be live, but the owner's own enabled state is not tested, so a
    // disabled component can still start a routine.
    if (owner.owner_ == nullptr || !owner.owner_->live_ || owner.destroying_) {
        LogOutput::Write(LogLevel::Error,
                         "Routine couldn't be started because the object '" +
                             (owner.owner_ != nullptr ? owner.owner_->name() : owner.name()) +
                             "' is inactive!");
        return {};
    }
    const std::uint64_t id = nextRoutineId_++;
    // Release hands the coroutine frame to the entry, and from here the engine must destroy it.
    // Resume then runs the routine up to its first wait inside this call, so it may already be
    // over when the handle is returned; stopping such a handle does nothing.
    routines_.emplace(id, RoutineEntry{owner.GetInstanceID(), &owner, routine.Release()});
    Resume(id);
    return {id};
}

void Engine::Resume(std::uint64_t id) {
    auto it = routines_.find(id);
    if (it == routines_.end() || it->second.running) {
        return;
    }
    // The routine may start or stop others while it runs, which changes routines_. Map references
    // and iterators survive that, and the running flag keeps this entry from being erased or
    // resumed from within.
    RoutineEntry& entry = it->second;
    entry.running = true;
    entry.handle.resume();
    entry.running = false;
    Routine::promise_type& promise = entry.handle.promise();
    if (promise.error) {
        try {
            std::rethrow_exception(promise.error);
        } catch (const std::exception& e) {
            LogFailure("Routine", e);
        } catch (...) {
            LogOutput::Write(LogLevel::Error, "Routine: unknown failure");
        }
        entry.killed = true;
    }
    // A routine stopped during its own run was only marked as killed; now that it is suspended,
    // its frame can be destroyed. A finished one also still has its frame and needs the same.
    if (entry.killed || entry.handle.done()) {
        entry.handle.destroy();
        routines_.erase(it);
        return;
    }
    if (promise.waitPending) {
        ArmWait(promise);
    }
}

// Turns a relative wait into an absolute one: 0.5 seconds armed at time 2.0 becomes until 2.5. It
// must run once per wait, or the clock would be added again, and so it clears waitPending first.
void Engine::ArmWait(Routine::promise_type& promise) {
    promise.waitPending = false;
    RoutineWait& w = promise.wait;
    w.frameSet = clock_.frameCount();
    if (w.kind == RoutineWait::Kind::Seconds) {
        w.until += clock_.time_;
    } else if (w.kind == RoutineWait::Kind::Realtime) {
        w.until += clock_.unscaledTime_;
    }
}

bool Engine::WaitOver(const RoutineWait& w) const {
    switch (w.kind) {
        case RoutineWait::Kind::NextFrame:
            return true;
        case RoutineWait::Kind::Seconds:
            // The slack lets a wait until 2.5 end at 2.4999995, where rounding in the summed frame
            // times would otherwise cost one more frame.
            return clock_.time_ + kTimeSlack >= w.until;
        case RoutineWait::Kind::Realtime:
            return clock_.unscaledTime_ + kTimeSlack >= w.until;
        case RoutineWait::Kind::Until:
            // A missing predicate counts as over, here and for While, so that the routine does not
            // wait forever.
            return !w.predicate || w.predicate();
        case RoutineWait::Kind::While:
            return !w.predicate || !w.predicate();
        case RoutineWait::Kind::Routine:
            // Finished and stopped routines both leave the map, and ids are not reused, so absence
            // means over. Routines are visited in id order: if 5 waits for 3 and 3 ends in this
            // pass, 5 can go on in the same pass.
            return routines_.count(w.routine) == 0;
        case RoutineWait::Kind::EndOfFrame:
            return true;
    }
    return true;
}

void Engine::RunRoutines(bool endOfFrame) {
    // Resuming can add and remove routines, so the ids are fixed beforehand and each is looked up
    // again. A routine started during the pass is not visited until a later one.
    std::vector<std::uint64_t> ids;
    for (const auto& [id, entry] : routines_) {
        ids.push_back(id);
    }
    for (std::uint64_t id : ids) {
        auto it = routines_.find(id);
        if (it == routines_.end() || it->second.running || it->second.killed) {
            continue;
        }
        const RoutineWait& w = it->second.handle.promise().wait;
        const bool atEnd = w.kind == RoutineWait::Kind::EndOfFrame;
        // A wait armed in frame 10 has frameSet 10 and is held until frame 11, even if the routine
        // was started in that frame's Update. End-of-frame waits skip this test, so one armed in
        // Update ends in the same frame, after LateUpdate.
        if (atEnd != endOfFrame || (!atEnd && w.frameSet >= clock_.frameCount())) {
            continue;
        }
        bool over = false;
        try {
            over = WaitOver(w);
        } catch (const std::exception& e) {
            LogFailure("Routine wait", e);
            // A condition that throws ends its routine; otherwise it would be asked, and logged,
            // again in the next frame.
            StopRoutine(it->second.ownerId, RoutineHandle{id});
            continue;
        }
        if (over) {
            Resume(id);
        }
    }
}

void Engine::StopRoutine(std::uint64_t ownerId, RoutineHandle handle) {
    auto it = routines_.find(handle.id);
    if (it == routines_.end() || it->second.ownerId != ownerId) {
        return;
    }
    // A coroutine frame must not be destroyed while its code is running, so a routine that stops
    // itself is only marked, and Resume removes it once it suspends.
    if (it->second.running) {
        it->second.killed = true;
        return;
    }
    it->second.handle.destroy();
    routines_.erase(it);
}

void Engine::StopRoutines(std::uint64_t ownerId) {
    for (auto it = routines_.begin(); it != routines_.end();) {
        if (it->second.ownerId != ownerId) {
            ++it;
        } else if (it->second.running) {
            it->second.killed = true;
            ++it;
        } else {
            it->second.handle.destroy();
            it = routines_.erase(it);
        }
    }
}

// Calls by name after a delay.

void Engine::Invoke(Component& target, const std::string& method, float delay) {
    // Checked at the call, so a misspelt name is reported here and not when the delay has passed.
    if (!target.AnswersMessage(method)) {
        LogOutput::Write(LogLevel::Error,
                         "Invoke: " + TypeName(typeid(target)) + " has no method named \"" + method + "\"");
        return;
    }
    invokes_.push_back(
        {ObjectRef<Component>(&target), method, clock_.time_ + std::max(0.0f, delay), nextInvokeOrder_++});
}

void Engine::RunInvokes() {
    // Due entries are moved out before any is called, since a called method may add to invokes_.
    // What it adds waits for the next frame even with no delay, while a zero-delay Invoke made in
    // Update runs in the same frame.
    std::vector<InvokeEntry> due;
    std::vector<InvokeEntry> later;
    for (InvokeEntry& e : invokes_) {
        (clock_.time_ + kTimeSlack >= e.due ? due : later).push_back(std::move(e));
    }
    invokes_ = std::move(later);
    // Earlier due times go first, and ties go by the order of the Invoke calls: (1.5, order 4),
    // (1.2, order 7), (1.5, order 2) run as 7, 2, 4.
    std::stable_sort(due.begin(), due.end(), [](const InvokeEntry& a, const InvokeEntry& b) {
        return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    for (InvokeEntry& e : due) {
        Component* target = e.target.Get();
        // An entry whose object is gone or not live when it falls due is dropped, not put off.
        // Only the object is tested, so a disabled component on a live object still gets its call.
        if (target == nullptr || target->owner_ == nullptr || !target->owner_->live_) {
            continue;
        }
        try {
            target->ReceiveMessage(e.method, {});
        } catch (const std::exception& ex) {
            LogFailure("Invoke " + e.method, ex);
        }
    }
}

// A null method cancels everything for the target. Entries whose target no longer exists are swept
// out along the way, if the method filter lets them through.
void Engine::CancelInvokes(std::uint64_t targetId, const std::string* method) {
    std::erase_if(invokes_, [&](const InvokeEntry& e) {
        Component* t = e.target.Get();
        return (t == nullptr || t->GetInstanceID() == targetId) && (method == nullptr || e.method == *method);
    });
}

bool Engine::IsInvoking(std::uint64_t targetId, const std::string& method) const {
    return std::any_of(invokes_.begin(), invokes_.end(), [&](const InvokeEntry& e) {
        Component* t = e.target.Get();
        return t != nullptr && t->GetInstanceID() == targetId && e.method == method;
    });
}

void Engine::RunDestroys() {
    const auto isDue = [this](const DestroyEntry& e) { return clock_.time_ + kTimeSlack >= e.due; };
    // An OnDestroy that calls Destroy adds an entry due at once, which the next round takes; a
    // round with nothing due ends the pass. The limit stops objects that keep creating and
    // destroying successors from holding up the frame forever.
    for (int round = 0; round < kMaxDestroyRounds; ++round) {
        std::vector<DestroyEntry> due;
        std::vector<DestroyEntry> later;
        for (DestroyEntry& e : destroys_) {
            (isDue(e) ? due : later).push_back(std::move(e));
        }
        destroys_ = std::move(later);
        if (due.empty()) {
            return;
        }
        for (DestroyEntry& e : due) {
            if (Object* o = e.target.Get()) {
                DestroyImmediate(*o);
            }
        }
    }
    // Entries whose target is already gone don't count, so the warning comes only when an existing
    // object is really left over. Those entries stay in destroys_ for the next frame.
    if (std::any_of(destroys_.begin(), destroys_.end(),
                    [&](const DestroyEntry& e) { return isDue(e) && e.target.Get() != nullptr; })) {
        LogOutput::Write(LogLevel::Warning, "Destroy: objects still due after " +
                                                std::to_string(kMaxDestroyRounds) +
                                                " rounds go at the end of the next frame");
    }
}

}  // namespace Platform
