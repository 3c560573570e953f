#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "engine/audio/AudioDecoder.h"

namespace engine {

// The voices that are sounding and their mix. The main thread starts, changes and stops voices;
// the output's thread calls mix(). Every operation takes one mutex, held only for the few
// microseconds the operation lasts.
class AudioMixer {
public:
    enum class Channel { Music, Effects };

    // Starts a voice and returns its id (never 0).
    unsigned play(Channel channel, std::shared_ptr<const PcmData> data, bool loop, float pitch, float pan,
                  float gain);
    void stop(unsigned id);
    void setPaused(unsigned id, bool paused);
    void stopChannel(Channel channel);
    void setChannelPaused(Channel channel, bool paused);
    void setChannelVolume(Channel channel, float volume);
    float getChannelVolume(Channel channel) const;

    // Whether the voice exists and has not finished (paused voices count as sounding).
    bool isActive(unsigned id) const;
    bool isPaused(unsigned id) const;

    // Adds `frames` stereo frames of every unpaused voice into `out` (interleaved floats, which
    // the caller has zeroed) and advances them; finished voices are dropped.
    void mix(float* out, size_t frames);

private:
    struct Voice {
        unsigned id;
        Channel channel;
        std::shared_ptr<const PcmData> data;
        double position = 0;  // frames into the data
        bool loop;
        float pitch;
        float gainLeft;
        float gainRight;
        bool paused = false;
    };
    Voice* find(unsigned id);
    const Voice* find(unsigned id) const;

    mutable std::mutex m_mutex;
    std::vector<Voice> m_voices;
    unsigned m_nextId = 1;
    float m_musicVolume = 1.0f;
    float m_effectsVolume = 1.0f;
};

}  // namespace engine
