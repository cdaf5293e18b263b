/*
 * Keeps the list of registered scenes, the loaded scenes and the queue of loads and unloads still
 * to be carried out. Public calls turn a name into a build index and pass through Request, which
 * either loads at once or queues the work for ApplyPending. Load builds the new scene completely,
 * clears out the old ones for a single load, and only then wakes the new roots. The persistent
 * scene is held outside loaded_, so clearing that list leaves it alone. loaded_ must keep at least
 * one scene between calls, because active_ points into it and is dereferenced without a check.
 */
#include "platform/scene/scene_manager.h"

#include <algorithm>
#include <stdexcept>

#include "platform/core/engine.h"
#include "platform/core/log_sink.h"
#include "platform/scene/scene_format.h"

namespace Platform {

SceneManager::SceneManager(Engine& engine) : engine_(engine) {
    persistent_ = std::make_unique<Scene>(engine, "DontDestroyOnLoad", -1);
    persistent_->loaded_ = true;
    // A first empty scene gives active_ a valid target before anything is loaded. Build index -1
    // marks it as not coming from the build list.
    loaded_.push_back(std::make_unique<Scene>(engine, "Untitled", -1));
    loaded_.back()->loaded_ = true;
    active_ = loaded_.back().get();
}

// Defaulted here because the header only forward-declares Scene, and unique_ptr needs the complete
// type to delete it.
SceneManager::~SceneManager() = default;

// The index is the entry's position, so the third registration returns 2. Load picks the file
// route when the builder is empty.
int SceneManager::RegisterScene(std::string name, Builder builder) {
    build_.push_back({std::move(name), std::move(builder), {}});
    return static_cast<int>(build_.size()) - 1;
}

int SceneManager::RegisterSceneFile(std::string name, std::string path) {
    build_.push_back({std::move(name), nullptr, std::move(path)});
    return static_cast<int>(build_.size()) - 1;
}

// With duplicate names the first registration wins; later ones can be loaded by index only.
int SceneManager::BuildIndexOf(const std::string& name) const {
    for (std::size_t i = 0; i < build_.size(); ++i) {
        if (build_[i].name == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int SceneManager::IndexOf(const std::string& name) const {
    if (const int index = BuildIndexOf(name); index >= 0) {
        return index;
    }
    throw std::invalid_argument("Scene '" + name + "' is not in the build list");
}

void SceneManager::LoadScene(const std::string& name, LoadSceneMode mode) {
    LoadScene(IndexOf(name), mode);
}

void SceneManager::LoadScene(int buildIndex, LoadSceneMode mode) {
    // Checked here so that the caller gets the exception, rather than the later ApplyPending that
    // would run the request.
    if (buildIndex < 0 || buildIndex >= sceneCountInBuildSettings()) {
        throw std::out_of_range("Scene build index out of range: " + std::to_string(buildIndex));
    }
    Request(buildIndex, mode, nullptr, false);
}

std::shared_ptr<const LoadOperation> SceneManager::LoadSceneAsync(const std::string& name,
                                                                  LoadSceneMode mode) {
    auto op = std::make_shared<LoadOperation>();
    Request(IndexOf(name), mode, op, true);
    return op;
}

// The name is kept as text and looked up when the request is applied, so the scene need not be
// loaded yet when this is called.
std::shared_ptr<const LoadOperation> SceneManager::UnloadSceneAsync(const std::string& name) {
    auto op = std::make_shared<LoadOperation>();
    pending_.push_back({-1, LoadSceneMode::Additive, op, true, engine_.time().frameCount(), true, name});
    return op;
}

std::shared_ptr<const LoadOperation> SceneManager::UnloadUnusedAssets() {
    auto op = std::make_shared<LoadOperation>();
    op->done_ = true;
    return op;
}

// Asynchronous requests are queued even outside a frame; a synchronous one is queued only while a
// frame is running, so that scenes aren't replaced under the code that asked.
void SceneManager::Request(int buildIndex, LoadSceneMode mode, std::shared_ptr<LoadOperation> op,
                           bool async) {
    if (!async && !engine_.inFrame()) {
        Load(buildIndex, mode);
        return;
    }
    pending_.push_back({buildIndex, mode, std::move(op), async, engine_.time().frameCount(), false, {}});
}

void SceneManager::ApplyPending(bool endOfFrame) {
    const std::int64_t frame = engine_.time().frameCount();
    std::vector<Pending> due;
    std::vector<Pending> later;
    for (Pending& p : pending_) {
        // An asynchronous request asked for in frame 10 fails 10 < 10 at the end of that frame and
        // is applied at the end of frame 11. With endOfFrame false everything stays queued.
        const bool ready = endOfFrame && (!p.async || p.frameAsked < frame);
        (ready ? due : later).push_back(std::move(p));
    }
    // The queue is settled before any work runs, so requests made by a builder or a waking
    // component join pending_ for a later call and don't disturb the loop over due.
    pending_ = std::move(later);
    for (Pending& p : due) {
        if (p.unload) {
            if (Scene* s = GetSceneByName(p.unloadName)) {
                Unload(*s);
            }
        } else {
            Load(p.buildIndex, p.mode);
        }
        // Synchronous requests carry no operation. An unload is marked done even when no loaded
        // scene has the name or Unload refuses.
        if (p.operation) {
            p.operation->done_ = true;
        }
    }
}

Scene* SceneManager::GetSceneByName(const std::string& name) const {
    for (const auto& s : loaded_) {
        if (s->name() == name) {
            return s.get();
        }
    }
    return nullptr;
}

// Compares addresses, not names, and rejects the persistent scene because it isn't in loaded_.
bool SceneManager::SetActiveScene(Scene& scene) {
    for (const auto& s : loaded_) {
        if (s.get() == &scene) {
            active_ = &scene;
            return true;
        }
    }
    return false;
}

std::vector<Scene*> SceneManager::AllScenes() const {
    std::vector<Scene*> all;
    for (const auto& s : loaded_) {
        all.push_back(s.get());
    }
    all.push_back(persistent_.get());
    return all;
}

void SceneManager::Unload(Scene& scene) {
    // Refusing the last scene keeps loaded_ non-empty, which the loaded_.front() fallback for
    // active_ below relies on.
    if (loaded_.size() == 1 && loaded_.front().get() == &scene) {
        LogOutput::Write(LogLevel::Error, "Can't unload the last loaded scene: " + scene.name());
        return;
    }
    // Iterates over a copy of references, since destroying an object can change roots_; each is
    // tested because an earlier destruction may have taken it along.
    std::vector<ObjectRef<GameObject>> roots(scene.roots_.begin(), scene.roots_.end());
    for (const ObjectRef<GameObject>& r : roots) {
        if (r) {
            engine_.DestroyImmediate(*r);
        }
    }
    std::erase_if(loaded_, [&](const auto& s) { return s.get() == &scene; });
    if (active_ == &scene) {
        active_ = loaded_.front().get();
    }
}

void SceneManager::Load(int buildIndex, LoadSceneMode mode) {
    const Entry& entry = build_.at(static_cast<std::size_t>(buildIndex));
    auto scene = std::make_unique<Scene>(engine_, entry.name, buildIndex);
    Scene& ref = *scene;
    // Built first and woken only once complete, so components see their fields already set.
    if (entry.builder) {
        entry.builder(ref);
    } else {
        SceneFormat::LoadScene(engine_, ref, entry.path);
    }
    if (mode == LoadSceneMode::Single) {
        std::vector<Scene*> old;
        for (const auto& s : loaded_) {
            old.push_back(s.get());
        }
        // The old objects are destroyed while their scenes still exist; the scenes themselves go
        // with loaded_.clear() afterwards.
        for (Scene* s : old) {
            std::vector<ObjectRef<GameObject>> roots(s->roots_.begin(), s->roots_.end());
            for (const ObjectRef<GameObject>& r : roots) {
                if (r) {
                    engine_.DestroyImmediate(*r);
                }
            }
        }
        loaded_.clear();
        engine_.time().levelLoadTime_ = engine_.time().time_;
    }
    ref.loaded_ = true;
    // Moving the pointer leaves the Scene where it is on the heap, so ref stays valid.
    loaded_.push_back(std::move(scene));
    // After a single load active_ still points to a freed scene, so it must be reset before any
    // component wakes. An additive load leaves the active scene as it was.
    if (mode == LoadSceneMode::Single) {
        active_ = &ref;
    }
    std::vector<ObjectRef<GameObject>> roots(ref.roots_.begin(), ref.roots_.end());
    for (const ObjectRef<GameObject>& r : roots) {
        if (r) {
            r->RefreshLifecycle();
        }
    }
}

}  // namespace Platform
