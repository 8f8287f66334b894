/*
 * Turns the audio stream FFmpeg picks from a media file into interleaved stereo floats at
 * outSampleRate. open builds the chain of demuxer, decoder and resampler; read and seek do nothing
 * until it has succeeded. nextFrame pulls packets through that chain and leaves one converted
 * block in buffer, where bufferedFrames is its length and readPos the first frame not yet handed
 * out. read copies from that block and asks for another when it runs dry, while seek jumps in the
 * file and drops decoded sound up to the requested time.
 */
#include "core/audio/audio_decoder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace tarnwick {

AudioDecoder::~AudioDecoder() {
    close();
    buffer.clear();
    buffer.shrink_to_fit();
}

// Also cleans up after a half-finished open: the FFmpeg free calls accept null pointers and reset
// the ones they are given, so this can run repeatedly. buffer keeps its memory for a later open.
void AudioDecoder::close() {
    swr_free(&resampler);
    av_packet_free(&packet);
    av_frame_free(&picture);
    avcodec_free_context(&codec);
    if (demuxer)
        avformat_close_input(&demuxer);
    isOpen = false;
    atEnd = false;
    inputDone = false;
    durationSec = 0.0;
    streamIndex = -1;
    bufferedFrames = 0;
    readPos = 0;
}

// Takes the sample format, rate and layout from codec, so the decoder must already be open. A
// stream without a channel count is treated as stereo.
bool AudioDecoder::initResampler() {
    swr_free(&resampler);
    AVChannelLayout inLayout;
    if (codec->ch_layout.nb_channels > 0)
        av_channel_layout_copy(&inLayout, &codec->ch_layout);
    else
        av_channel_layout_default(&inLayout, 2);
    AVChannelLayout outLayout;
    av_channel_layout_default(&outLayout, 2);
    const int rc = swr_alloc_set_opts2(&resampler, &outLayout, AV_SAMPLE_FMT_FLT, outSampleRate,
                                       &inLayout, codec->sample_fmt, codec->sample_rate, 0,
                                       nullptr);
    // A mono source sounds at its own level on both sides: the resampler's default
    // spreads it at -3 dB per side (a pan law meant for a centre speaker of a mix).
    const bool mono = inLayout.nb_channels == 1;
    av_channel_layout_uninit(&inLayout);
    av_channel_layout_uninit(&outLayout);
    // Two output rows of one input gain each, hence the stride of 1. The matrix has to be set
    // before swr_init, which builds the mixing from it.
    static const double kMonoToBothSides[2] = {1.0, 1.0};
    if (rc >= 0 && resampler && mono && swr_set_matrix(resampler, kMonoToBothSides, 1) < 0)
        swr_free(&resampler);
    if (rc < 0 || !resampler || swr_init(resampler) < 0) {
        std::fprintf(stderr, "[AudioDecoder] Failed to init resampler\n");
        swr_free(&resampler);
        return false;
    }
    return true;
}

