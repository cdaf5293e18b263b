/*
 * Simulates sound playback without any audio output: sources advance through a clip's length as
 * the engine steps, and the tests read the playing flag, position and volume. Clips are either
 * built in memory with a name and a length or loaded from JSON files in a temporary directory.
 * Playback and fades run on unscaled time, so setting the game's time scale to 0 must not hold
 * them.
 */
#include "platform/audio/audio.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/core/engine.h"
#include "tests/support/scoped_data_dir.h"

namespace Platform {
namespace {

std::shared_ptr<const AudioClip> Clip(float length) {
    auto clip = std::make_shared<AudioClip>();
    clip->name = "shot";
    clip->length = length;
    return clip;
}

TEST(AudioSource, PlayingFollowsTheClipLengthOverThePitchInUnscaledTime) {
    struct Case {
        const char* what;
        float length;
        float pitch;
        bool loop;
        float timeScale;
        int framesStillPlaying;  // frames of 0.125 s after which it still plays
        int framesToEnd;         // and after which it has ended (0: it never ends)
    };
    // A clip lasts its length divided by the absolute pitch. At pitch 2, 1 s takes 0.5 s, so it
    // still plays after 3 frames (0.375 s) and has ended after 4. In the clamped case 1.5 s at 3
    // also takes 0.5 s; an unclamped 8 would end within 2 frames. 0.125 is exact in binary, so the
    // frame sums meet the end without rounding.
    const Case cases[] = {
        {"1 s at pitch 2 ends after 0.5 s", 1.0f, 2.0f, false, 1.0f, 3, 4},
        {"1 s at pitch 1 ends after 1 s", 1.0f, 1.0f, false, 1.0f, 7, 8},
        {"1 s at pitch 0.5 ends after 2 s", 1.0f, 0.5f, false, 1.0f, 15, 16},
        {"the game's time scale changes nothing", 1.0f, 2.0f, false, 0.0f, 3, 4},
        {"backwards at pitch -2 also ends after 0.5 s", 1.0f, -2.0f, false, 1.0f, 3, 4},
        {"pitch is clamped to 3", 1.5f, 8.0f, false, 1.0f, 3, 4},
        {"a loop keeps playing", 1.0f, 2.0f, true, 1.0f, 40, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine engine;
        engine.time().SetTimeScale(c.timeScale);
        auto& source = engine.CreateObject("Speaker").AddComponent<AudioSource>();
        source.clip = Clip(c.length);
        source.pitch = c.pitch;
        source.loop = c.loop;
        source.Play();
        EXPECT_TRUE(source.isPlaying());
        engine.StepFrames(c.framesStillPlaying, 0.125f);
        EXPECT_TRUE(source.isPlaying());
        if (c.framesToEnd > 0) {
            // Steps just the remaining frames, since the engine has already run framesStillPlaying
            // of them.
            engine.StepFrames(c.framesToEnd - c.framesStillPlaying, 0.125f);
            EXPECT_FALSE(source.isPlaying());
            EXPECT_EQ(source.time(), 0.0f);
        }
    }
}

TEST(AudioSource, PauseAndTheListenersPauseHoldTheClipWhereItIs) {
    Engine engine;
    auto& source = engine.CreateObject("Speaker").AddComponent<AudioSource>();
    auto& music = engine.CreateObject("Music").AddComponent<AudioSource>();
    // Both sources share one clip object; the position belongs to the source, which lets one pause
    // while the other runs on.
    source.clip = music.clip = Clip(1.0f);
    music.ignoreListenerPause = true;
    source.Play();
    music.Play();
    engine.StepFrames(2, 0.125f);
    source.Pause();
    EXPECT_FALSE(source.isPlaying());
    engine.StepFrames(4, 0.125f);
    source.UnPause();
    // The 0.5 s spent paused adds nothing: the position is still the 0.25 s reached in the first
    // two frames.
    EXPECT_FLOAT_EQ(source.time(), 0.25f);

    AudioListener::SetPause(true);
    EXPECT_TRUE(AudioListener::pause());
    engine.StepFrames(2, 0.125f);
    EXPECT_FLOAT_EQ(source.time(), 0.25f);
    // The music got all 2 + 4 + 2 frames, which is exactly its 1 s, because it ignores the
    // listener's pause.
    EXPECT_FALSE(music.isPlaying());  // it ran on and ended
}

TEST(AudioSource, AFadeMovesTheVolumeOverUnscaledTimeAndNoClipMeansNoPlay) {
    Engine engine;
    engine.time().SetTimeScale(0.0f);
    auto& source = engine.CreateObject("Speaker").AddComponent<AudioSource>();
    source.Play();
    EXPECT_FALSE(source.isPlaying());
    source.volume = 0.8f;
    source.FadeVolume(0.0f, 1.0f);
    engine.StepFrames(2, 0.25f);
    // Half of the 1 s fade takes 0.8 to 0.4. The next three frames overshoot to 1.25 s, and the
    // volume must stop at the target instead of going below it.
    EXPECT_FLOAT_EQ(source.volume, 0.4f);
    engine.StepFrames(3, 0.25f);
    EXPECT_FLOAT_EQ(source.volume, 0.0f);
    // A fade of zero duration applies at once, without a frame in between.
    source.FadeVolume(0.6f, 0.0f);
    EXPECT_FLOAT_EQ(source.volume, 0.6f);
}

TEST(AudioSource, ACopyKeepsTheSettingsAndStartsSilentUnlessItPlaysOnWaking) {
    Engine engine;
    GameObject& speaker = engine.CreateObject("Speaker");
    auto& source = speaker.AddComponent<AudioSource>();
    source.clip = Clip(1.0f);
    source.pitch = 0.5f;
    source.playOnAwake = false;
    source.Play();
    engine.Step(0.5f);
    // The original is partway through its clip here, so a copy at position 0 shows that playback
    // state is not carried over while settings such as the pitch are.
    const AudioSource& silent = *engine.Instantiate(speaker).GetComponent<AudioSource>();
    EXPECT_FALSE(silent.isPlaying());
    EXPECT_EQ(silent.time(), 0.0f);
    EXPECT_FLOAT_EQ(silent.pitch, 0.5f);
    source.playOnAwake = true;
    EXPECT_TRUE(engine.Instantiate(speaker).GetComponent<AudioSource>()->isPlaying());
}

TEST(AudioClip, PackagedClipsLoadByPathAndBadOnesFailNamingThePath) {
    BrasskeepTest::TempDir packaged;
    packaged.Put("Sounds/step.json", R"({"length": 0.4})");
    packaged.Put("Sounds/bad.json", R"({"length": -1})");
    const auto step = AudioClip::Load(packaged.Path(), "Sounds/step");
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->name, "step");
    EXPECT_FLOAT_EQ(step->length, 0.4f);
    // A missing clip is an ordinary answer, nullptr. A file with bad content, or a path that
    // climbs out of the directory, throws instead.
    EXPECT_EQ(AudioClip::Load(packaged.Path(), "Sounds/none"), nullptr);
    try {
        AudioClip::Load(packaged.Path(), "Sounds/bad");
        ADD_FAILURE() << "a negative length was accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("Sounds/bad"), std::string::npos) << e.what();
    }
    EXPECT_THROW(AudioClip::Load(packaged.Path(), "../outside"), std::invalid_argument);
}

}  // namespace
}  // namespace Platform
