/*
 * Runs two small state machines, one for music and one for effects, each made of a mode, a step
 * and an elapsed time. The request methods record what is wanted and set the first step; update()
 * then carries out at most one step of each machine per frame. Music and effects share the master
 * volume but no step state, so a request on one side does not disturb the progress of the other. A
 * new request overwrites the fields of the one in progress instead of queuing behind it.
 */
#include "framework/KRSoundManager.h"

#include <new>

#include "data/KRLocalDataManager.h"
#include "engine/audio/AudioEngine.h"
#include "framework/KRSceneManager.h"

namespace kestro {

namespace {

constexpr const char* kMasterVolumeKey = "MASTER_VOLUME";

// Request modes and the steps within them. A step is carried out once per frame, so every
// change of step takes effect in the next frame.
constexpr int kModeIdle = 0;
constexpr int kModePlay = 2;
constexpr int kModeStop = 3;
// The values are labels, not an order. A play request runs 3, 4, 1, 2, 5 when music is already
// playing and 1, 2, 5 when none is; a music stop runs 3, 4, 5. Step 0 is the resting state and
// falls to the default case.
constexpr int kStepFadeIn = 1;
constexpr int kStepFadedIn = 2;
constexpr int kStepFadeOut = 3;
constexpr int kStepStopped = 4;
constexpr int kStepDone = 5;

engine::AudioEngine* audio() {
    return engine::AudioEngine::getInstance();
}

}  // namespace

KRSoundManager* KRSoundManager::s_pInstance = nullptr;

bool KRSoundManager::create() {
    return SingletonLifecycle<KRSoundManager>::create(s_pInstance);
}

void KRSoundManager::destroy() {
    SingletonLifecycle<KRSoundManager>::destroy(s_pInstance);
}

KRSoundManager::KRSoundManager() {
    _clear();
}

KRSoundManager::~KRSoundManager() {
    _destroy();
}

bool KRSoundManager::_init() {
    m_masterVolume =
        KRLocalDataManager::getInstance()->getFloatForKeyInRange(kMasterVolumeKey, 1.0f, 0.0f, 1.0f);
    // The fades advance through this registration; without it a request would stay at its first
    // step.
    if (KRSceneManager::s_pInstance != nullptr) {
        KRSceneManager::s_pInstance->registerUpdateListener(this);
    }
    setMasterVolume(m_masterVolume);
    m_bgmVolume = 1.0f;
    m_seVolume = 1.0f;
    m_bgmMode = kModeIdle;
    m_seMode = kModeIdle;
    return true;
}

void KRSoundManager::_clear() {
    m_seStopCallback = nullptr;
    m_bgmVolume = 1.0f;
    m_seVolume = 1.0f;
    m_masterVolume = 1.0f;
    m_bgmFileName.clear();
    m_lastSEFileName.clear();
    m_bgmLoop = false;
    m_bgmFadeDuration = 0.0f;
    m_bgmStep = 0;
    m_bgmMode = kModeIdle;
    m_bgmElapsed = 0.0f;
    m_seFadeDuration = 0.0f;
    m_seStep = 0;
    m_seMode = kModeIdle;
    m_seElapsed = 0.0f;
    m_bgmValue = 0.0f;
}

// The scene manager keeps a plain pointer to this listener, so the entry has to go before the
// object does.
void KRSoundManager::_finalize() {
    engine::AudioEngine::end();
    if (KRSceneManager::s_pInstance != nullptr) {
        KRSceneManager::s_pInstance->unRegisterUpdateListener(this);
    }
    _clear();
}

void KRSoundManager::_destroy() {}

// Takes effect at once on both channels. During a music fade the next step overwrites the music
// volume, scaled by the new master value.
void KRSoundManager::setMasterVolume(float volume) {
    m_masterVolume = volume;
    audio()->setBackgroundMusicVolume(volume);
    audio()->setEffectsVolume(volume);
    KRLocalDataManager::getInstance()->setFloatForKey(kMasterVolumeKey, volume);
}

void KRSoundManager::bgmPlay(const char* file, bool loop, float fadeDuration, float value) {
    m_bgmFileName = file != nullptr ? file : "";
    m_bgmLoop = loop;
    m_bgmFadeDuration = fadeDuration;
    m_bgmValue = value;
    // The new file name is already stored at this point. The old piece needs no name to fade out,
    // and kStepStopped later starts whatever m_bgmFileName then holds.
    if (audio()->isBackgroundMusicPlaying()) {
        m_bgmStep = kStepFadeOut;
    } else {
        audio()->playBackgroundMusic(m_bgmFileName, m_bgmLoop);
        // Starts silent, so that the fade-in raises the volume from zero.
        audio()->setBackgroundMusicVolume(0.0f);
        m_bgmStep = kStepFadeIn;
    }
    m_bgmMode = kModePlay;
    m_bgmElapsed = 0.0f;
}

// Only sets up the request; the music is stopped by later updates. With kModeStop, kStepStopped
// goes on to kStepDone instead of starting a file.
void KRSoundManager::bgmStop(float fadeDuration) {
    m_bgmFileName.clear();
    m_lastSEFileName.clear();
    m_bgmLoop = false;
    m_bgmStep = kStepFadeOut;
    m_bgmMode = kModeStop;
    m_bgmFadeDuration = fadeDuration;
    m_bgmElapsed = 0.0f;
}

void KRSoundManager::sePlay(const char* file, bool loop) {
    // With an effects volume of 0.5 and a master volume of 0.8 the gain is 0.4.
    sePlay(file, loop, m_seVolume * m_masterVolume);
}

void KRSoundManager::sePlay(const char* file, bool loop, float gain) {
    if (file == nullptr) {
        return;
    }
    m_lastSEFileName = file;
    audio()->playEffect(file, loop, 1.0f, 0.0f, gain);
}

void KRSoundManager::seStop(float fadeDuration, const std::function<void()>& callback) {
    m_seStopCallback = callback;
    m_seFadeDuration = fadeDuration;
    m_seElapsed = 0.0f;
    m_seStep = kStepFadeOut;
    m_seMode = kModeStop;
}

void KRSoundManager::pauseBGM() {
    audio()->pauseBackgroundMusic();
}
void KRSoundManager::resumeBGM() {
    audio()->resumeBackgroundMusic();
}
void KRSoundManager::pauseSE() {
    audio()->pauseAllEffects();
}
void KRSoundManager::resumeSE() {
    audio()->resumeAllEffects();
}

void KRSoundManager::update(float dt) {
    _updateSE(dt);
    _updateBGM(dt);
}

void KRSoundManager::_updateSE(float dt) {
    if (m_seMode != kModeStop) {
        return;
    }
    switch (m_seStep) {
        case kStepFadeOut: {
            if (m_seFadeDuration == 0.0f) {
                m_seStep = kStepDone;
                break;
            }
            m_seElapsed += dt;
            const float v = 1.0f - m_seElapsed / m_seFadeDuration;
            // A frame that overshoots the duration gives a negative factor, for instance 1.1 s of
            // a 1 s fade gives -0.1, so the volume is set to zero here instead of being computed.
            if (v < 0.0f) {
                audio()->setEffectsVolume(0.0f);
                m_seStep = kStepStopped;
            } else {
                audio()->setEffectsVolume(v * m_seVolume);
            }
            break;
        }
        case kStepStopped:
            audio()->stopAllEffects();
            m_seElapsed = 0.0f;
            m_seStep = kStepDone;
            break;
        case kStepDone: {
            audio()->setEffectsVolume(m_seVolume);
            // The machine is idle before the callback runs. A seStop made inside the callback sets
            // step and mode again, and nothing after the call overwrites them.
            m_seStep = 0;
            m_seMode = kModeIdle;
            // The callback may start another fade-out, which replaces m_seStopCallback.
            const std::function<void()> callback = m_seStopCallback;
            if (callback) {
                callback();
            }
            break;
        }
        default:
            break;
    }
}

// The factor falls linearly from 1 to 0: 0.5 s into a 2 s fade it is 0.75, which with a master
// volume of 0.8 sets 0.6. When the elapsed time equals the duration exactly, the volume is 0 but
// the result is still false, so the fade ends one frame later. A zero duration returns before the
// division.
bool KRSoundManager::_fadeOutBGM(float dt) {
    if (m_bgmFadeDuration == 0.0f) {
        return true;
    }
    m_bgmElapsed += dt;
    const float v = 1.0f - m_bgmElapsed / m_bgmFadeDuration;
    if (v < 0.0f) {
        audio()->setBackgroundMusicVolume(0.0f);
        return true;
    }
    audio()->setBackgroundMusicVolume(v * m_masterVolume);
    return false;
}

void KRSoundManager::_updateBGM(float dt) {
    if (m_bgmMode != kModePlay && m_bgmMode != kModeStop) {
        return;
    }
    switch (m_bgmStep) {
        case kStepFadeOut:
            // A stop without fade stops at once rather than leaving the music playing.
            if (_fadeOutBGM(dt)) {
                m_bgmStep = kStepStopped;
            }
            break;
        case kStepStopped:
            audio()->stopBackgroundMusic(false);
            // The fade-in uses the same counter, so it has to start again from zero.
            m_bgmElapsed = 0.0f;
            if (m_bgmMode == kModePlay) {
                audio()->playBackgroundMusic(m_bgmFileName, m_bgmLoop);
                audio()->setBackgroundMusicVolume(0.0f);
                m_bgmStep = kStepFadeIn;
            } else {
                m_bgmStep = kStepDone;
            }
            break;
        case kStepFadeIn: {
            // Avoids dividing by zero. The volume is still zero here; kStepFadedIn raises it to
            // the master volume in the next frame.
            if (m_bgmFadeDuration == 0.0f) {
                m_bgmStep = kStepFadedIn;
                break;
            }
            m_bgmElapsed += dt;
            const float t = m_bgmElapsed / m_bgmFadeDuration;
            if (t <= 1.0f) {
                audio()->setBackgroundMusicVolume(t * m_masterVolume);
            } else {
                audio()->setBackgroundMusicVolume(m_masterVolume);
                m_bgmStep = kStepFadedIn;
            }
            break;
        }
        case kStepFadedIn:
            audio()->setBackgroundMusicVolume(m_masterVolume);
            m_bgmElapsed = 0.0f;
            m_bgmStep = kStepDone;
            break;
        case kStepDone:
            // After a stop this lifts the channel from the zero left by the fade-out, so the music
            // volume matches the master volume again once the machine is idle.
            audio()->setBackgroundMusicVolume(m_masterVolume);
            m_bgmStep = 0;
            m_bgmMode = kModeIdle;
            break;
        default:
            break;
    }
}

}  // namespace kestro
