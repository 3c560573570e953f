// KRSoundManager on the null audio output: music fades and cross-fades, stops, the effects
// fade-out with its callback, and the stored master volume.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "FrameworkTestSupport.h"
#include "data/KRLocalDataManager.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/storage/FileUtils.h"
#include "engine/storage/KeyValueStore.h"
#include "framework/KRSoundManager.h"
#include "story/GameManager.h"
#include "tests/support/TempDirectory.h"

namespace kestro_test {
namespace {

using kestro::KRSoundManager;

// A mono 16-bit PCM WAV file of `seconds` of a quiet tone.
void writeWav(const std::string& path, double seconds) {
    // The sizes in the header all follow from this count: 3.0 seconds at 22050 Hz give 66150
    // samples, hence 132300 bytes of sound data.
    const uint32_t rate = 22050;
    const uint32_t samples = static_cast<uint32_t>(rate * seconds);
    std::ofstream out(path, std::ios::binary);
    // The two helpers copy the value's bytes as they lie in memory, so the header comes out right
    // only on a little-endian machine, the byte order WAV uses.
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
    // for the data chunk's header make 36, plus two bytes per sample.
    u32(36 + samples * 2);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(samples * 2);
    for (uint32_t i = 0; i < samples; ++i) {
        // The cast goes through int16_t because converting a negative double straight to an
        // unsigned type is undefined; the second cast then keeps the bit pattern.
        u16(static_cast<uint16_t>(static_cast<int16_t>(std::sin(i * 0.05) * 3000)));
    }
}

// Each test gets its own writable folder and sound files, and a fresh sound manager. The frame
// counts in the tests take 60 frames as one second, so step(30) lands in the middle of a
// one-second fade.
class KRSoundManagerTest : public KRSceneManagerTest {
protected:
    void SetUp() override {
        m_savedWritable = engine::FileUtils::getInstance()->getWritablePath();
        engine::FileUtils::getInstance()->setWritablePath(m_writable.path());
        engine::KeyValueStore::getInstance()->reload();
        // An ofstream does not create missing folders, so these must exist before the files are
        // written. The names are appended directly, which relies on path() ending in a separator.
        for (const char* folder : {"bgm", "se"}) {
            std::filesystem::create_directories(m_resources.path() + folder);
        }
        for (const char* file : {"bgm/main.wav", "bgm/other.wav", "se/loop.wav"}) {
            writeWav(m_resources.path() + file, 3.0);
        }
        engine::FileUtils::getInstance()->setSearchPaths({m_resources.path()});
        engine::AudioEngine::useNullOutput(true);
        // Local data comes before the sound manager, which keeps its master volume there under
        // "MASTER_VOLUME". TearDown takes the managers down in the opposite order.
        ASSERT_TRUE(KRLocalDataManager::create());
        KRSceneManagerTest::SetUp();
        ASSERT_TRUE(KRSoundManager::create());
        sound = KRSoundManager::s_pInstance;
    }
    void TearDown() override {
        KRSoundManager::destroy();
        KRSceneManagerTest::TearDown();
        KRLocalDataManager::destroy();
        engine::AudioEngine::end();
        engine::FileUtils::getInstance()->setSearchPaths({});
        // The engine's singletons outlive the fixture, so the old path is put back and the store
        // reloaded; otherwise later tests would go on using this test's folder.
        engine::FileUtils::getInstance()->setWritablePath(m_savedWritable);
        engine::KeyValueStore::getInstance()->reload();
    }
    static engine::AudioEngine* audio() { return engine::AudioEngine::getInstance(); }
    float musicVolume() const { return audio()->getBackgroundMusicVolume(); }
    // Steps until the music request is done; the frames it took.
    int stepUntilBGMIdle() {
        // The limit of 600 frames, ten seconds, turns a request that never finishes into a failed
        // expectation instead of a hanging test.
        int frames = 0;
        while (sound->isBGMBusy() && frames < 600) {
            step();
            ++frames;
        }
        return frames;
    }

