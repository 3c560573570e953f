/*
 * Decodes a sound held in memory to 16-bit stereo PCM through FFmpeg. The bytes reach the demuxer
 * through read and seek callbacks; packets of the chosen audio stream go to the codec, and its
 * frames go through the resampler into one growing sample vector. At the end the codec and then
 * the resampler are flushed, in that order, since the codec's last frames still have to pass
 * through the resampler. An exit at any point leaves cleanup to Session's destructor.
 */
#include "engine/audio/AudioDecoder.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include "engine/base/Log.h"
#include "engine/storage/FileUtils.h"

namespace engine {

namespace {

// Longest sound decoded, in frames (ten minutes): a damaged header claiming hours must not eat
// the memory.
constexpr size_t kMaxFrames = static_cast<size_t>(PcmData::kSampleRate) * 600;
constexpr int kIoBufferSize = 16 * 1024;

// The read cursor over bytes owned by the caller. `position` stays within 0..size, so the
// subtraction in readPacket() cannot wrap around.
struct MemoryReader {
    const std::string* bytes;
    size_t position = 0;
};

int readPacket(void* opaque, uint8_t* buffer, int size) {
    auto* reader = static_cast<MemoryReader*>(opaque);
    size_t left = reader->bytes->size() - reader->position;
    if (left == 0) {
        // The end must be reported with this code; a count of 0 is not FFmpeg's end-of-file
        // signal.
        return AVERROR_EOF;
    }
    // A short read is normal: with 16384-byte requests, a 40000-byte file arrives as 16384, 16384
    // and 7232 bytes.
    size_t count = std::min(left, static_cast<size_t>(size));
    std::memcpy(buffer, reader->bytes->data() + reader->position, count);
    reader->position += count;
    return static_cast<int>(count);
}

int64_t seekPacket(void* opaque, int64_t offset, int whence) {
    auto* reader = static_cast<MemoryReader*>(opaque);
    auto size = static_cast<int64_t>(reader->bytes->size());
    // FFmpeg asks for the total size through the same callback; the cursor must not move then.
    if ((whence & AVSEEK_SIZE) != 0) {
        return size;
    }
    int64_t target = 0;
    // AVSEEK_FORCE is a flag added to the origin, so it is masked off before the comparison.
    switch (whence & ~AVSEEK_FORCE) {
        case SEEK_SET:
            target = offset;
            break;
        case SEEK_CUR:
            target = static_cast<int64_t>(reader->position) + offset;
            break;
        case SEEK_END:
            target = size + offset;
            break;
        default:
            return -1;
    }
    // Seeking exactly to the end is allowed; the next read then reports the end of the file.
    if (target < 0 || target > size) {
        return -1;
    }
    reader->position = static_cast<size_t>(target);
    return target;
}

// Owns every FFmpeg object of one decode, released in the right order whatever the exit.
struct Session {
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwrContext* resampler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;

