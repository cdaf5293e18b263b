/*
 * Tracks particles by their ages alone: Simulate ages and removes them, then turns the emission
 * rate into whole new ones through Emit. Play, Pause and Stop steer it through three flags:
 * playing_ spans the cycle and its last particles, emitting_ ends with the cycle, and paused_
 * freezes everything. Update feeds Simulate the frame's time step.
 */
#include "platform/render/particle_system.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/scene/game_object.h"

namespace Platform {

template <class F>
void ParticleSystem::ForSelfAndChildren(bool withChildren, F&& f) {
    if (!withChildren) {
        f(*this);
        return;
    }
    for (ParticleSystem* p : gameObject().GetComponentsInChildren<ParticleSystem>(true)) {
        f(*p);
    }
}

void ParticleSystem::Awake() {
    if (playOnAwake) {
        // Only this system starts here; those on child objects follow their own playOnAwake.
        Play(false);
    }
}

void ParticleSystem::Play(bool withChildren) {
    ForSelfAndChildren(withChildren, [](ParticleSystem& p) {
        // A paused system still counts as playing, so Play resumes it where it was; otherwise the
        // cycle restarts at zero.
        if (!p.playing_) {
            p.time_ = 0.0f;
            p.pending_ = 0.0f;
        }
        p.playing_ = true;
        p.emitting_ = true;
        p.paused_ = false;
    });
}

void ParticleSystem::Pause(bool withChildren) {
    ForSelfAndChildren(withChildren, [](ParticleSystem& p) {
        // Pausing only a playing system keeps the rule that paused_ implies playing_.
        if (p.playing_) {
            p.paused_ = true;
        }
    });
}

void ParticleSystem::Stop(bool withChildren, ParticleSystemStopBehavior behavior) {
    ForSelfAndChildren(withChildren, [behavior](ParticleSystem& p) {
        p.playing_ = false;
        p.emitting_ = false;
        p.paused_ = false;
        p.time_ = 0.0f;
        if (behavior == ParticleSystemStopBehavior::StopEmittingAndClear) {
            p.particles_.clear();
        }
    });
}

void ParticleSystem::Clear(bool withChildren) {
    ForSelfAndChildren(withChildren, [](ParticleSystem& p) { p.particles_.clear(); });
}

bool ParticleSystem::IsAlive(bool withChildren) const {
    const auto alive = [](const ParticleSystem& p) {
        return p.isEmitting() || p.paused_ || !p.particles_.empty();
    };
    if (!withChildren) {
        return alive(*this);
    }
    const std::vector<ParticleSystem*> all = gameObject().GetComponentsInChildren<ParticleSystem>(true);
    return std::any_of(all.begin(), all.end(), [&](const ParticleSystem* p) { return alive(*p); });
}

void ParticleSystem::Emit(int count) {
    // With maxParticles 1000 and 995 alive, a request for 20 adds 5. The lower bound of 0 matters
    // when maxParticles was reduced below the live count, since std::clamp needs its low end not
    // above its high end.
    const int room = std::max(0, maxParticles - particleCount());
    particles_.insert(particles_.end(), static_cast<std::size_t>(std::clamp(count, 0, room)), 0.0f);
}

void ParticleSystem::Simulate(float dt) {
    if (paused_ || dt <= 0.0f) {
        return;
    }
    // Ageing comes before emission, so new particles start at age 0 and can take the room of those
    // that just expired.
    for (float& age : particles_) {
        age += dt;
    }
    std::erase_if(particles_, [this](float age) { return age >= startLifetime; });
    if (playing_ && !emitting_ && particles_.empty()) {
        playing_ = false;  // a finished cycle plays on until its last particle is gone
    }
    if (!isEmitting()) {
        return;
    }
    // A cycle that ends inside this step emits only up to its end, unless it starts again.
    float step = dt;
    if (!loop && time_ + step >= duration) {
        // With duration 5 and time 4.9, a step of 0.25 is cut to 0.1.
        step = std::max(0.0f, duration - time_);
        emitting_ = false;
    }
    time_ += step;
    if (loop && duration > 0.0f) {
        time_ = std::fmod(time_, duration);
    }
    if (emission.enabled && emission.rateOverTime > 0.0f) {
        // At 10 particles a second and steps of 0.016, each step owes 0.16; the seventh reaches
        // 1.12, emits one and carries 0.12 over.
        pending_ += emission.rateOverTime * step;
        const float whole = std::floor(pending_);
        pending_ -= whole;
        // Limiting the float first keeps the cast to int within range after a very long step.
        Emit(static_cast<int>(std::min(whole, static_cast<float>(maxParticles))));
    }
}

void ParticleSystem::Update() {
    Simulate(engine().time().deltaTime());
}

}  // namespace Platform
