// engine/audio: the music and effects channels of the game. Sound files are decoded whole with
// FFmpeg into 44.1 kHz stereo, mixed on the output's own thread and played through SDL2, or
// through a null output that consumes samples at the same pace when there is no audio device.
// Depends on engine/base (diagnostics) and engine/storage (sound files); nothing in it touches
// nodes.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/audio/AudioDecoder.h"
#include "engine/audio/AudioMixer.h"

namespace engine {

class AudioOutput;

// The game's two sound channels: one background music at a time, and any number of effects.
// Sounds are package resources (resolved by FileUtils) decoded on first use and kept until
// unloaded; a file that is missing or cannot be decoded plays silence after one line on
// standard error, and every call still updates the state the same way as for a real sound.
//
// Output: an SDL2 audio device, or the null output (no device, CI, or useNullOutput()) with the
// same state and timing. A non-looping sound stops being "playing" when its last sample has been
// consumed by the output.
//
// Main thread only (the output mixes on its own thread behind the mixer's lock).
class AudioEngine {
public:
    static AudioEngine* getInstance();
    // Stops everything and closes the output; the next getInstance() opens a new one.
    static void end();
    // Chooses the null output for instances created from now on (tests, headless runs).
    static void useNullOutput(bool useNull);
    bool isNullOutput() const;

    // --- Music ------------------------------------------------------------------------------------
    void preloadBackgroundMusic(const std::string& path);
    // Replaces the current music (from its start).
    void playBackgroundMusic(const std::string& path, bool loop = false);
    // Stops the music; `releaseData` also forgets its decoded data.
    void stopBackgroundMusic(bool releaseData = false);
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    // True while music sounds: started, not paused, not stopped and not run out.
    bool isBackgroundMusicPlaying() const;
    // 0 to 1; values outside are clamped.
    float getBackgroundMusicVolume() const;
    void setBackgroundMusicVolume(float volume);

    // --- Effects ----------------------------------------------------------------------------------
    // Starts an effect and returns its id (never 0, also for a sound that could not be
    // decoded). `pitch` scales the playback rate (1 = as recorded), `pan` from -1 (left) to 1
    // (right), `gain` multiplies the effects volume.
    unsigned playEffect(const std::string& path, bool loop = false, float pitch = 1.0f, float pan = 0.0f,
                        float gain = 1.0f);
    void stopEffect(unsigned id);
    void pauseEffect(unsigned id);
    void resumeEffect(unsigned id);
    void stopAllEffects();
    void pauseAllEffects();
    void resumeAllEffects();
    // Whether the effect still sounds or waits paused.
    bool isEffectPlaying(unsigned id) const;
    float getEffectsVolume() const;
    void setEffectsVolume(float volume);
    void preloadEffect(const std::string& path);
    void unloadEffect(const std::string& path);

    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;

private:
    AudioEngine();
    ~AudioEngine();
    // The decoded sound of `path`, decoded now when not yet loaded; an empty sound (silence of
    // no length) when it cannot be decoded, so that state keeps working.
    std::shared_ptr<const PcmData> load(const std::string& path);

    AudioMixer m_mixer;
    std::unique_ptr<AudioOutput> m_output;
    std::map<std::string, std::shared_ptr<const PcmData>> m_sounds;
    std::string m_musicPath;
    bool m_musicLoop = false;
    unsigned m_musicVoice = 0;
};

}  // namespace engine
