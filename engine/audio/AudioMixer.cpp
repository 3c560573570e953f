/*
 * Keeps the list of sounding voices and sums them into the buffer that an output hands in. play()
 * turns pan, gain and pitch into two side gains and a step size, which mix() uses to add samples
 * and move each voice on. A voice leaves the list when it is stopped or when mix() runs it past
 * its end, and its id then finds nothing. The public methods take the lock, while find() relies on
 * its caller holding it.
 */
#include "engine/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>

namespace engine {

unsigned AudioMixer::play(Channel channel, std::shared_ptr<const PcmData> data, bool loop, float pitch,
                          float pan, float gain) {
    std::lock_guard<std::mutex> lock(m_mutex);
    unsigned id = m_nextId++;
    // The counter wraps to 0 after the largest unsigned value, so 0 is skipped.
    if (m_nextId == 0) {
        m_nextId = 1;
    }
    // Outside this range 1 - pan or 1 + pan would turn negative and invert that side. With gain 1
    // and pan 0.5, left gets 0.5 and right stays at 1.
    pan = std::clamp(pan, -1.0f, 1.0f);
    gain = std::max(gain, 0.0f);
    // Linear pan that keeps the centre at full level on both sides.
    float left = gain * std::min(1.0f, 1.0f - pan);
    float right = gain * std::min(1.0f, 1.0f + pan);
    // A zero rate would never reach the end and a negative one would step before the first frame,
    // so a pitch of 0.01 or less plays at normal speed.
    float rate = pitch > 0.01f ? pitch : 1.0f;
    m_voices.push_back(Voice{id, channel, std::move(data), 0, loop, rate, left, right});
    return id;
}

// Takes no lock, as the mutex is not recursive. The pointer is good only until m_voices changes,
// so it must not be kept beyond the caller's lock.
AudioMixer::Voice* AudioMixer::find(unsigned id) {
    for (Voice& voice : m_voices) {
        if (voice.id == id) {
            return &voice;
        }
    }
    return nullptr;
}

const AudioMixer::Voice* AudioMixer::find(unsigned id) const {
    return const_cast<AudioMixer*>(this)->find(id);
}

void AudioMixer::stop(unsigned id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::erase_if(m_voices, [id](const Voice& voice) { return voice.id == id; });
}

void AudioMixer::setPaused(unsigned id, bool paused) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (Voice* voice = find(id)) {
        voice->paused = paused;
    }
}

void AudioMixer::stopChannel(Channel channel) {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::erase_if(m_voices, [channel](const Voice& voice) { return voice.channel == channel; });
}

// Affects only the voices present now; one started later on the channel begins unpaused.
void AudioMixer::setChannelPaused(Channel channel, bool paused) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (Voice& voice : m_voices) {
        if (voice.channel == channel) {
            voice.paused = paused;
        }
    }
}

void AudioMixer::setChannelVolume(Channel channel, float volume) {
    std::lock_guard<std::mutex> lock(m_mutex);
    volume = std::clamp(volume, 0.0f, 1.0f);
    (channel == Channel::Music ? m_musicVolume : m_effectsVolume) = volume;
}

float AudioMixer::getChannelVolume(Channel channel) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return channel == Channel::Music ? m_musicVolume : m_effectsVolume;
}

bool AudioMixer::isActive(unsigned id) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return find(id) != nullptr;
}

bool AudioMixer::isPaused(unsigned id) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const Voice* voice = find(id);
    return voice != nullptr && voice->paused;
}

void AudioMixer::mix(float* out, size_t frames) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (Voice& voice : m_voices) {
        if (voice.paused) {
            continue;
        }
        const std::vector<int16_t>& samples = voice.data->samples;
        const double length = static_cast<double>(voice.data->frameCount());
        float volume = voice.channel == Channel::Music ? m_musicVolume : m_effectsVolume;
        float left = voice.gainLeft * volume / 32768.0f;
        float right = voice.gainRight * volume / 32768.0f;
        for (size_t i = 0; i < frames; ++i) {
            if (voice.position >= length) {
                if (!voice.loop) {
                    break;
                }
                // Keeping the overshoot holds a loop in time: with 100 frames, position 100.5
                // continues at 0.5.
                voice.position = std::fmod(voice.position, length);
            }
            // Reads the frame at or before the position without interpolating: pitch 1.5 reads
            // frames 0, 1, 3, 4, 6.
            auto frame = static_cast<size_t>(voice.position);
            out[i * 2] += static_cast<float>(samples[frame * 2]) * left;
            out[i * 2 + 1] += static_cast<float>(samples[frame * 2 + 1]) * right;
            voice.position += voice.pitch;
        }
    }
    std::erase_if(m_voices, [](const Voice& voice) {
        return !voice.loop && voice.position >= static_cast<double>(voice.data->frameCount());
    });
}

}  // namespace engine
