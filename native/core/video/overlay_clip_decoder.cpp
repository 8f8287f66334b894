/*
 * Turns a clip into numbered RGBA frames by decoding forward through FFmpeg and keeping every
 * skip-th picture, QOI-compressed, in a map. getFrame() answers from that map, or runs
 * decodeNext() until the wanted frame is stored, starting over through rewind() when it lies
 * behind. The frame number comes from decodedCount alone, so that counter must move with each
 * picture received and return to zero with each rewind. close() also serves as the clean-up for
 * each failure in open().
 */
#include "core/video/overlay_clip_decoder.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libswscale/swscale.h>
}

#include "core/image/qoi_codec.h"

namespace tarnwick {

OverlayDecoder::~OverlayDecoder() { close(); }

// Rounds to the nearest whole step: 50 fps for a target of 30 is 1.67, so every 2nd picture is
// used; 24 for 30 is 0.8, which would round to 1 as well. A target of zero or less uses every
// picture.
int32_t OverlayDecoder::skipFor(double sourceFps, int32_t target) {
    if (target <= 0)
        return 1;
    const long s = std::lround(sourceFps / target);
    return s < 1 ? 1 : static_cast<int32_t>(s);
}

// Works in 64 bits, as the product can pass the int32 range. For 1920x1080, 8294400 bytes a frame,
// 194 frames still fit and are all kept; with 195 the clip goes to a sliding window of 1610612736
// / 8294400 = 194 frames. Negative sizes and counts are taken as 0, and the cap is at least 1.
void OverlayDecoder::planCache(int32_t bytes, int32_t frames, bool* keep, int32_t* cap) {
    const uint64_t total = static_cast<uint64_t>(bytes > 0 ? bytes : 0) *
                           static_cast<uint64_t>(frames > 0 ? frames : 0);
    if (total > kCacheBudgetBytes) {
        *keep = false;
        int32_t c = bytes > 0 ? static_cast<int32_t>(kCacheBudgetBytes / static_cast<uint64_t>(bytes)) : 16;
        *cap = c < 16 ? 16 : c;
    } else {
        *keep = true;
        *cap = frames < 1 ? 1 : frames;
    }
}

// Both are emptied together, since cacheOrder lists the keys of cache in the order they were
// stored.
void OverlayDecoder::clearCache() {
    cache.clear();
    cacheOrder.clear();
}

// Runs at the start of open() and after partial failures, so it has to cope with members that were
// never set; FFmpeg's free functions accept a null pointer there and leave null behind, which
// makes a second close() harmless.
void OverlayDecoder::close() {
    clearCache();
    output.clear();
    // clear() alone would keep the full picture's memory allocated.
    output.shrink_to_fit();
    scratch.clear();
    scratch.shrink_to_fit();
    if (scaler) {
        sws_freeContext(scaler);
        scaler = nullptr;
    }
    scalerFormat = -1;
    av_frame_free(&picture);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    if (demuxer)
        avformat_close_input(&demuxer);
    isOpen = false;
    width = 0;
    height = 0;
    outputFrameCount = 0;
    durationSec = 0.0;
    decodedCount = 0;
    atEnd = false;
    framesInClip = 0;
    passes = 0;
    streamIndex = -1;
    decoderName.clear();
    hasAlpha = false;
}

bool OverlayDecoder::open(const std::string& path, int32_t fps) {
    close();
    targetFps = fps;
    if (avformat_open_input(&demuxer, path.c_str(), nullptr, nullptr) < 0) {
        demuxer = nullptr;
        std::fprintf(stderr, "[OverlayDecoder] ERROR: Failed to open: %s\n", path.c_str());
        return false;
    }
    if (avformat_find_stream_info(demuxer, nullptr) < 0) {
        close();
        return false;
    }
    streamIndex = av_find_best_stream(demuxer, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (streamIndex < 0) {
        std::fprintf(stderr, "[OverlayDecoder] ERROR: No video stream\n");
        close();
        return false;
    }
    AVStream* stream = demuxer->streams[streamIndex];
    const AVCodecID id = stream->codecpar->codec_id;
    const AVCodec* dec = nullptr;
    // FFmpeg's own VP8/VP9 decoders drop the alpha plane of WebM clips; the libvpx
    // decoders keep it (yuva420p).
    const AVDictionaryEntry* alphaMode = av_dict_get(stream->metadata, "alpha_mode", nullptr, 0);
    if (alphaMode && std::strcmp(alphaMode->value, "1") == 0) {
        if (id == AV_CODEC_ID_VP9)
            dec = avcodec_find_decoder_by_name("libvpx-vp9");
        else if (id == AV_CODEC_ID_VP8)
            dec = avcodec_find_decoder_by_name("libvpx");
    }
    // Also reached when the clip has alpha but FFmpeg was built without libvpx; the clip then
    // still opens, without its transparency.
    if (!dec)
        dec = avcodec_find_decoder(id);
    if (!dec) {
        std::fprintf(stderr, "[OverlayDecoder] ERROR: No decoder\n");
        close();
        return false;
    }
    codec = avcodec_alloc_context3(dec);
    if (!codec || avcodec_parameters_to_context(codec, stream->codecpar) < 0) {
        std::fprintf(stderr, "[OverlayDecoder] ERROR: Codec open failed\n");
        close();
        return false;
    }
    // One thread and no threading type keep the decoding on the caller's thread.
    codec->thread_count = 1;
    codec->thread_type = 0;
    if (avcodec_open2(codec, dec, nullptr) < 0) {
        std::fprintf(stderr, "[OverlayDecoder] ERROR: Codec open failed\n");
        close();
        return false;
    }
    decoderName = dec->name;

    width = codec->width;
    height = codec->height;
    // FFmpeg gives the duration in microseconds; an unknown one is a negative value and becomes
    // 0.0 here.
    durationSec = demuxer->duration >= 1 ? demuxer->duration / 1000000.0 : 0.0;
    frameBytes = width * height * 4;

    double sourceFps = av_q2d(stream->avg_frame_rate);
    // Written as a negated test so that it also catches NaN, which av_q2d gives for a 0/0 rate.
    if (!(sourceFps > 0.0))
        sourceFps = 25.0;
    skip = skipFor(sourceFps, targetFps);
    // 2.5 s at a target of 30 gives 75 frames. If that comes to nothing, as with a target of 0,
    // the count follows the source instead: 2.5 s at 25 fps and skip 1 gives 62.
    outputFrameCount = static_cast<int32_t>(durationSec * targetFps);
    if (outputFrameCount < 1)
        outputFrameCount = static_cast<int32_t>(durationSec * sourceFps / skip);
    planCache(frameBytes, outputFrameCount, &keepAll, &cacheCap);

    picture = av_frame_alloc();
    packet = av_packet_alloc();
    if (!picture || !packet || frameBytes <= 0) {
        std::fprintf(stderr, "[OverlayDecoder] ERROR: scratch alloc failed (%d bytes each)\n",
                     frameBytes + 128);
        close();
        return false;
    }
    try {
        // Allocated once per clip: scratch takes the scaler's output and output holds the picture
        // handed to the caller, so storing a frame does not disturb the one last returned.
        output.assign(static_cast<size_t>(frameBytes) + 128, 0);
        scratch.assign(static_cast<size_t>(frameBytes) + 128, 0);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "[OverlayDecoder] ERROR: scratch alloc failed (%d bytes each)\n",
                     frameBytes + 128);
        close();
        return false;
    }
    isOpen = true;
    passes = 1;
    std::fprintf(stderr,
                 "[OverlayDecoder] Opened: %s (%dx%d, %.1fs, %d frames, skip=%d, mode=%s, "
                 "cacheCap=%d, estCacheMiB=%.1f)\n",
                 path.c_str(), width, height, durationSec, outputFrameCount, skip,
                 keepAll ? "keep_all" : "sliding", cacheCap,
                 static_cast<double>(cacheCap) * frameBytes / 1048576.0);
    return true;
}

// Handles the picture just received; true when it was an output frame (stored or already
// cached) and returnOnStore asks to stop there.
bool OverlayDecoder::handlePicture(bool logScaler, bool returnOnStore) {
    const int fmt = picture->format;
    if (picture->width != width || picture->height != height) {
        // A picture of another size than the stream's would overrun the scaler's buffers.
        ++decodedCount;
        av_frame_unref(picture);
        return false;
    }
    // The scaler is built from the first picture's real format and rebuilt when a later picture
    // comes in another one.
    if (!scaler || (fmt != scalerFormat && fmt >= 0)) {
        if (scaler)
            sws_freeContext(scaler);
        if (logScaler)
            std::fprintf(stderr, "[OverlayDecoder] Creating sws for format %d (alpha=%d)\n", fmt,
                         fmt == AV_PIX_FMT_YUVA420P ? 1 : 0);
        hasAlpha = fmt == AV_PIX_FMT_YUVA420P;
        scaler = sws_getContext(width, height, static_cast<AVPixelFormat>(fmt), width, height,
                                AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        scalerFormat = fmt;
    }
    // With skip 2, pictures 0, 2 and 4 become frames 0, 1 and 2, while 1 and 3 are only counted.
    // The counter moves on both paths, or all later frames would get wrong numbers.
    const int32_t n = decodedCount;
    if (n % skip == 0 && scaler) {
        const int32_t index = n / skip;
        if (cache.find(index) == cache.end())
            storeFrame(index);
        ++decodedCount;
        av_frame_unref(picture);
        return returnOnStore;
    }
    ++decodedCount;
    av_frame_unref(picture);
    return false;
}

// Decodes until one more output frame has come by and returns true, possibly with pictures still
// waiting in the codec. False means the end of the clip, yet the final drain may have stored
// frames, so a caller has to look in the cache again.
bool OverlayDecoder::decodeNext() {
    if (!isOpen || atEnd)
        return false;
    // Pictures the codec still holds from the last packet come first.
    while (avcodec_receive_frame(codec, picture) >= 0)
        if (handlePicture(true, true))
            return true;
    while (av_read_frame(demuxer, packet) >= 0) {
        if (packet->stream_index != streamIndex) {
            av_packet_unref(packet);
            continue;
        }
        const int sent = avcodec_send_packet(codec, packet);
        av_packet_unref(packet);
        // A packet the codec refuses is passed over, so one damaged packet does not end the clip.
        if (sent < 0)
            continue;
        while (avcodec_receive_frame(codec, picture) >= 0)
            if (handlePicture(true, true))
                return true;
    }
    // A null packet tells the codec that no more input comes, which makes it give out the pictures
    // it held back. They are all handled in one go, since returnOnStore is false.
    avcodec_send_packet(codec, nullptr);
    while (avcodec_receive_frame(codec, picture) >= 0)
        handlePicture(false, false);
    // With 7 pictures and skip 3, pictures 0, 3 and 6 are used, and the count below gives (7 - 1)
    // / 3 + 1 = 3 frames.
    atEnd = true;
    // Every pass starts at the first picture, so this is all the clip holds.
    if (decodedCount > 0)
        framesInClip = (decodedCount - 1) / skip + 1;
    return false;
}

void OverlayDecoder::storeFrame(int32_t index) {
    uint8_t* dst[4] = {scratch.data(), nullptr, nullptr, nullptr};
    int dstStride[4] = {width * 4, 0, 0, 0};
    sws_scale(scaler, picture->data, picture->linesize, 0, height, dst, dstStride);
    std::vector<uint8_t> encoded = qoiEncodeRgba(scratch.data(), width, height);
    if (encoded.empty())
        return;
    // Room is made before inserting, so the map does not grow past cacheCap. A pass stores
    // ascending indices, so the oldest entry is also the lowest.
    if (!keepAll) {
        while (static_cast<int32_t>(cache.size()) >= cacheCap && !cacheOrder.empty()) {
            cache.erase(cacheOrder.front());
            cacheOrder.pop_front();
        }
    }
    cache[index] = std::move(encoded);
    cacheOrder.push_back(index);
}

// Unpacks into output, not into a buffer per frame: the returned pointer outlives eviction of the
// cache entry but its contents change at the next call.
const uint8_t* OverlayDecoder::decodeCached(int32_t index) {
    auto it = cache.find(index);
    if (it == cache.end() || it->second.empty() || output.empty())
        return nullptr;
    QoiDesc desc;
    uint8_t* pixels = qoiDecode(it->second.data(), static_cast<int>(it->second.size()), &desc, 4);
    if (!pixels)
        return nullptr;
    // The copy below takes frameBytes bytes, so a picture of another size must not get there.
    if (static_cast<int32_t>(desc.width) != width || static_cast<int32_t>(desc.height) != height) {
        std::free(pixels);
        return nullptr;
    }
    std::memcpy(output.data(), pixels, static_cast<size_t>(frameBytes));
    std::free(pixels);
    return output.data();
}

bool OverlayDecoder::rewind() {
    const int rc = av_seek_frame(demuxer, streamIndex, 0, AVSEEK_FLAG_BACKWARD);
    if (rc < 0) {
        std::fprintf(stderr, "[OverlayDecoder] ERROR: av_seek_frame failed: %d\n", rc);
        return false;
    }
    // Drops pictures from the old position and takes the codec out of the drained state, in which
    // it accepts no packets.
    avcodec_flush_buffers(codec);
    decodedCount = 0;
    atEnd = false;
    // Keeps cacheOrder ascending across passes; getFrame() compares against its front as the
    // lowest index held.
    clearCache();
    ++passes;
    return true;
}

const uint8_t* OverlayDecoder::getFrame(int32_t index) {
    if (!isOpen || index < 0)
        return nullptr;
    if (cache.count(index))
        return decodeCached(index);
    // A frame the rate promised past the clip's last picture: decoding it all again (and
    // dropping what is kept) would not bring it.
    if (framesInClip > 0 && index >= framesInClip)
        return nullptr;
    // Rewinds only when decoding on cannot bring the frame. With skip 1, 300 pictures decoded and
    // frames 106 to 299 held, frame 50 needs a new pass, while 310 is reached by decoding forward.
    if (atEnd ||
        (!cacheOrder.empty() && (index < cacheOrder.front() || index < decodedCount / skip))) {
        if (!rewind())
            return nullptr;
    }
    while (!atEnd) {
        // Ends the search once decoding is more than cacheCap frames past the index, as happens
        // when the wanted frame could not be stored.
        if (decodedCount / skip > index + cacheCap)
            break;
        if (!decodeNext())
            break;
        if (cache.count(index))
            return decodeCached(index);
    }
    // Catches a frame stored by the final drain, for which decodeNext() returned false.
    return cache.count(index) ? decodeCached(index) : nullptr;
}

} // namespace tarnwick
