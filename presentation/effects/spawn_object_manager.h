#pragma once
// The one object pool of a battle scene: effects, projectiles and damage texts are copied from their
// templates at load, kept off under the manager, handed out and taken back, never made and
// destroyed one by one during play.

#include <cstdint>
#include <map>
#include <vector>

#include "foundation/client/singleton.h"
#include "platform/math/quaternion.h"
#include "platform/math/vector.h"
#include "platform/scene/game_object.h"

namespace BrasskeepClient {

class SpawnObjectManager final : public SingletonOneScene<SpawnObjectManager> {
  public:
    // What every caller asks for.
    static constexpr int DEFAULT_POOL_SIZE = 4;

    void Awake() override { Init(); }
    void OnDestroy() override;

    // Registers a template with poolSize instances (or as many as a pool of it grew to in an
    // earlier scene of this process); a second request for the same template changes nothing.
    void CreateObjectsPool(const Platform::GameObject* prefab, int poolSize);
    Platform::GameObject* Spawn(const Platform::GameObject* prefab);
    // Null for a null template; an unregistered template gets a plain copy the pool does not track.
    Platform::GameObject* Spawn(const Platform::GameObject* prefab, Platform::Vector3 position,
                                Platform::Quaternion rotation);
    // Takes back an instance of this pool, switches off a part of one that finished on its own,
    // and destroys anything else. An instance already back or one of another scene's pool is
    // refused with a warning.
    void DestroyObject(Platform::GameObject* obj);

    // Live instances of a registered template, 0 for any other.
    int PoolSize(const Platform::GameObject* prefab) const;
    // Instances this manager made, at registration and by growth.
    int CreatedCount() const { return created_; }
    int GrownCount() const { return grown_; }
    // Forgets the sizes pools grew to, for a fresh run in tests.
    static void ResetGrownSizes() { GrownSizes().clear(); }

  private:
    struct Pool {
        Platform::ObjectRef<const Platform::GameObject> prefab;
        std::vector<Platform::ObjectRef<Platform::GameObject>> instances;
    };
    struct Entry {
        Platform::ObjectRef<Platform::GameObject> instance;
        bool active = false;
    };

    void Init();
    void GrowObjectsPool(Pool& pool, const Platform::GameObject& prefab, int objectIndex);
    static void ClearParticleSystemsRecursively(Platform::GameObject& obj);
    Entry* FindEntry(const Platform::GameObject& obj);
    // The size each template's pool reached, by template, for the process's later scenes.
    static std::map<std::uint64_t, int>& GrownSizes();

    bool initialized_ = false;
    // By the template's identity; lists in creation order.
    std::map<std::uint64_t, Pool> _objectsPool;
    // By instance identity (never reused, so a dead instance's key can't name a new object).
    std::map<std::uint64_t, Entry> _activeObjects;
    std::vector<std::uint64_t> _needActivateChildren;
    std::vector<std::uint64_t> ownedIds_;
    int created_ = 0;
    int grown_ = 0;
};

}  // namespace BrasskeepClient
