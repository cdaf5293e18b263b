#include "presentation/sound/sound_manager.h"

namespace BrasskeepClient {

void SoundManager::PlayFxSoundAtPosition(std::string_view name, Platform::Vector3 /*position*/,
                                         float /*volume*/, float /*pitch*/) {
    fxSounds_.emplace_back(name);
}

void SoundManager::Play(Music music) {
    if (music_ == music) {
        return;
    }
    music_ = music;
    ++musicStarts_;
}

}  // namespace BrasskeepClient
