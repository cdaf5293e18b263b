#include "platform/audio/audio.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/core/engine.h"
#include "platform/resources/packaged_files.h"

namespace Platform {

std::shared_ptr<const AudioClip> AudioClip::Load(const std::filesystem::path& packagedDir,
                                                 const std::string& path) {
    const std::optional<std::string> text = PackagedFiles::Read(packagedDir, path + ".json");
    if (!text) {
        return nullptr;
    }
    const nlohmann::json doc = nlohmann::json::parse(*text, nullptr, false);
    if (!doc.is_object() || !doc.contains("length") || !doc["length"].is_number() ||
        !std::isfinite(doc["length"].get<double>()) || doc["length"].get<double>() < 0.0) {
        throw std::invalid_argument("Audio clip " + path +
                                    ": \"length\" must be a number of seconds, not negative");
    }
    auto clip = std::make_shared<AudioClip>();
    clip->name = path.substr(path.find_last_of('/') + 1);
    clip->length = doc["length"].get<float>();
    return clip;
}

bool AudioListener::pause() {
    return Engine::Current().audio().pause;
}
void AudioListener::SetPause(bool paused) {
    Engine::Current().audio().pause = paused;
}
float AudioListener::volume() {
    return Engine::Current().audio().volume;
}
void AudioListener::SetVolume(float volume) {
    Engine::Current().audio().volume = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 1.0f;
}

void AudioSource::Play() {
    if (clip == nullptr) {
        return;
    }
    playing_ = true;
    paused_ = false;
    time_ = pitch < 0.0f ? clip->length : 0.0;
}

void AudioSource::Stop() {
    playing_ = false;
    paused_ = false;
    time_ = 0.0;
}

void AudioSource::Pause() {
    paused_ = playing_;
}

void AudioSource::UnPause() {
    paused_ = false;
}

void AudioSource::SetTime(float seconds) {
    const double length = clip != nullptr ? clip->length : 0.0;
    time_ = std::isfinite(seconds) ? std::clamp<double>(seconds, 0.0, length) : 0.0;
}

void AudioSource::FadeVolume(float target, float seconds) {
    target = std::isfinite(target) ? std::clamp(target, 0.0f, 1.0f) : volume;
    if (!(seconds > 0.0f)) {
        volume = target;
        fade_.reset();
        return;
    }
    fade_ = Fade{volume, target, seconds, 0.0};
}

void AudioSource::OnEnable() {
    if (playOnAwake) {
        Play();
    }
}

void AudioSource::OnDisable() {
    Stop();
}

void AudioSource::Update() {
    const double dt = engine().time().unscaledDeltaTime();
    if (fade_) {
        fade_->elapsed += dt;
        const double k = std::min(fade_->elapsed / fade_->duration, 1.0);
        volume = fade_->from + (fade_->to - fade_->from) * static_cast<float>(k);
        if (k >= 1.0) {
            fade_.reset();
        }
    }
    if (!isPlaying() || clip == nullptr || (engine().audio().pause && !ignoreListenerPause)) {
        return;
    }
    const double rate = std::isfinite(pitch) ? std::clamp(pitch, -MAX_PITCH, MAX_PITCH) : 0.0f;
    const double length = clip->length;
    time_ += dt * rate;
    // Forwards the clip ends at its length, backwards at its start.
    if (rate >= 0.0 ? time_ < length : time_ > 0.0) {
        return;
    }
    if (!loop || length <= 0.0) {
        Stop();
        return;
    }
    time_ = std::fmod(time_, length);
    if (time_ < 0.0) {
        time_ += length;
    }
}

}  // namespace Platform
