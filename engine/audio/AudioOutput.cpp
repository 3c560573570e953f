/*
 * Pulls mixed sound from the AudioMixer on a separate thread, either through SDL's device callback
 * or through a timed loop that discards the samples. create() tries SDL first unless told not to,
 * and otherwise falls back to the timed loop. Both outputs zero the buffer before calling mix(),
 * which only adds to it. Both also hold a reference to the mixer, which must therefore outlive
 * them.
 */
#include "engine/audio/AudioOutput_internal.h"

#include <chrono>
#include <cstring>
#include <vector>

#include <SDL2/SDL.h>

#include "engine/audio/AudioDecoder.h"
#include "engine/audio/AudioMixer.h"

namespace engine {

namespace {

// An SDL2 audio device in float stereo, fed from SDL's callback thread.
class SdlAudioOutput : public AudioOutput {
public:
    // Null when SDL cannot open an audio device.
    static std::unique_ptr<SdlAudioOutput> open(AudioMixer& mixer);
    ~SdlAudioOutput() override;
    bool isNull() const override { return false; }

private:
    explicit SdlAudioOutput(AudioMixer& mixer) : m_mixer(mixer) {}
    static void callback(void* userData, Uint8* stream, int length);

    AudioMixer& m_mixer;
    SDL_AudioDeviceID m_device = 0;
};

}  // namespace

std::unique_ptr<AudioOutput> AudioOutput::create(AudioMixer& mixer, bool forceNull) {
    if (!forceNull) {
        if (std::unique_ptr<SdlAudioOutput> device = SdlAudioOutput::open(mixer)) {
            return device;
        }
    }
    return std::make_unique<NullAudioOutput>(mixer);
}

NullAudioOutput::NullAudioOutput(AudioMixer& mixer) : m_mixer(mixer) {
    m_thread = std::thread([this] {
        constexpr auto kStep = std::chrono::milliseconds(10);
        // 44100 / 100 gives 441 frames per step, so the buffer holds 882 floats.
        constexpr size_t kFrames = PcmData::kSampleRate / 100;
        std::vector<float> buffer(kFrames * 2);
        auto next = std::chrono::steady_clock::now();
        while (m_running.load()) {
            // Stepping along a fixed schedule, rather than sleeping 10 ms after each mix, keeps
            // the mixing time from adding up as drift.
            next += kStep;
            std::fill(buffer.begin(), buffer.end(), 0.0f);
            m_mixer.mix(buffer.data(), kFrames);
            std::this_thread::sleep_until(next);
        }
    });
}

NullAudioOutput::~NullAudioOutput() {
    // The flag must drop before join(), or the loop would never end and the join would hang.
    m_running.store(false);
    m_thread.join();
}

std::unique_ptr<SdlAudioOutput> SdlAudioOutput::open(AudioMixer& mixer) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        return nullptr;
    }
    std::unique_ptr<SdlAudioOutput> output(new SdlAudioOutput(mixer));
    SDL_AudioSpec wanted;
    std::memset(&wanted, 0, sizeof(wanted));
    wanted.freq = PcmData::kSampleRate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = PcmData::kChannels;
    wanted.samples = 1024;
    wanted.callback = &SdlAudioOutput::callback;
    // The callback keeps this raw pointer; moving the unique_ptr out to the caller leaves the
    // object at the same address.
    wanted.userdata = output.get();
    SDL_AudioSpec obtained;
    // The final 0 allows no changes to the wanted format, so SDL converts for the hardware and the
    // callback can count on float stereo.
    output->m_device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (output->m_device == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    // SDL opens a device paused, so playback starts only here, once m_device is set.
    SDL_PauseAudioDevice(output->m_device, 0);
    return output;
}

SdlAudioOutput::~SdlAudioOutput() {
    // No callback runs once the device is closed, so none can reach this object after its
    // destruction.
    SDL_CloseAudioDevice(m_device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioOutput::callback(void* userData, Uint8* stream, int length) {
    auto* self = static_cast<SdlAudioOutput*>(userData);
    std::memset(stream, 0, static_cast<size_t>(length));
    // The length is in bytes and a stereo float frame takes 8, so 8192 bytes are 1024 frames.
    self->m_mixer.mix(reinterpret_cast<float*>(stream), static_cast<size_t>(length) / (sizeof(float) * 2));
}

}  // namespace engine