    // Not owned, and not updated when a test destroys and recreates the manager; such a test must
    // go through s_pInstance afterwards.
    KRSoundManager* sound = nullptr;

private:
    // As members, both folders outlive TearDown, which still needs the paths' users shut down
    // first.
    TempDirectory m_writable;
    TempDirectory m_resources;
    std::string m_savedWritable;
};

TEST_F(KRSoundManagerTest, MusicFadesInOverTheFadeDuration) {
    sound->setMasterVolume(0.8f);
    sound->bgmPlay("bgm/main.wav", true, 1.0f, 1.0f);
    EXPECT_TRUE(audio()->isBackgroundMusicPlaying());
    EXPECT_FLOAT_EQ(musicVolume(), 0.0f);
    step(30);
    // Fade progress and master volume multiply: 30 of 60 frames at 0.8 give 0.4.
    EXPECT_NEAR(musicVolume(), 0.5f * 0.8f, 0.01f);
    step(30);
    EXPECT_NEAR(musicVolume(), 0.8f, 0.01f);
    // Past the second: full volume, then two more frames to become idle.
    const int frames = stepUntilBGMIdle();
    EXPECT_GE(frames, 2);
    EXPECT_LE(frames, 4);
    EXPECT_FLOAT_EQ(musicVolume(), 0.8f);
    EXPECT_EQ(sound->getBGMFileName(), "bgm/main.wav");
}

TEST_F(KRSoundManagerTest, AnotherPieceFadesTheOldOneOutFirst) {
    sound->bgmPlay("bgm/main.wav", true, 0.0f, 1.0f);
    stepUntilBGMIdle();
    EXPECT_FLOAT_EQ(musicVolume(), 1.0f);
    sound->bgmPlay("bgm/other.wav", true, 0.5f, 1.0f);
    // The name already belongs to the requested piece while the old one is still fading out.
    EXPECT_EQ(sound->getBGMFileName(), "bgm/other.wav");
    float previous = musicVolume();
    int frame = 0;
    for (; frame < 40 && musicVolume() > 0.0f; ++frame) {
        step();
        EXPECT_LE(musicVolume(), previous);
        previous = musicVolume();
    }
    EXPECT_FLOAT_EQ(musicVolume(), 0.0f);
    EXPECT_GE(frame, 30);  // half a second of fading out
    // Fifteen of the 30 fade-in frames would reach about 0.5; the bound of 0.3 below leaves room
    // for the frames spent on changing pieces.
    for (int i = 0; i < 15; ++i) {
        step();
        EXPECT_GE(musicVolume(), previous);
        previous = musicVolume();
    }
    EXPECT_GT(musicVolume(), 0.3f);
    EXPECT_TRUE(audio()->isBackgroundMusicPlaying());
    stepUntilBGMIdle();
    EXPECT_FLOAT_EQ(musicVolume(), 1.0f);
}

TEST_F(KRSoundManagerTest, StopFadesOutAndRestoresTheVolume) {
    // The second round reuses the same manager, so it also shows that music can start again at
    // full volume after a stop.
    for (const float fade : {1.0f, 0.0f}) {
        SCOPED_TRACE(fade);
        sound->bgmPlay("bgm/main.wav", true, 0.0f, 1.0f);
        stepUntilBGMIdle();
        ASSERT_TRUE(audio()->isBackgroundMusicPlaying());
        sound->bgmStop(fade);
        EXPECT_EQ(sound->getBGMFileName(), "");
        step(static_cast<int>(fade * 30));
        if (fade > 0) {
            EXPECT_NEAR(musicVolume(), 0.5f, 0.02f);
        }
        stepUntilBGMIdle();
        // A stop without fade stops too, rather than leaving the music playing.
        EXPECT_FALSE(audio()->isBackgroundMusicPlaying());
        // The fade ended at silence, so without this restoring the next reader of the volume would
        // find 0.
        EXPECT_FLOAT_EQ(musicVolume(), 1.0f);
    }
}

TEST_F(KRSoundManagerTest, EffectsFadeOutStopThemAndCallBackOnce) {
    sound->setSEVolume(0.6f);
    const unsigned id = audio()->playEffect("se/loop.wav", true);
    int calls = 0;
    // Adding 100 makes a wrong call visible: if this replaced callback ran as well, the total
    // would be 101 rather than 1.
    sound->seStop(5.0f, [&]() { calls += 100; });
    sound->seStop(1.0f, [&]() { ++calls; });  // replaces the pending callback
    step(30);
    EXPECT_NEAR(audio()->getEffectsVolume(), 0.5f * 0.6f, 0.01f);
    EXPECT_TRUE(audio()->isEffectPlaying(id));
    int frames = 0;
    while (sound->isSEBusy() && frames < 200) {
        step();
        ++frames;
    }
    // About 30 frames of the one-second fade remain here, with four to spare; had the first
    // request's five seconds stayed in force, the loop would run far longer.
    EXPECT_LE(frames, 34);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(audio()->isEffectPlaying(id));
    EXPECT_FLOAT_EQ(audio()->getEffectsVolume(), 0.6f);  // seVolume, not the master volume
    step(10);
    EXPECT_EQ(calls, 1);
}

TEST_F(KRSoundManagerTest, MasterVolumeIsStoredAndReadBackAtTheNextStart) {
    sound->setMasterVolume(0.5f);
    EXPECT_FLOAT_EQ(audio()->getBackgroundMusicVolume(), 0.5f);
    EXPECT_FLOAT_EQ(audio()->getEffectsVolume(), 0.5f);
    EXPECT_FLOAT_EQ(KRLocalDataManager::getInstance()->getFloatForKey("MASTER_VOLUME", 1.0f), 0.5f);
    // Destroying the manager and reloading the store imitates a restart, so the new manager has to
    // take its volume from the stored value.
    KRSoundManager::destroy();
    engine::KeyValueStore::getInstance()->reload();
    ASSERT_TRUE(KRSoundManager::create());
    EXPECT_FLOAT_EQ(KRSoundManager::s_pInstance->getMasterVolume(), 0.5f);
    EXPECT_FLOAT_EQ(audio()->getBackgroundMusicVolume(), 0.5f);
}

TEST_F(KRSoundManagerTest, MenuSoundsPlayOnceAsEffects) {
    // The content is WAV despite the .m4a names, so the test needs no AAC encoder. The first
    // search path is the resource folder given in SetUp, whose member is private to the fixture.
    for (const char* file : {"se/ket.m4a", "se/but.m4a"}) {
        writeWav(engine::FileUtils::getInstance()->getSearchPaths()[0] + file, 0.2);
    }
    engine::LogCapture logged;
    GameManager::playConfirmSE();
    GameManager::playCancelSE();
    EXPECT_EQ(logged.count(), 0u) << logged.text();  // both files were found and decoded
    step(60);
    EXPECT_FALSE(sound->isSEBusy());
}

}  // namespace
}  // namespace kestro_test
