/*
 * Checks sound handling at three levels: files decoded to samples, samples mixed into a buffer,
 * and the engine that plays music and effects. The decoder and mixer are called directly, so their
 * results can be compared number by number. The engine runs with a null output but in real time,
 * so its tests sleep for longer than the 0.3 s sounds last and then ask what is still playing.
 * That output is chosen before the instance is fetched, and the engine is ended after each of
 * these tests.
 */
#include "engine/audio/AudioEngine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "engine/audio/AudioDecoder.h"
#include "engine/audio/AudioMixer.h"
#include "engine/base/Log.h"

namespace {

using engine::AudioEngine;
using namespace std::chrono_literals;

std::string media(const std::string& name) {
    return std::string(KESTRO_TEST_MEDIA_DIR) + "/" + name;
}

class AudioEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        AudioEngine::useNullOutput(true);
        audio = AudioEngine::getInstance();
    }
    void TearDown() override { AudioEngine::end(); }
    AudioEngine* audio = nullptr;
};

TEST(AudioDecoder, DecodesEveryShippedFormatToStereoAtTheMixRate) {
    for (const char* name : {"tone.mp3", "tone.m4a", "tone.wav", "tone.ogg"}) {
        auto pcm = engine::AudioDecoder::decodeFile(media(name));
        // Stops the test on failure, since the lines below read through pcm.
        ASSERT_TRUE(pcm) << name;
        // 0.3 seconds, give or take the encoders' padding.
        EXPECT_NEAR(pcm->durationSeconds(), 0.3, 0.06) << name;
        int16_t loudest = 0;
        for (int16_t sample : pcm->samples) {
            loudest = std::max<int16_t>(loudest, static_cast<int16_t>(std::abs(sample)));
        }
        // The right length alone would also fit silence; a peak above 1000 shows that the tone
        // itself came through.
        EXPECT_GT(loudest, 1000) << name;
    }
}

TEST(AudioDecoder, RefusesDamagedAndMissingFilesWithOneLine) {
    std::string mp3;
    {
        std::ifstream in(media("tone.mp3"), std::ios::binary);
        mp3.assign(std::istreambuf_iterator<char>(in), {});
    }
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"garbage", "this is not a sound file at all, just words"},
        {"a header only", mp3.substr(0, 40)},
        {"zeros", std::string(5000, '\0')},
    };
    for (const Case& c : cases) {
        // A new capture for each case, so that the count of one covers a single decode.
        engine::LogCapture logged;
        EXPECT_FALSE(engine::AudioDecoder::decode(c.bytes, c.name)) << c.name;
        EXPECT_EQ(logged.count(), 1u) << c.name << ": " << logged.text();
        EXPECT_TRUE(logged.contains(c.name)) << logged.text();
    }
    engine::LogCapture logged;
    EXPECT_FALSE(engine::AudioDecoder::decodeFile(media("absent.mp3")));
    EXPECT_TRUE(logged.contains("absent.mp3")) << logged.text();
}

TEST_F(AudioEngineTest, MusicPlaysPausesResumesLoopsAndStops) {
    ASSERT_TRUE(audio->isNullOutput());
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    audio->playBackgroundMusic(media("tone.mp3"), false);
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    audio->pauseBackgroundMusic();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    // Paused music does not run out.
    std::this_thread::sleep_for(450ms);
    audio->resumeBackgroundMusic();
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    // Without looping it ends after its 0.3 seconds (the margin is for a loaded machine).
    std::this_thread::sleep_for(800ms);
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());

    audio->playBackgroundMusic(media("tone.m4a"), true);
    // More than twice the length of the sound, so only looping can keep it playing.
    std::this_thread::sleep_for(700ms);
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    audio->setBackgroundMusicVolume(0.25f);
    EXPECT_FLOAT_EQ(audio->getBackgroundMusicVolume(), 0.25f);
    // Volumes above 1 are cut to 1.
    audio->setBackgroundMusicVolume(3.0f);
    EXPECT_FLOAT_EQ(audio->getBackgroundMusicVolume(), 1.0f);
    audio->stopBackgroundMusic(true);
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    // Stopped music stays stopped when resumed.
    audio->resumeBackgroundMusic();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
}

TEST_F(AudioEngineTest, EffectsHaveIdsAndChannelWideControls) {
    unsigned once = audio->playEffect(media("tone.m4a"), false, 1.0f, 0.0f, 1.0f);
    unsigned looped = audio->playEffect(media("tone.mp3"), true, 1.5f, -0.5f, 0.5f);
    // A started effect has an id other than 0, and two effects playing at once have different ids.
    EXPECT_NE(once, 0u);
    EXPECT_NE(looped, once);
    EXPECT_TRUE(audio->isEffectPlaying(once));
    audio->pauseAllEffects();
    std::this_thread::sleep_for(450ms);
    EXPECT_TRUE(audio->isEffectPlaying(once));  // paused, not run out
    audio->resumeAllEffects();
    // Long enough for the single effect to run out after the pause, while the looped one starts
    // over and goes on.
    std::this_thread::sleep_for(800ms);
    EXPECT_FALSE(audio->isEffectPlaying(once));
    EXPECT_TRUE(audio->isEffectPlaying(looped));
    audio->setEffectsVolume(0.5f);
    EXPECT_FLOAT_EQ(audio->getEffectsVolume(), 0.5f);
    audio->stopAllEffects();
    EXPECT_FALSE(audio->isEffectPlaying(looped));
}

// A missing file is logged but does not fail the call: the music reads as playing, and the effect
// gets an id that does too, so callers need no special path for it.
TEST_F(AudioEngineTest, UndecodableSoundsPlaySilenceWithTheSameStates) {
    engine::LogCapture logged;
    audio->playBackgroundMusic(media("absent.mp3"), false);
    unsigned effect = audio->playEffect(media("absent.m4a"));
    EXPECT_TRUE(logged.contains("absent.mp3")) << logged.text();
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    EXPECT_TRUE(audio->isEffectPlaying(effect));
    audio->stopBackgroundMusic();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
}

TEST(AudioMixer, MixesPanGainVolumeAndPitch) {
    auto pcm = std::make_shared<engine::PcmData>();
    // Samples are interleaved left and right, so 200 of them make 100 frames. 16384 / 32768 is
    // 0.5, and the channel volume of 0.5 brings that to 0.25.
    pcm->samples.assign(200, 16384);  // 100 frames at half scale
    engine::AudioMixer mixer;
    mixer.setChannelVolume(engine::AudioMixer::Channel::Effects, 0.5f);
    unsigned id = mixer.play(engine::AudioMixer::Channel::Effects, pcm, false, 2.0f, 1.0f, 1.0f);
    std::vector<float> out(120, 0.0f);
    mixer.mix(out.data(), 60);
    // Panned right: the left side is silent, the right at half volume of half scale.
    EXPECT_FLOAT_EQ(out[0], 0.0f);
    EXPECT_FLOAT_EQ(out[1], 0.25f);
    // At pitch 2 the 100 frames last 50 output frames.
    EXPECT_FLOAT_EQ(out[2 * 49 + 1], 0.25f);
    // The right sample of frame n is at 2n + 1. Frame 50 is the first one after the sound has run
    // out, and the same mix call that passes the end also makes the id inactive.
    EXPECT_FLOAT_EQ(out[2 * 50 + 1], 0.0f);
    EXPECT_FALSE(mixer.isActive(id));
}

}  // namespace
