#pragma once

#include <atomic>
#include <memory>
#include <thread>

namespace engine {

class AudioMixer;

// Where mixed sound goes: an SDL2 audio device, or nowhere at the same pace. Either pulls
// 44.1 kHz stereo from the mixer on a thread of its own from start() to stop().
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    // The SDL2 device, or the null output when SDL has no audio device (or `forceNull`).
    static std::unique_ptr<AudioOutput> create(AudioMixer& mixer, bool forceNull);
    virtual bool isNull() const = 0;
};

// Consumes the mix in 10 ms steps of the wall clock, so that sounds last as long as they would
// on a device: a 0.3 second effect stops sounding 0.3 seconds after it started.
class NullAudioOutput : public AudioOutput {
public:
    explicit NullAudioOutput(AudioMixer& mixer);
    ~NullAudioOutput() override;
    bool isNull() const override { return true; }

private:
    AudioMixer& m_mixer;
    std::atomic<bool> m_running{true};
    std::thread m_thread;
};

}  // namespace engine
