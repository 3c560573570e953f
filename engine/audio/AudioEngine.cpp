/*
 * Puts music and effects on one mixer, whose sound an AudioOutput plays. Paths go through load(),
 * which caches decoded data, so both kinds of sound share one copy per path. Music has a single
 * voice, remembered with its path and loop flag so that it can be rewound; effects are known to
 * callers by the id that the mixer returned. Pausing, stopping and volumes are passed on to the
 * mixer.
 */
#include "engine/audio/AudioEngine.h"

#include "engine/audio/AudioOutput_internal.h"

namespace engine {

namespace {

AudioEngine* s_instance = nullptr;
// Read only when an engine is constructed, so a change does not affect an existing instance.
bool s_useNullOutput = false;

// One second of silence stands in for a sound that cannot be decoded, so that the caller sees
// the same states (playing, then finished) as with a real sound.
std::shared_ptr<const PcmData> silence() {
    // Built on first use and then shared by every failed sound: 44100 * 2 = 88200 zero samples.
    static const std::shared_ptr<const PcmData> data = [] {
        auto pcm = std::make_shared<PcmData>();
        pcm->samples.assign(static_cast<size_t>(PcmData::kSampleRate) * PcmData::kChannels, 0);
        return pcm;
    }();
    return data;
}

}  // namespace

AudioEngine* AudioEngine::getInstance() {
    if (s_instance == nullptr) {
        s_instance = new AudioEngine();
    }
    return s_instance;
}

// Pointers from earlier getInstance() calls become invalid. The next call builds a new engine with
// an empty cache.
void AudioEngine::end() {
    delete s_instance;
    s_instance = nullptr;
}

void AudioEngine::useNullOutput(bool useNull) {
    s_useNullOutput = useNull;
}

AudioEngine::AudioEngine() : m_output(AudioOutput::create(m_mixer, s_useNullOutput)) {}

AudioEngine::~AudioEngine() {
    // The output's thread stops before the mixer it reads goes.
    m_output.reset();
}

bool AudioEngine::isNullOutput() const {
    return m_output->isNull();
}

std::shared_ptr<const PcmData> AudioEngine::load(const std::string& path) {
    auto found = m_sounds.find(path);
    if (found != m_sounds.end()) {
        return found->second;
    }
    std::shared_ptr<const PcmData> data = AudioDecoder::decodeFile(path);
    if (!data) {
        data = silence();
    }
    // The silent substitute is cached too, so a bad file is not decoded and logged again on each
    // play, until its entry is erased.
    m_sounds.emplace(path, data);
    return data;
}

void AudioEngine::preloadBackgroundMusic(const std::string& path) {
    load(path);
}

void AudioEngine::playBackgroundMusic(const std::string& path, bool loop) {
    // Voice 0 means no music was started or it was stopped. The old track is stopped first, so two
    // never overlap.
    if (m_musicVoice != 0) {
        m_mixer.stop(m_musicVoice);
    }
    m_musicPath = path;
    m_musicLoop = loop;
    m_musicVoice = m_mixer.play(AudioMixer::Channel::Music, load(path), loop, 1.0f, 0.0f, 1.0f);
}

void AudioEngine::stopBackgroundMusic(bool releaseData) {
    if (m_musicVoice != 0) {
        m_mixer.stop(m_musicVoice);
        m_musicVoice = 0;
    }
    if (releaseData && !m_musicPath.empty()) {
        // Drops only the cache's reference; a later play of this path decodes the file again.
        m_sounds.erase(m_musicPath);
    }
}

void AudioEngine::pauseBackgroundMusic() {
    m_mixer.setPaused(m_musicVoice, true);
}

void AudioEngine::resumeBackgroundMusic() {
    m_mixer.setPaused(m_musicVoice, false);
}

void AudioEngine::rewindBackgroundMusic() {
    if (!m_musicPath.empty() && m_musicVoice != 0) {
        // The new voice has its own pause state, so the old one is read before stopping and
        // applied afterwards; paused music stays paused at its beginning.
        bool paused = m_mixer.isPaused(m_musicVoice);
        // Starting over keeps the loop flag of the original request.
        std::string path = m_musicPath;
        m_mixer.stop(m_musicVoice);
        m_musicVoice = m_mixer.play(AudioMixer::Channel::Music, load(path), m_musicLoop, 1.0f, 0.0f, 1.0f);
        m_mixer.setPaused(m_musicVoice, paused);
    }
}

bool AudioEngine::isBackgroundMusicPlaying() const {
    // The voice number is kept when a track runs out by itself, so a nonzero value alone does not
    // prove that music is playing.
    return m_musicVoice != 0 && m_mixer.isActive(m_musicVoice) && !m_mixer.isPaused(m_musicVoice);
}

float AudioEngine::getBackgroundMusicVolume() const {
    return m_mixer.getChannelVolume(AudioMixer::Channel::Music);
}

void AudioEngine::setBackgroundMusicVolume(float volume) {
    m_mixer.setChannelVolume(AudioMixer::Channel::Music, volume);
}

unsigned AudioEngine::playEffect(const std::string& path, bool loop, float pitch, float pan, float gain) {
    // The first play of a path decodes the whole file inside this call; preloadEffect() moves that
    // cost to an earlier moment.
    return m_mixer.play(AudioMixer::Channel::Effects, load(path), loop, pitch, pan, gain);
}

void AudioEngine::stopEffect(unsigned id) {
    m_mixer.stop(id);
}

void AudioEngine::pauseEffect(unsigned id) {
    m_mixer.setPaused(id, true);
}

void AudioEngine::resumeEffect(unsigned id) {
    m_mixer.setPaused(id, false);
}

void AudioEngine::stopAllEffects() {
    m_mixer.stopChannel(AudioMixer::Channel::Effects);
}

void AudioEngine::pauseAllEffects() {
    m_mixer.setChannelPaused(AudioMixer::Channel::Effects, true);
}

void AudioEngine::resumeAllEffects() {
    m_mixer.setChannelPaused(AudioMixer::Channel::Effects, false);
}

bool AudioEngine::isEffectPlaying(unsigned id) const {
    // Pausing is not looked at here, unlike in isBackgroundMusicPlaying().
    return m_mixer.isActive(id);
}

float AudioEngine::getEffectsVolume() const {
    return m_mixer.getChannelVolume(AudioMixer::Channel::Effects);
}

void AudioEngine::setEffectsVolume(float volume) {
    m_mixer.setChannelVolume(AudioMixer::Channel::Effects, volume);
}

void AudioEngine::preloadEffect(const std::string& path) {
    load(path);
}

void AudioEngine::unloadEffect(const std::string& path) {
    // The cache is shared with the music, so the current music path keeps its entry.
    if (path != m_musicPath) {
        m_sounds.erase(path);
    }
}

}  // namespace engine
