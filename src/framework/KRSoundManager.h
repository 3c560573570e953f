#pragma once

#include <functional>
#include <string>

#include "data/SingletonLifecycle.h"

#include "framework/KRUpdateListener.h"

namespace kestro {

// Background music and sound effects over the engine's audio engine (two channels: music and
// effects). Adds a master volume kept in the local setting "MASTER_VOLUME", fade-in and fade-out
// of the music (a cross-fade when another piece is asked for while one plays), a fade-out of all
// effects with a completion callback, and pause and resume for the offer wall.
//
// The fades advance in update(), which the scene manager calls once per frame: create the
// manager after KRLocalDataManager and KRSceneManager. A file the audio engine cannot play is
// not noticed here; the state machines run their steps regardless. Main thread only.
class KRSoundManager : public KRUpdateListener {
public:
    static KRSoundManager* s_pInstance;

    // Does nothing when the instance exists; returns whether one exists afterwards.
    static bool create();
    // Ends the audio engine and unregisters from the scene manager.
    static void destroy();

    // Sets the music and effects volumes of the audio engine and stores the value.
    void setMasterVolume(float volume);
    float getMasterVolume() const { return m_masterVolume; }
    void setBGMVolume(float volume) { m_bgmVolume = volume; }
    void setSEVolume(float volume) { m_seVolume = volume; }

    // Requests `file` with a fade of `fadeDuration` seconds; when music plays, the old piece
    // fades out first and the new one fades in over the same length. `value` is kept with the
    // request and changes nothing. A new request replaces the one in progress.
    void bgmPlay(const char* file, bool loop, float fadeDuration, float value);
    // Fades the music out over `fadeDuration` seconds and stops it.
    void bgmStop(float fadeDuration);
    // The file of the current or requested music; empty from the moment of a stop.
    std::string getBGMFileName() const { return m_bgmFileName; }

    // Plays an effect at the effects volume times the master volume (or at `gain`), pitch 1, pan 0.
    void sePlay(const char* file, bool loop);
    void sePlay(const char* file, bool loop, float gain);
    // The file of the effect started last (empty before the first).
    const std::string& getLastSEFileName() const { return m_lastSEFileName; }
    // Fades every effect out over `fadeDuration` seconds, stops them, puts the effects volume
    // back to the one set by setSEVolume and calls `callback` (which replaces one still pending).
    void seStop(float fadeDuration, const std::function<void()>& callback);

    // Whether a music request or an effects fade-out is still being carried out.
    bool isBGMBusy() const { return m_bgmMode != 0; }
    bool isSEBusy() const { return m_seMode != 0; }

    void pauseBGM();
    void resumeBGM();
    void pauseSE();
    void resumeSE();

    void update(float dt) override;

    KRSoundManager(const KRSoundManager&) = delete;
    KRSoundManager& operator=(const KRSoundManager&) = delete;

private:
    friend class SingletonLifecycle<KRSoundManager>;
    KRSoundManager();
    virtual ~KRSoundManager();
    bool _init();
    void _clear();
    void _finalize();
    void _destroy();
    void _updateSE(float dt);
    void _updateBGM(float dt);
    // The music's fade-out step; true when it has finished (volume 0).
    bool _fadeOutBGM(float dt);

    std::function<void()> m_seStopCallback;
    float m_bgmVolume;
    float m_seVolume;
    float m_masterVolume;
    std::string m_bgmFileName;
    std::string m_lastSEFileName;
    bool m_bgmLoop;
    float m_bgmFadeDuration;
    int m_bgmStep;
    int m_bgmMode;
    float m_bgmElapsed;
    float m_seFadeDuration;
    int m_seStep;
    int m_seMode;
    float m_seElapsed;
    float m_bgmValue;
};

}  // namespace kestro
