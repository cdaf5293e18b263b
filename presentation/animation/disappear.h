#pragma once
// A body's disappear effect: every material of the body is swapped for a copy of an effect material,
// which is then animated over disappearTime. Started by the unit animation's handlers at the
// animated moment of a death; the faction fade also runs backwards as an appear and then gives the
// body its own materials back.

#include <memory>
#include <string>
#include <vector>

#include "platform/render/material.h"
#include "platform/scene/component.h"

namespace Platform {
class Animator;
class Renderer;
}  // namespace Platform

namespace BrasskeepClient {

class Disappear : public Platform::Component {
  public:
    std::shared_ptr<const Platform::Material> disappearMaterial;
    std::string mainTexName = "_MainTex";
    float disappearTime = 1.0f;

    void Awake() final;
    void Update() override;

    virtual void StartDisappear();
    virtual void StartDisappearByIndex(int /*meshIndex*/) {}
    virtual void RestoreByIndex(int /*meshIndex*/) {}
    void Restore();
    bool CanRestore() const { return canRestore_; }
    const std::vector<std::shared_ptr<Platform::Material>>& EffectMaterials() const { return materials_; }

  protected:
    virtual void OnAwake() = 0;
    virtual void OnUpdate() = 0;
    virtual void OnSetupNewMaterial(const Platform::Material* oldMaterial,
                                    Platform::Material& newMaterial) = 0;

    float timer_ = 0.0f;

  private:
    void GrabRenderers(bool turnOffParticles);

    std::vector<Platform::Renderer*> renderers_;  // look only; the body's
    std::vector<std::shared_ptr<Platform::Material>> materials_;
    std::vector<std::shared_ptr<Platform::Material>> originalMaterials_;
    bool listsMade_ = false;
    bool canRestore_ = false;
    Platform::Animator* meshAnimator_ = nullptr;  // looks only
    Platform::Transform* root_ = nullptr;         // looks only
};

class DisappearAlpha final : public Disappear {
  protected:
    void OnAwake() override { color_ = Platform::Color::white(); }
    void OnUpdate() override;
    void OnSetupNewMaterial(const Platform::Material*, Platform::Material&) override {}

  private:
    Platform::Color color_ = Platform::Color::white();
};

class DisappearDissolve final : public Disappear {
  public:
    std::string shaderTimeKey;

  protected:
    void OnAwake() override {}
    void OnUpdate() override;
    void OnSetupNewMaterial(const Platform::Material*, Platform::Material&) override {}
};

class DisappearOssyan final : public Disappear {
  public:
    float alpha = 1.0f;
    bool appear = false;

    void StartDisappear() override;
    void StartDisappearByIndex(int meshIndex) override;
    void RestoreByIndex(int meshIndex) override;

  protected:
    void OnAwake() override {}
    void OnUpdate() override;
    void OnSetupNewMaterial(const Platform::Material*, Platform::Material&) override {}
};

class MultipleDisappear final : public Disappear {
  public:
    std::vector<Disappear*> disappearEffects;  // look only; parts of the same body

    void StartDisappearByIndex(int meshIndex) override;
    void RestoreByIndex(int meshIndex) override;

  protected:
    void OnAwake() override {}
    void OnUpdate() override {}
    void OnSetupNewMaterial(const Platform::Material*, Platform::Material&) override {}
};

// Switches the object's animator off some seconds after the object starts.
class DisableAnimatorDelayed final : public Platform::Component {
  public:
    float delayInSecs = 5.0f;

    void Update() override;

  private:
    float elapsed_ = 0.0f;
};

}  // namespace BrasskeepClient
