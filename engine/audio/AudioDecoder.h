#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// Decoded sound: interleaved 16-bit stereo frames at kSampleRate.
struct PcmData {
    static constexpr int kSampleRate = 44100;
    static constexpr int kChannels = 2;
    std::vector<int16_t> samples;
    size_t frameCount() const { return samples.size() / kChannels; }
    double durationSeconds() const { return static_cast<double>(frameCount()) / kSampleRate; }
};

// Decodes a whole sound file (any container and codec FFmpeg reads: ".mp3", ".m4a", ".wav",
// ".ogg", ...). Reentrant; any thread.
class AudioDecoder {
public:
    // Decodes the bytes of a file; `nameForMessages` names it on standard error. Null (with one
    // line on standard error) when the bytes are not a sound FFmpeg can decode, or decode to
    // nothing. Damaged frames inside an otherwise readable file are skipped.
    static std::shared_ptr<const PcmData> decode(const std::string& bytes,
                                                 const std::string& nameForMessages);
    // Reads `path` through FileUtils and decodes it; null with one line when missing.
    static std::shared_ptr<const PcmData> decodeFile(const std::string& path);
};

}  // namespace engine