    ~Session() {
        av_frame_free(&frame);
        av_packet_free(&packet);
        swr_free(&resampler);
        avcodec_free_context(&codec);
        // The demuxer closes before its I/O context is freed, because it may still use it. With
        // custom I/O it does not free that context itself.
        avformat_close_input(&format);
        if (io != nullptr) {
            // Freed through the context, not through the pointer first allocated, because FFmpeg
            // may have replaced the buffer.
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }
};

// Converts the decoded frame (null flushes the resampler) and appends it to `out`.
bool appendConverted(Session& s, const AVFrame* frame, PcmData& out) {
    int inputFrames = frame ? frame->nb_samples : 0;
    // An upper bound that includes samples the resampler still holds. Going from 48000 to 44100
    // Hz, 1024 input frames make about 941 output frames, or 1882 samples.
    int capacity = swr_get_out_samples(s.resampler, inputFrames);
    // Returning here also keeps &out.samples[start] below from indexing past the end.
    if (capacity <= 0) {
        return true;
    }
    size_t start = out.samples.size();
    out.samples.resize(start + static_cast<size_t>(capacity) * PcmData::kChannels);
    uint8_t* target = reinterpret_cast<uint8_t*>(&out.samples[start]);
    int converted =
        swr_convert(s.resampler, &target, capacity,
                    frame ? const_cast<const uint8_t**>(frame->extended_data) : nullptr, inputFrames);
    if (converted < 0) {
        out.samples.resize(start);
        return false;
    }
    // Cuts the reserved space back to what was written, or the unused tail would play as silence.
    out.samples.resize(start + static_cast<size_t>(converted) * PcmData::kChannels);
    // Checked after each append, so an overlong sound stops the decoding loop early.
    return out.frameCount() <= kMaxFrames;
}

}  // namespace

std::shared_ptr<const PcmData> AudioDecoder::decodeFile(const std::string& path) {
    std::string bytes = FileUtils::getInstance()->getDataFromFile(path);
    if (bytes.empty()) {
        logError("engine", "sound %s is missing or empty", path.c_str());
        return nullptr;
    }
    return decode(bytes, path);
}

std::shared_ptr<const PcmData> AudioDecoder::decode(const std::string& bytes, const std::string& name) {
    auto fail = [&](const char* why) {
        logError("engine", "sound %s cannot be decoded (%s)", name.c_str(), why);
        return nullptr;
    };
    if (bytes.empty()) {
        return fail("empty");
    }
    // FFmpeg would print its own lines about damaged input; the one line above is ours.
    [[maybe_unused]] static const bool quiet = [] {
        // The level applies to the whole process; the static initializer sets it once, even when
        // several threads decode at the same time.
        av_log_set_level(AV_LOG_QUIET);
        return true;
    }();
    // Declared before the session so that it outlives it: FFmpeg holds a pointer to this reader.
    MemoryReader reader{&bytes};
    Session s;
    auto* ioBuffer = static_cast<unsigned char*>(av_malloc(kIoBufferSize));
    if (ioBuffer == nullptr) {
        return fail("out of memory");
    }
    s.io = avio_alloc_context(ioBuffer, kIoBufferSize, 0, &reader, readPacket, nullptr, seekPacket);
    if (s.io == nullptr) {
        // Without a context the session does not own the buffer yet, so it is freed by hand.
        av_free(ioBuffer);
        return fail("out of memory");
    }
    s.format = avformat_alloc_context();
    if (s.format == nullptr) {
        return fail("out of memory");
    }
    s.format->pb = s.io;
    // Tells FFmpeg that `pb` belongs to the caller.
    s.format->flags |= AVFMT_FLAG_CUSTOM_IO;
    if (avformat_open_input(&s.format, nullptr, nullptr, nullptr) < 0) {
        // avformat_open_input frees the context on failure.
        s.format = nullptr;
        return fail("not a sound file");
    }
    if (avformat_find_stream_info(s.format, nullptr) < 0) {
        return fail("no stream information");
    }
    const AVCodec* decoder = nullptr;
    // Also picks the matching decoder. Other streams, such as an embedded cover picture, are
    // passed over in the packet loop.
    int stream = av_find_best_stream(s.format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (stream < 0 || decoder == nullptr) {
        return fail("no audio stream");
    }
    s.codec = avcodec_alloc_context3(decoder);
    if (s.codec == nullptr ||
        avcodec_parameters_to_context(s.codec, s.format->streams[stream]->codecpar) < 0 ||
        avcodec_open2(s.codec, decoder, nullptr) < 0) {
        return fail("the codec cannot be opened");
    }
    // The resampler needs a real input layout and rate.
    if (s.codec->ch_layout.nb_channels <= 0 || s.codec->sample_rate <= 0) {
        return fail("no channels or sample rate");
    }
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    if (swr_alloc_set_opts2(&s.resampler, &stereo, AV_SAMPLE_FMT_S16, PcmData::kSampleRate,
                            &s.codec->ch_layout, s.codec->sample_fmt, s.codec->sample_rate, 0, nullptr) < 0 ||
        swr_init(s.resampler) < 0) {
        return fail("the resampler cannot be set up");
    }
    s.packet = av_packet_alloc();
    s.frame = av_frame_alloc();
    if (s.packet == nullptr || s.frame == nullptr) {
        return fail("out of memory");
    }
    auto pcm = std::make_shared<PcmData>();
    bool ok = true;
    // Takes every frame that is ready, since one packet may yield none or several. Emptying the
    // codec also makes room for the next packet.
    auto drain = [&]() {
        while (ok && avcodec_receive_frame(s.codec, s.frame) == 0) {
            ok = appendConverted(s, s.frame, *pcm);
            av_frame_unref(s.frame);
        }
    };
    while (ok && av_read_frame(s.format, s.packet) >= 0) {
        if (s.packet->stream_index == stream) {
            // A damaged packet is skipped; the rest of the file still plays.
            if (avcodec_send_packet(s.codec, s.packet) == 0) {
                drain();
            }
        }
        av_packet_unref(s.packet);
    }
    // A null packet marks the end of input and makes the codec hand out the frames it held back.
    avcodec_send_packet(s.codec, nullptr);
    drain();
    if (ok) {
        appendConverted(s, nullptr, *pcm);
    }
    // Tested again because the flush can add frames and its result is not used. The limit is
    // 26,460,000 frames, about 106 MB of samples.
    if (pcm->frameCount() > kMaxFrames) {
        return fail("longer than ten minutes");
    }
    if (pcm->samples.empty()) {
        return fail("no audio data");
    }
    return pcm;
}

}  // namespace engine
