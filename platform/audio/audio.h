#pragma once
// Audio without sound: sources play clips in time, so whether a source is playing, where in its
// clip it is and when it ends follow the clip's length and the pitch, as a player would hear them.
// Nothing is heard. Sources count real (unscaled) frame time, as sound does when the game slows.
//
// Each frame a playing source moves unscaled time x pitch through its clip; at the end it stops
// (time back to 0) or, looping, wraps. A negative pitch plays backwards from the end. The
// listener's pause holds every source that does not ignore it.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/audio/audio_listener_state.h"
#include "platform/scene/component.h"

namespace Platform {

struct AudioClip {
    std::string name;
    float length = 0.0f;  // seconds at pitch 1

    // A clip of the packaged folder by path ("Sounds/step_01" reads
    // "<packaged>/Sounds/step_01.json": {"length": 0.4}); nothing when there is no such file.
    // Throws std::invalid_argument for a bad path or file.
    static std::shared_ptr<const AudioClip> Load(const std::filesystem::path& packagedDir,
                                                 const std::string& path);
};

// Marks the object that hears; the settings it reads are the engine's (Engine::audio()).
class AudioListener : public Component {
  public:
    static bool pause();
    static void SetPause(bool paused);
    static float volume();
    static void SetVolume(float volume);
};

class AudioSource : public Component {
  public:
    static constexpr float MAX_PITCH = 3.0f;

    std::shared_ptr<const AudioClip> clip;
    float volume = 1.0f;
    float pitch = 1.0f;  // clamped to [-MAX_PITCH, MAX_PITCH] as it plays
    bool loop = false;
    bool mute = false;
    bool playOnAwake = true;
    bool ignoreListenerPause = false;
    float spatialBlend = 0.0f;
    float minDistance = 1.0f;
    float maxDistance = 500.0f;

    // From the start of the clip (the end, at a negative pitch); nothing without a clip.
    void Play();
    void Stop();
    void Pause();
    void UnPause();
    bool isPlaying() const { return run_.playing && !run_.paused; }
    // Seconds into the clip.
    float time() const { return static_cast<float>(run_.time); }
    void SetTime(float seconds);
    // Moves volume to target over seconds of unscaled time; 0 seconds sets it at once.
    void FadeVolume(float target, float seconds);

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

  private:
    struct Fade {
        float from = 0.0f;
        float to = 0.0f;
        double duration = 0.0;
        double elapsed = 0.0;
    };
    // Where the source is in its clip; a copy of the source starts silent.
    struct Playback {
        double time = 0.0;
        bool playing = false;
        bool paused = false;
        std::optional<Fade> fade;
        Playback() = default;
        Playback(const Playback&) {}
        Playback& operator=(const Playback&) {
            *this = Playback();
            return *this;
        }
        Playback& operator=(Playback&&) = default;
    };
    Playback run_;
};

}  // namespace Platform
