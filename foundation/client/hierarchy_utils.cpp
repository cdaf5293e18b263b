/*
 * Places clones under parents, walks and changes scene subtrees, and supplies routines that call
 * back after a wait. The subtree helpers recurse through child indices and treat a null node as
 * nothing to do, while DestroyChildren works from a snapshot of the direct children.
 * RunWhenNoGlitches hands its callback to WaitWhileGlitches, which the host component runs across
 * frames.
 */
#include "foundation/client/hierarchy_utils.h"

#include "foundation/core/constants.h"
#include "platform/render/renderer.h"

namespace Utils {

void ParentTo(Platform::GameObject* obj, Platform::Transform* parent) {
    if (obj == nullptr || parent == nullptr) {
        return;
    }
    Platform::Transform& t = obj->transform();
    // Parent first: the local values below are relative to whatever parent is set, so they must be
    // written afterwards.
    t.SetParent(parent);
    t.SetLocalPosition(Platform::Vector3::zero());
    t.SetLocalRotation(Platform::Quaternion::identity());
    t.SetLocalScale(Platform::Vector3::one());
}

Platform::GameObject* InstatiateAndParentGO(const Platform::GameObject* obj, Platform::Transform* parent,
                                            bool activate) {
    if (obj == nullptr) {
        return nullptr;
    }
    Platform::GameObject& clone = obj->engine().Instantiate(*obj);
    // With a null parent this does nothing, yet the clone still exists and is activated or
    // deactivated below.
    ParentTo(&clone, parent);
    clone.SetActive(activate);
    return &clone;
}

Platform::Transform* FindChildRecursively(Platform::Transform* root, std::string_view name) {
    if (root == nullptr) {
        return nullptr;
    }
    if (root->name() == name) {
        return root;
    }
    for (int i = 0; i < root->childCount(); ++i) {
        if (Platform::Transform* found = FindChildRecursively(&root->GetChild(i), name)) {
            return found;
        }
    }
    return nullptr;
}

void DestroyChildren(Platform::Transform* transform) {
    if (transform == nullptr) {
        return;
    }
    // Destroying while walking by index would shift the remaining children, so references are
    // gathered first. The check in the second loop skips a child that went away while an earlier
    // one was being destroyed.
    std::vector<Platform::ObjectRef<Platform::GameObject>> children;
    for (int i = 0; i < transform->childCount(); ++i) {
        children.emplace_back(&transform->GetChild(i).gameObject());
    }
    for (const auto& child : children) {
        if (child) {
            child->engine().DestroyImmediate(*child);
        }
    }
}

void SetLayerRecursively(Platform::GameObject* o, int layer) {
    if (o == nullptr) {
        return;
    }
    o->SetLayer(layer);
    for (std::size_t i = 0; i < o->childCount(); ++i) {
        SetLayerRecursively(&o->child(i), layer);
    }
}

void PrewarmObject(Platform::GameObject* obj) {
    if (obj == nullptr) {
        return;
    }
    if (const auto* renderer = obj->GetComponent<Platform::Renderer>()) {
        for (const auto& material : renderer->sharedMaterials) {
            if (material != nullptr && material->mainTexture != nullptr) {
                // The value is dropped; the call is made for its loading effect.
                [[maybe_unused]] const int width = material->mainTexture->width();
            }
        }
    }
    for (std::size_t i = 0; i < obj->childCount(); ++i) {
        PrewarmObject(&obj->child(i));
    }
}

void RunWhenNoGlitches(Platform::Component& host, std::function<void()> callback) {
    host.StartRoutine(WaitWhileGlitches(std::move(callback)));
}

// The callback is taken by value so that it lives in the coroutine across suspensions. It runs on
// either exit: the first frame within the threshold, or too much slow time. With the limit at 1 s,
// slow frames of 0.4, 0.4 and 0.3 s add up to 1.1 and end the wait at the third.
Platform::Routine WaitWhileGlitches(std::function<void()> callback) {
    co_await Platform::NextFrame{};
    float waitingTime = 0.0f;
    const Platform::Clock& clock = Platform::Engine::Current().time();
    while (true) {
        // Real frame time: a paused game (time scale 0) must not look settled.
        const float frame = clock.unscaledDeltaTime();
        if (frame <= BrasskeepServer::Constants::GLITCHES_TIME_DELTA_THRESHOLD) {
            break;
        }
        waitingTime += frame;
        if (waitingTime > BrasskeepServer::Constants::GLITCHES_WAIT_TIME_LIMIT) {
            break;
        }
        co_await Platform::NextFrame{};
    }
    callback();
}

void UpdateTargetFPS() {
    Platform::QualitySettings& quality = Platform::Engine::Current().quality();
    quality.antiAliasing = 0;
    quality.vSyncCount = 0;
    quality.targetFrameRate = BrasskeepServer::Constants::RELEASE_TARGET_FPS;
}

Platform::Routine PlayIntroMovie(std::function<void()> callback) {
    co_await Platform::NextFrame{};
    callback();
}

Platform::Routine PlayMovieStreamed(const Platform::Component* /*camera*/, std::function<void()> callback) {
    co_await Platform::NextFrame{};
    callback();
}

}  // namespace Utils
