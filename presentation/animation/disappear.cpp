/*
 * Swaps a body's materials for copies of an effect material and animates those copies until the
 * time runs out or the body gets its own materials back. Awake records the renderers and leaves
 * the component disabled; StartDisappear records them again, installs the copies and enables the
 * component, so Update can advance timer_ and let the subclass's OnUpdate write alpha or progress
 * into the copies. Restore reverses the swap. The flag canRestore_ joins the two: it is set while
 * the copies are on, blocks a second start and is required by Restore. MultipleDisappear forwards
 * an index to one of several effects, and DisableAnimatorDelayed is a separate timer.
 */
#include "presentation/animation/disappear.h"

#include <algorithm>

#include "platform/animation/animator.h"
#include "platform/core/engine.h"
#include "platform/render/particle_system.h"
#include "platform/render/renderer.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"

namespace BrasskeepClient {

// Disabling first keeps Update from running until an effect starts. root_ is set only when no
// animator is found, so exactly one of the two pointers names the body. OnAwake comes last and
// finds the renderer lists already made.
void Disappear::Awake() {
    SetEnabled(false);
    meshAnimator_ = gameObject().GetComponentInChildren<Platform::Animator>();
    if (meshAnimator_ == nullptr) {
        root_ = &transform();
    }
    GrabRenderers(false);
    OnAwake();
}

// With an animator the search covers its object and children, without one just the components on
// the root object itself. When nothing is found the old lists stay as they were, and if that
// happens in Awake, listsMade_ stays false and StartDisappear does nothing.
void Disappear::GrabRenderers(bool turnOffParticles) {
    std::vector<Platform::Renderer*> candidates;
    if (meshAnimator_ != nullptr) {
        candidates = meshAnimator_->gameObject().GetComponentsInChildren<Platform::Renderer>();
    } else if (root_ != nullptr) {
        candidates = root_->gameObject().GetComponents<Platform::Renderer>();
    }
    if (candidates.empty()) {
        return;
    }
    renderers_.clear();
    originalMaterials_.clear();
    for (Platform::Renderer* renderer : candidates) {
        if (!renderer->gameObject().activeInHierarchy()) {
            continue;
        }
        // Particle renderers are left out of the first grab. When an effect starts they are
        // switched off but still listed, so their slots stay in step with originalMaterials_.
        if (renderer->GetComponent<Platform::ParticleSystem>() != nullptr) {
            if (!turnOffParticles) {
                continue;
            }
            renderer->SetEnabled(false);
        }
        renderers_.push_back(renderer);
        // The originals form one flat list in renderer order, with no record of where each
        // renderer begins; Restore finds the borders again from the slot counts.
        originalMaterials_.insert(originalMaterials_.end(), renderer->sharedMaterials.begin(),
                                  renderer->sharedMaterials.end());
    }
    materials_.clear();
    listsMade_ = true;
}

void Disappear::StartDisappear() {
    // A second start while the copies are on would record those copies as the originals, and the
    // body's own materials would be lost.
    if (!listsMade_ || canRestore_) {
        return;
    }
    // Grabbed again because objects may have been switched on or off, or materials changed, since
    // Awake.
    GrabRenderers(true);
    materials_.clear();
    for (Platform::Renderer* renderer : renderers_) {
        if (!renderer->gameObject().activeInHierarchy()) {
            continue;
        }
        std::vector<std::shared_ptr<Platform::Material>> copies;
        // Each slot gets a copy of its own, since slots may carry different textures. An empty
        // slot gets one too, which keeps the slot count equal to the recorded originals.
        for (const auto& slot : renderer->materials()) {
            auto copy = disappearMaterial != nullptr
                            ? std::make_shared<Platform::Material>(*disappearMaterial)
                            : std::make_shared<Platform::Material>();
            if (slot != nullptr) {
                copy->SetTexture(mainTexName, slot->GetTexture(mainTexName));
                if (copy->HasProperty("_TilingAndOffset")) {
                    const Platform::Vector2 scale = slot->GetTextureScale(mainTexName);
                    const Platform::Vector2 offset = slot->GetTextureOffset(mainTexName);
                    // Scale and offset share one vector: scale (2, 2) with offset (0.5, 0) becomes
                    // (2, 2, 0.5, 0).
                    copy->SetVector("_TilingAndOffset", {scale.x, scale.y, offset.x, offset.y});
                }
            }
            OnSetupNewMaterial(slot.get(), *copy);
            copies.push_back(copy);
            materials_.push_back(std::move(copy));
        }
        renderer->SetMaterials(std::move(copies));
    }
    canRestore_ = true;
    timer_ = 0.0f;
    SetEnabled(true);
}

void Disappear::Update() {
    timer_ += engine().time().deltaTime();
    // The step runs before the end check, so the effect gets one last update at or past its end.
    // With disappearTime 1, a timer going from 0.99 to 1.02 still draws 1.02 and then stops. The
    // copies stay on the body until Restore.
    OnUpdate();
    if (timer_ > disappearTime) {
        SetEnabled(false);
    }
}

void Disappear::Restore() {
    if (!listsMade_ || !canRestore_) {
        return;
    }
    materials_.clear();
    // k is where the current renderer's slots begin in the flat list. With renderers of 2 and 1
    // slots, the first takes originals 0 and 1, the second takes original 2.
    std::size_t k = 0;
    for (Platform::Renderer* renderer : renderers_) {
        const std::size_t n = renderer->sharedMaterials.size();
        std::vector<std::shared_ptr<Platform::Material>> restored(n);
        for (std::size_t i = 0; i < n && k + i < originalMaterials_.size(); ++i) {
            restored[i] = originalMaterials_[k + i];
        }
        renderer->sharedMaterials = std::move(restored);
        k += n;
    }
    // Cleared so that a new effect can start.
    canRestore_ = false;
    SetEnabled(false);
    if (meshAnimator_ != nullptr) {
        meshAnimator_->gameObject().SetActive(true);
    } else if (root_ != nullptr) {
        root_->gameObject().SetActive(true);
    }
}

void DisappearAlpha::OnUpdate() {
    // The last step may pass the end; a colour's alpha stays within [0, 1].
    color_.a = std::clamp(1.0f - timer_ / disappearTime, 0.0f, 1.0f);
    for (const auto& material : EffectMaterials()) {
        material->SetColor(Platform::Material::kMainColor, color_);
    }
}

void DisappearDissolve::OnUpdate() {
    for (const auto& material : EffectMaterials()) {
        // Progress is passed on unclamped: 0.5 at half of disappearTime, slightly above 1 on the
        // last step.
        material->SetFloat(shaderTimeKey, timer_ / disappearTime);
    }
}

void DisappearOssyan::StartDisappear() {
    SetEnabled(true);
    appear = false;
    Disappear::StartDisappear();
}

void DisappearOssyan::StartDisappearByIndex(int /*meshIndex*/) {
    StartDisappear();
}

void DisappearOssyan::RestoreByIndex(int /*meshIndex*/) {
    // Enabled here because the base start returns early while copies are still on, and Update must
    // run for OnUpdate to reach Restore.
    SetEnabled(true);
    appear = true;
    Disappear::StartDisappear();
}

void DisappearOssyan::OnUpdate() {
    // Twice the base's pace: the fade runs its course in half of disappearTime.
    timer_ += engine().time().deltaTime();
    // With disappearTime 1 and frames of 0.1, the first step brings timer_ to 0.2, so alpha is 0.2
    // when appearing and 0.8 when disappearing.
    alpha = appear ? timer_ / disappearTime : 1.0f - timer_ / disappearTime;
    for (const auto& material : EffectMaterials()) {
        material->SetFloat("Alpha", alpha);
    }
    if (appear && timer_ > disappearTime) {
        // Called after the loop because Restore clears the very list the loop walks.
        Restore();
    }
}

void MultipleDisappear::StartDisappearByIndex(int meshIndex) {
    if (meshIndex < 0 || meshIndex >= static_cast<int>(disappearEffects.size()) ||
        disappearEffects[meshIndex] == nullptr) {
        return;
    }
    Disappear* effect = disappearEffects[meshIndex];
    // The base version of StartDisappearByIndex is empty, so effects of other types must be
    // started directly. A bad index or an empty entry has already been ignored above.
    if (dynamic_cast<DisappearOssyan*>(effect) != nullptr) {
        effect->StartDisappearByIndex(meshIndex);
    } else {
        effect->StartDisappear();
    }
}

void MultipleDisappear::RestoreByIndex(int meshIndex) {
    if (meshIndex < 0 || meshIndex >= static_cast<int>(disappearEffects.size()) ||
        disappearEffects[meshIndex] == nullptr) {
        return;
    }
    Disappear* effect = disappearEffects[meshIndex];
    // The faction fade plays an appear before it restores; other effects get their materials back
    // at once.
    if (dynamic_cast<DisappearOssyan*>(effect) != nullptr) {
        effect->RestoreByIndex(meshIndex);
    } else {
        effect->Restore();
    }
}

void DisableAnimatorDelayed::Update() {
    elapsed_ += engine().time().deltaTime();
    if (elapsed_ < delayInSecs) {
        return;
    }
    if (auto* animator = GetComponent<Platform::Animator>()) {
        animator->SetEnabled(false);
    }
    // Stops the component after one switch-off. elapsed_ is not reset, so enabling it again
    // switches the animator off at the next update.
    SetEnabled(false);
}

}  // namespace BrasskeepClient
