/*
 * Keeps a playback position for each source and moves it by unscaled frame time. Play, Pause, Stop
 * and SetTime only change the stored position and flags; Update does the moving, first the volume
 * fade, then the clip, which stops or wraps at its end. The listener's settings live in the
 * engine, so all its sources share one pause.
 */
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
    // With exceptions off, bad JSON gives a discarded value, which fails is_object() and ends in
    // the same invalid_argument as a bad length.
    const nlohmann::json doc = nlohmann::json::parse(*text, nullptr, false);
    if (!doc.is_object() || !doc.contains("length") || !doc["length"].is_number() ||
        !std::isfinite(doc["length"].get<double>()) || doc["length"].get<double>() < 0.0) {
        throw std::invalid_argument("Audio clip " + path +
                                    ": \"length\" must be a number of seconds, not negative");
    }
    auto clip = std::make_shared<AudioClip>();
    // "Sounds/step_01" gives "step_01". Without a slash, npos + 1 is 0 and the whole path is the
    // name.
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
    run_.playing = true;
    run_.paused = false;
    run_.time = pitch < 0.0f ? clip->length : 0.0;
}

void AudioSource::Stop() {
    run_.playing = false;
    run_.paused = false;
    run_.time = 0.0;
}

void AudioSource::Pause() {
    // Pausing a stopped source does nothing. A paused one keeps playing set and its time, so
    // UnPause resumes where it was.
    run_.paused = run_.playing;
}

void AudioSource::UnPause() {
    run_.paused = false;
}

void AudioSource::SetTime(float seconds) {
    const double length = clip != nullptr ? clip->length : 0.0;
    run_.time = std::isfinite(seconds) ? std::clamp<double>(seconds, 0.0, length) : 0.0;
}

void AudioSource::FadeVolume(float target, float seconds) {
    target = std::isfinite(target) ? std::clamp(target, 0.0f, 1.0f) : volume;
    // Written as a negation so that NaN also sets the volume at once.
    if (!(seconds > 0.0f)) {
        volume = target;
        run_.fade.reset();
        return;
    }
    // Starts from the current volume and replaces a running fade, so there is no jump.
    run_.fade = Fade{volume, target, seconds, 0.0};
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
    // Runs before the playing check, so a fade goes on while the source is paused or stopped. From
    // 1 to 0 over 2 s, 0.5 s gives k = 0.25 and volume 0.75.
    if (run_.fade) {
        run_.fade->elapsed += dt;
        const double k = std::min(run_.fade->elapsed / run_.fade->duration, 1.0);
        volume = run_.fade->from + (run_.fade->to - run_.fade->from) * static_cast<float>(k);
        if (k >= 1.0) {
            run_.fade.reset();
        }
    }
    if (!isPlaying() || clip == nullptr || (engine().audio().pause && !ignoreListenerPause)) {
        return;
    }
    const double rate = std::isfinite(pitch) ? std::clamp(pitch, -MAX_PITCH, MAX_PITCH) : 0.0f;
    const double length = clip->length;
    run_.time += dt * rate;
    // Forwards the clip ends at its length, backwards at its start.
    if (rate >= 0.0 ? run_.time < length : run_.time > 0.0) {
        return;
    }
    // A looping clip of length 0 stops too, as fmod by 0 would give NaN.
    if (!loop || length <= 0.0) {
        Stop();
        return;
    }
    // With length 4, time 5 wraps to 1; played backwards, -1 becomes 3.
    run_.time = std::fmod(run_.time, length);
    if (run_.time < 0.0) {
        run_.time += length;
    }
}

}  // namespace Platform
