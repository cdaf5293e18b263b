/*
 * Keeps one list of reusable copies for each registered template, keyed by the template's instance
 * ID. CreateObjectsPool fills a list, Spawn hands out the first copy that is switched off or adds
 * a new one, and DestroyObject switches a copy off and puts it back under the manager.
 * _activeObjects gets an entry at a copy's first hand-out and keeps it afterwards, with a flag
 * that tells out from back. Two process-wide maps outlive a single manager: which manager owns a
 * copy, and how far a template's pool has grown.
 */
#include "presentation/effects/spawn_object_manager.h"

#include <algorithm>
#include <string>

#include "foundation/client/hierarchy_utils.h"
#include "foundation/core/log.h"
#include "platform/core/engine.h"
#include "platform/render/particle_system.h"

namespace BrasskeepClient {

using BrasskeepServer::Log;
using Platform::GameObject;

namespace {

// Which manager made each live pooled instance, so one scene's instance is never taken into
// another's pool.
std::map<std::uint64_t, std::uint64_t>& PoolOwners() {
    static std::map<std::uint64_t, std::uint64_t> owners;
    return owners;
}

}  // namespace

std::map<std::uint64_t, int>& SpawnObjectManager::GrownSizes() {
    static std::map<std::uint64_t, int> sizes;
    return sizes;
}

void SpawnObjectManager::Init() {
    initialized_ = true;
}

// Drops just the owner entries of copies this manager made, since the map is shared with the
// managers of other scenes.
void SpawnObjectManager::OnDestroy() {
    for (const std::uint64_t id : ownedIds_) {
        PoolOwners().erase(id);
    }
    SingletonOneScene<SpawnObjectManager>::OnDestroy();
}

void SpawnObjectManager::CreateObjectsPool(const GameObject* prefab, int poolSize) {
    if (prefab == nullptr) {
        return;
    }
    // A pool may be requested before Awake has run, so the flag is set here too.
    if (!initialized_) {
        Init();
    }
    const std::uint64_t key = prefab->GetInstanceID();
    if (_objectsPool.contains(key)) {
        return;
    }
    const auto grown = GrownSizes().find(key);
    // A pool that once grew to 7 starts with 7 copies when 4 are requested, and with 10 when 10
    // are requested.
    const int size = std::max(poolSize, grown != GrownSizes().end() ? grown->second : 0);
    Pool pool{prefab, {}};
    for (int i = 0; i < size; ++i) {
        GrowObjectsPool(pool, *prefab, i);
    }
    Pool& stored = _objectsPool.emplace(key, std::move(pool)).first->second;
    // A size of zero or less gives a registered but empty pool, on which front() would be
    // undefined; Spawn then grows it on demand.
    if (!stored.instances.empty()) {
        Utils::PrewarmObject(stored.instances.front().Get());
    }
}

void SpawnObjectManager::GrowObjectsPool(Pool& pool, const GameObject& prefab, int objectIndex) {
    GameObject& copy = engine().Instantiate(prefab);
    copy.SetActive(false);
    copy.SetName(prefab.name() + std::to_string(objectIndex));
    copy.SetParent(&gameObject());
    pool.instances.emplace_back(copy);
    PoolOwners()[copy.GetInstanceID()] = GetInstanceID();
    ownedIds_.push_back(copy.GetInstanceID());
    ++created_;
}

GameObject* SpawnObjectManager::Spawn(const GameObject* prefab) {
    return Spawn(prefab, Platform::Vector3::zero(), Platform::Quaternion::identity());
}

GameObject* SpawnObjectManager::Spawn(const GameObject* prefab, Platform::Vector3 position,
                                      Platform::Quaternion rotation) {
    if (prefab == nullptr) {
        return nullptr;
    }
    const auto found = _objectsPool.find(prefab->GetInstanceID());
    if (found == _objectsPool.end()) {
        return &engine().Instantiate(*prefab, position, rotation);
    }
    Pool& pool = found->second;
    GameObject* instance = nullptr;
    for (const auto& entry : pool.instances) {
        // A copy counts as free when its own active flag is off, so switching off a handed-out
        // copy from elsewhere also makes it available here. Copies that are gone or about to be
        // destroyed are passed over but stay in the list.
        if (GameObject* live = entry.Get();
            live != nullptr && !live->IsDestroyPending() && !live->activeSelf()) {
            instance = live;
            break;
        }
    }
    if (instance == nullptr) {
        // With all 4 copies of a pool in use, the new one gets index 4 and the size becomes 5,
        // which GrownSizes keeps for the next CreateObjectsPool of this template.
        GrowObjectsPool(pool, *prefab, static_cast<int>(pool.instances.size()));
        instance = pool.instances.back().Get();
        ++grown_;
        const int newSize = static_cast<int>(pool.instances.size());
        int& remembered = GrownSizes()[found->first];
        remembered = std::max(remembered, newSize);
        Log::Warning("SpawnManager: pool size for : " + prefab->name() +
                     " increased. New size = " + std::to_string(newSize));
    }
    // The copy leaves the manager and takes its pose while still off, so it is already in place
    // when it turns on.
    instance->SetParent(nullptr);
    instance->transform().SetPositionAndRotation(position, rotation);
    instance->SetActive(true);
    const std::uint64_t id = instance->GetInstanceID();
    if (std::find(_needActivateChildren.begin(), _needActivateChildren.end(), id) !=
        _needActivateChildren.end()) {
        // A part that was returned by itself has its own flag off, and turning on the parent does
        // not undo that. The ID stays in the list, so this repeats at each later hand-out.
        for (std::size_t i = 0; i < instance->childCount(); ++i) {
            instance->child(i).SetActive(true);
        }
    }
    _activeObjects[id] = Entry{instance, true};
    return instance;
}

SpawnObjectManager::Entry* SpawnObjectManager::FindEntry(const GameObject& obj) {
    const auto found = _activeObjects.find(obj.GetInstanceID());
    return found != _activeObjects.end() ? &found->second : nullptr;
}

void SpawnObjectManager::DestroyObject(GameObject* obj) {
    if (obj == nullptr) {
        return;
    }
    if (Entry* entry = FindEntry(*obj)) {
        if (!entry->active) {
            Log::Warning("SpawnManager: " + obj->name() + " is already back in the pool");
            return;
        }
        obj->SetActive(false);
        // Particles left from this use would otherwise still be there at the next hand-out.
        ClearParticleSystemsRecursively(*obj);
        entry->active = false;
        obj->SetParent(&gameObject(), true);
        return;
    }
    // Reached just for objects this manager has not handed out. The owner check has to come before
    // the final Destroy, or an idle copy or another manager's copy would be destroyed.
    if (const auto owner = PoolOwners().find(obj->GetInstanceID()); owner != PoolOwners().end()) {
        if (owner->second != GetInstanceID()) {
            Log::Warning("SpawnManager: " + obj->name() + " belongs to another pool");
        } else {
            // One of ours that was never handed out.
            Log::Warning("SpawnManager: " + obj->name() + " is already back in the pool");
        }
        return;
    }
    // Looks at the direct parent alone, so a part nested deeper falls through to Destroy.
    if (GameObject* parent = obj->parent(); parent != nullptr && FindEntry(*parent) != nullptr) {
        obj->SetActive(false);
        const std::uint64_t id = parent->GetInstanceID();
        if (std::find(_needActivateChildren.begin(), _needActivateChildren.end(), id) ==
            _needActivateChildren.end()) {
            _needActivateChildren.push_back(id);
        }
        return;
    }
    engine().Destroy(*obj);
}

void SpawnObjectManager::ClearParticleSystemsRecursively(GameObject& obj) {
    if (auto* particles = obj.GetComponent<Platform::ParticleSystem>()) {
        particles->Clear(false);
    }
    for (std::size_t i = 0; i < obj.childCount(); ++i) {
        ClearParticleSystemsRecursively(obj.child(i));
    }
}

int SpawnObjectManager::PoolSize(const GameObject* prefab) const {
    if (prefab == nullptr) {
        return 0;
    }
    const auto found = _objectsPool.find(prefab->GetInstanceID());
    if (found == _objectsPool.end()) {
        return 0;
    }
    // References to destroyed copies stay in the list, so its size can be higher than this count.
    return static_cast<int>(std::count_if(found->second.instances.begin(), found->second.instances.end(),
                                          [](const auto& ref) { return static_cast<bool>(ref); }));
}

}  // namespace BrasskeepClient