bool AudioDecoder::open(const std::string& path, int32_t rate, bool audioOnly) {
    if (isOpen || demuxer)
        close();
    outSampleRate = rate > 0 ? rate : 44100;

    demuxer = avformat_alloc_context();
    if (!demuxer)
        return false;
    if (audioOnly) {
        // Both limits must be in place before avformat_open_input, which already probes the file
        // under them.
        demuxer->probesize = 1048576;
        demuxer->max_analyze_duration = 1000000;
    }
    if (avformat_open_input(&demuxer, path.c_str(), nullptr, nullptr) < 0) {
        demuxer = nullptr; // freed by FFmpeg on failure
        std::fprintf(stderr, "[AudioDecoder] Failed to open: %s\n", path.c_str());
        return false;
    }
    if (audioOnly) {
        bool hasAudio = false;
        // A format that reveals its streams only in later packets shows no audio yet and is
        // rejected here; openWithRetry then falls back to the full probe.
        for (unsigned i = 0; i < demuxer->nb_streams; ++i) {
            if (demuxer->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
                hasAudio = true;
            else
                demuxer->streams[i]->discard = AVDISCARD_ALL;
        }
        if (!hasAudio) {
            std::fprintf(stderr, "[AudioDecoder] No audio stream in header (audio-only): %s\n",
                         path.c_str());
            close();
            return false;
        }
    }
    if (avformat_find_stream_info(demuxer, nullptr) < 0) {
        std::fprintf(stderr, "[AudioDecoder] Failed to find stream info: %s\n", path.c_str());
        close();
        return false;
    }
    streamIndex = av_find_best_stream(demuxer, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (streamIndex < 0) {
        std::fprintf(stderr, "[AudioDecoder] No audio stream found: %s\n", path.c_str());
        close();
        return false;
    }
    AVStream* stream = demuxer->streams[streamIndex];
    const AVCodec* dec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!dec) {
        std::fprintf(stderr, "[AudioDecoder] Decoder not found for codec: %d\n",
                     static_cast<int>(stream->codecpar->codec_id));
        close();
        return false;
    }
    codec = avcodec_alloc_context3(dec);
    if (!codec || avcodec_parameters_to_context(codec, stream->codecpar) < 0 ||
        avcodec_open2(codec, dec, nullptr) < 0) {
        std::fprintf(stderr, "[AudioDecoder] Failed to open decoder\n");
        close();
        return false;
    }
    // The container's duration is in microseconds. An unknown one is negative and fails this test,
    // so the stream's own length is used; if that is unknown too, durationSec stays 0.
    if (demuxer->duration >= 1)
        durationSec = demuxer->duration / 1000000.0;
    else if (stream->duration > 0)
        durationSec = stream->duration * av_q2d(stream->time_base);

    if (!initResampler()) {
        close();
        return false;
    }
    picture = av_frame_alloc();
    packet = av_packet_alloc();
    if (!picture || !packet) {
        close();
        return false;
    }
    isOpen = true;
    atEnd = false;
    inputDone = false;
    bufferedFrames = 0;
    readPos = 0;
    std::fprintf(stderr, "[AudioDecoder] Opened%s: %s (%.1fs, %dHz, %dch \xe2\x86\x92 %dHz stereo float32)\n",
                 audioOnly ? " [audio-only]" : "", path.c_str(), durationSec, codec->sample_rate,
                 codec->ch_layout.nb_channels, outSampleRate);
    return true;
}

bool AudioDecoder::openWithRetry(const std::string& path, int32_t rate, bool audioOnly) {
    if (audioOnly) {
        if (open(path, rate, true))
            return true;
        std::fprintf(stderr,
                     "[AudioDecoder] audio-only open failed, retrying with full probe: %s\n",
                     path.c_str());
        close();
    }
    return open(path, rate, false);
}

// Replaces the block in buffer with the next converted one, or sets atEnd and returns false. The
// old block must be used up first, since it is overwritten. startTime receives the decoded frame's
// time in seconds, or -1 if the stream gives none.
bool AudioDecoder::nextFrame(double* startTime) {
    for (;;) {
        int rc = avcodec_receive_frame(codec, picture);
        if (rc == AVERROR(EAGAIN)) {
            if (inputDone) {
                atEnd = true;
                return false;
            }
            for (;;) {
                const int r = av_read_frame(demuxer, packet);
                if (r < 0) {
                    // A null packet switches the decoder to draining, so the frames it still holds
                    // come out before it reports the end. A read error is handled like the end of
                    // the file.
                    avcodec_send_packet(codec, nullptr);
                    inputDone = true;
                    break;
                }
                if (packet->stream_index == streamIndex) {
                    avcodec_send_packet(codec, packet);
                    av_packet_unref(packet);
                    break;
                }
                av_packet_unref(packet);
            }
            continue;
        }
        if (rc < 0) {
            atEnd = true;
            return false;
        }
        if (startTime) {
            int64_t pts = picture->best_effort_timestamp;
            if (pts == AV_NOPTS_VALUE)
                pts = picture->pts;
            *startTime = pts == AV_NOPTS_VALUE
                             ? -1.0
                             : pts * av_q2d(demuxer->streams[streamIndex]->time_base);
        }
        // This upper bound includes samples the resampler still holds, so the conversion cannot
        // overrun buffer, which grows here but does not shrink.
        const int maxOut = swr_get_out_samples(resampler, picture->nb_samples);
        if (maxOut > 0 && static_cast<size_t>(maxOut) * 2 > buffer.size())
            buffer.resize(static_cast<size_t>(maxOut) * 2);
        uint8_t* out = reinterpret_cast<uint8_t*>(buffer.data());
        const int converted =
            maxOut > 0 ? swr_convert(resampler, &out, maxOut,
                                     const_cast<const uint8_t**>(picture->extended_data),
                                     picture->nb_samples)
                       : 0;
        av_frame_unref(picture);
        // The resampler may take in a frame and give nothing back yet; the loop then decodes
        // another, so callers do not receive an empty block.
        if (converted > 0) {
            bufferedFrames = converted;
            readPos = 0;
            return true;
        }
    }
}

// Returns fewer than maxFrames when the sound ends midway. atEnd is then set, and further calls
// give 0 until seek clears it.
int32_t AudioDecoder::read(float* dst, int32_t maxFrames) {
    if (!isOpen || atEnd || !dst || maxFrames <= 0)
        return 0;
    int32_t written = 0;
    while (written < maxFrames) {
        const int32_t avail = bufferedFrames - readPos;
        if (avail > 0) {
            const int32_t n = std::min(maxFrames - written, avail);
            std::memcpy(dst + static_cast<size_t>(written) * 2,
                        buffer.data() + static_cast<size_t>(readPos) * 2,
                        static_cast<size_t>(n) * 2 * sizeof(float));
            readPos += n;
            written += n;
            continue;
        }
        if (!nextFrame(nullptr))
            break;
    }
    return written;
}

bool AudioDecoder::seek(double t) {
    if (!isOpen)
        return false;
    t = std::max(0.0, t);
    // With stream -1 the time is in microseconds. The backward flag aims at or before t, so the
    // loop below can decode forward to the exact place.
    if (av_seek_frame(demuxer, -1, static_cast<int64_t>(t * 1000000.0), AVSEEK_FLAG_BACKWARD) <
        0) {
        std::fprintf(stderr, "[AudioDecoder] Seek failed to %.2fs\n", t);
        return false;
    }
    avcodec_flush_buffers(codec);
    swr_init(resampler); // drops what the resampler held back
    bufferedFrames = 0;
    readPos = 0;
    atEnd = false;
    inputDone = false;

    for (int i = 0; i < 8192; ++i) {
        double start = -1.0;
        // Running out of sound before t still counts as a successful seek: atEnd is set and read
        // gives 0.
        if (!nextFrame(&start))
            break;
        if (start < 0.0)
            break;
        if (t >= start + static_cast<double>(bufferedFrames) / outSampleRate) {
            bufferedFrames = 0;
            readPos = 0;
            continue;
        }
        // At 44100 Hz with t = 10.0, a 1024-frame block starting at 9.99 ends near 10.013, so it
        // is kept and readPos becomes 441 (0.01 * 44100).
        readPos = std::min(bufferedFrames,
                           std::max(0, static_cast<int>((t - start) * outSampleRate + 0.5)));
        break;
    }
    return true;
}

} // namespace tarnwick
