#pragma once
// A particle system as the game drives it: play, stop, clear, pause, emission and its alive state.
// Particles are counted, not drawn: each lives startLifetime seconds of scaled time from its
// emission. A system plays for `duration` seconds, again and again when it loops; it is alive while
// it emits or holds a particle. The calls with `withChildren` also reach the systems on the object's
// descendants, in hierarchy order.

#include <vector>

#include "platform/scene/component.h"

namespace Platform {

enum class ParticleSystemStopBehavior {
    StopEmittingAndClear,
    StopEmitting,
};

class ParticleSystem : public Component {
  public:
    // The main module.
    float duration = 5.0f;
    bool loop = true;
    bool playOnAwake = true;
    float startLifetime = 5.0f;
    int maxParticles = 1000;
    // The emission module.
    struct Emission {
        bool enabled = true;
        float rateOverTime = 10.0f;  // particles a second
    } emission;

    bool isPlaying() const { return playing_ && !paused_; }
    bool isPaused() const { return paused_; }
    bool isStopped() const { return !playing_ && particles_.empty(); }
    bool isEmitting() const { return playing_ && !paused_ && emitting_; }
    int particleCount() const { return static_cast<int>(particles_.size()); }
    // Seconds into the current cycle.
    float time() const { return time_; }

    void Play(bool withChildren = true);
    void Pause(bool withChildren = true);
    void Stop(bool withChildren = true,
              ParticleSystemStopBehavior behavior = ParticleSystemStopBehavior::StopEmitting);
    void Clear(bool withChildren = true);
    bool IsAlive(bool withChildren = true) const;
    // Emits `count` particles at once (as far as maxParticles allows), playing or not.
    void Emit(int count);
    // Moves the system by dt seconds, as a frame does.
    void Simulate(float dt);

    void Awake() override;
    void Update() override;

  private:
    template <class F>
    void ForSelfAndChildren(bool withChildren, F&& f);

    std::vector<float> particles_;  // the age of each
    float time_ = 0.0f;
    float pending_ = 0.0f;  // the fraction of a particle the rate has owed so far
    bool playing_ = false;
    bool emitting_ = false;
    bool paused_ = false;
};

}  // namespace Platform
