/*
 * Encodes pictures to H.264 with libavcodec and writes them into an MP4 with libavformat. After
 * open has picked an encoder and written the header, each picture is converted into a 4:2:0 frame,
 * sent to the codec, and whatever packets come out are written at once. The first failure latches
 * and blocks further pictures until the next open. finish must come before close, since only
 * finish drains the codec and writes the trailer. Nothing here locks, so calls must not overlap.
 */
#include "core/encode/hw_encoder.h"

#include "core/encode/rgba_to_yuv420.h"
#include "core/encode/patched_yuv_frame.h"

#include <cstdio>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace tarnwick {
namespace {

std::string errorText(int code) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(code, buf, sizeof(buf));
    return buf;
}

const char* formatLabel(AVPixelFormat fmt) { return fmt == AV_PIX_FMT_NV12 ? "NV12" : "YUV420P"; }

// Picks between the two 4:2:0 layouts the conversion code can fill. A codec that publishes no
// format list, or one without NV12, gets YUV420P, and the later avcodec_open2 decides whether that
// works. When both are listed, QSV and AMF get NV12 and other encoders get the planar form.
AVPixelFormat choosePixelFormat(const AVCodec* codec, const std::string& name) {
    bool hasNv12 = false, hasYuv420p = false;
    if (codec->pix_fmts) {
        for (const AVPixelFormat* p = codec->pix_fmts; *p != AV_PIX_FMT_NONE; ++p) {
            hasNv12 = hasNv12 || *p == AV_PIX_FMT_NV12;
            hasYuv420p = hasYuv420p || *p == AV_PIX_FMT_YUV420P;
        }
    }
    if (!hasNv12)
        return AV_PIX_FMT_YUV420P;
    if (name == "h264_qsv" || name == "h264_amf")
        return AV_PIX_FMT_NV12;
    return hasYuv420p ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_NV12;
}

} // namespace

HwEncoder::~HwEncoder() { close(); }

// Marks the run as failed: encodeFrame then refuses further pictures and finish answers false,
// even if the trailer is written.
void HwEncoder::fail(const std::string& text) {
    failed = true;
    lastErrorText = text;
    std::fprintf(stderr, "[HwEncoder] %s\n", text.c_str());
}

// Builds the output in the order libavformat needs: muxer, stream, opened codec, codec parameters,
// file, header. Each step that fails after the muxer exists closes what was built so far. Opening
// again while open closes the earlier output without a trailer, so finish has to be called first.
bool HwEncoder::open(const std::string& path, int32_t w, int32_t h, int32_t fps,
                     int32_t bitrate, bool forceSoftware, const std::string& name) {
    if (initialized)
        close();
    outputPath = path;
    width = w;
    height = h;
    failed = false;
    finished = false;
    finishResult = false;
    lastErrorText.clear();
    encoderName.clear();
    if (w <= 0 || h <= 0 || fps <= 0) {
        std::fprintf(stderr, "[HwEncoder] Invalid size or rate: %dx%d @ %d\n", w, h, fps);
        return false;
    }

    if (avformat_alloc_output_context2(&muxer, nullptr, "mp4", path.c_str()) < 0 || !muxer) {
        std::fprintf(stderr, "[HwEncoder] Failed to create output context\n");
        muxer = nullptr;
        return false;
    }
    stream = avformat_new_stream(muxer, nullptr);
    if (!stream) {
        std::fprintf(stderr, "[HwEncoder] Failed to create stream\n");
        close();
        return false;
    }

    // Tried in order until one opens. An explicit name such as h264_qsv gives h264_qsv, then
    // libx264; an empty name or auto tries three hardware encoders before libx264. forceSoftware
    // wins over the name.
    std::vector<std::string> candidates;
    if (forceSoftware || name == "libx264" || name == "software") {
        candidates = {"libx264"};
        std::fprintf(stderr, "[HwEncoder] Software encode (libx264) selected\n");
    } else if (name.empty() || name == "auto") {
        candidates = {"h264_nvenc", "h264_amf", "h264_qsv", "libx264"};
    } else {
        candidates = {name, "libx264"};
        std::fprintf(stderr, "[HwEncoder] Preferred encoder: %s (libx264 fallback)\n",
                     name.c_str());
    }
    bool opened = false;
    for (const std::string& candidate : candidates) {
        if (openCodec(candidate, w, h, fps, bitrate)) {
            opened = true;
            break;
        }
    }
    if (!opened) {
        std::fprintf(stderr, "[HwEncoder] No H.264 encoder available!\n");
        close();
        return false;
    }

    if (avcodec_parameters_from_context(stream->codecpar, codec) < 0) {
        std::fprintf(stderr, "[HwEncoder] Failed to create stream\n");
        close();
        return false;
    }
    // Only a wish: writing the header may replace it with a finer time base, which is why
    // writePackets rescales each packet.
    stream->time_base = codec->time_base;

    if (!(muxer->oformat->flags & AVFMT_NOFILE)) {
        const int rc = avio_open(&muxer->pb, path.c_str(), AVIO_FLAG_WRITE);
        if (rc < 0) {
            lastErrorText = "Failed to open output: " + path + " (" + errorText(rc) + ")";
            std::fprintf(stderr, "[HwEncoder] Failed to open output: %s (%s)\n", path.c_str(),
                         errorText(rc).c_str());
            const std::string keep = lastErrorText;
            close();
            lastErrorText = keep;
            return false;
        }
    }
    int rc = avformat_write_header(muxer, nullptr);
    // Output is buffered, so a failed write can show up in the I/O context while the call itself
    // reports success.
    if (rc >= 0 && muxer->pb && muxer->pb->error < 0)
        rc = muxer->pb->error;
    if (rc < 0) {
        lastErrorText = "Failed to write header (" + errorText(rc) + ")";
        std::fprintf(stderr, "[HwEncoder] Failed to write header (%s)\n", errorText(rc).c_str());
        const std::string keep = lastErrorText;
        close();
        lastErrorText = keep;
        return false;
    }

    const auto fmt = static_cast<AVPixelFormat>(pixelFormat);
    frame = av_frame_alloc();
    packet = av_packet_alloc();
    if (frame) {
        frame->format = fmt;
        frame->width = w;
        frame->height = h;
    }
    // Alignment 0 lets libavutil choose the row padding, so a frame row can be longer than the
    // picture's width and copies must go by linesize.
    if (!frame || !packet || av_frame_get_buffer(frame, 0) < 0) {
        std::fprintf(stderr, "[HwEncoder] Failed to allocate frame\n");
        close();
        return false;
    }
    // Only RGBA the encoder's own converter does not handle goes through swscale.
    const bool needsScaler = input == Input::Rgba || (input == Input::RgbaBottomFirst && fmt != AV_PIX_FMT_YUV420P);
    // Source and target have the same size, so the scaler converts only the pixel format.
    if (needsScaler)
        scaler = sws_getContext(w, h, AV_PIX_FMT_RGBA, w, h, fmt, SWS_BILINEAR, nullptr, nullptr,
                                nullptr);
    if (needsScaler && !scaler) {
        std::fprintf(stderr, "[HwEncoder] Failed to create scaler\n");
        close();
        return false;
    }

    // libx264 copies each frame into its own pictures inside the call.
    lendPictures = input == Input::PatchedYuv420 && fmt == AV_PIX_FMT_YUV420P && encoderName == "libx264";
    if (lendPictures) {
        // Has a format and size but no pixel buffer of its own; encodeOwnedFrame attaches the
        // caller's bytes for one picture at a time.
        lent = av_frame_alloc();
        if (!lent) {
            close();
            return false;
        }
        lent->format = fmt;
        lent->width = w;
        lent->height = h;
    }
    initialized = true;
    std::fprintf(stderr, "[HwEncoder] Initialized: %s (%dx%d, %d fps, %d bps, fmt=%s)\n",
                 encoderName.c_str(), w, h, fps, bitrate, formatLabel(fmt));
    return true;
}

// Tries one encoder and leaves the members untouched on failure, so open can go on with the next
// candidate. On success the context passes to codec, which close frees.
bool HwEncoder::openCodec(const std::string& name, int32_t w, int32_t h, int32_t fps,
                          int32_t bitrate) {
    const AVCodec* found = avcodec_find_encoder_by_name(name.c_str());
    if (!found) {
        std::fprintf(stderr, "[HwEncoder] Encoder not found: %s\n", name.c_str());
        return false;
    }
    const AVPixelFormat fmt = choosePixelFormat(found, name);
    AVCodecContext* ctx = avcodec_alloc_context3(found);
    if (!ctx)
        return false;
    ctx->width = w;
    ctx->height = h;
    // One tick is one frame, so a frame index serves directly as its timestamp: at 30 fps, frame
    // 90 is shown at 3 seconds.
    ctx->time_base = AVRational{1, fps};
    ctx->framerate = AVRational{fps, 1};
    ctx->pix_fmt = fmt;
    ctx->bit_rate = bitrate;
    // Asks for a keyframe interval of at most one second of pictures.
    ctx->gop_size = fps;
    // Pictures are converted (or arrive) in BT.601, limited range: say so in the stream.
    ctx->colorspace = AVCOL_SPC_SMPTE170M;
    ctx->color_range = AVCOL_RANGE_MPEG;
    // MP4 keeps the parameter sets in its header instead of in the packets, so the flag must be
    // set before the codec opens and produces them.
    if (muxer && (muxer->oformat->flags & AVFMT_GLOBALHEADER))
        ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

    if (name == "libx264") {
        av_opt_set(ctx->priv_data, "preset", "fast", 0);
    } else if (name == "h264_nvenc") {
        av_opt_set(ctx->priv_data, "preset", "p4", 0);
        av_opt_set(ctx->priv_data, "tune", "hq", 0);
    } else if (name == "h264_qsv") {
        av_opt_set(ctx->priv_data, "preset", "faster", 0);
    } else if (name == "h264_amf") {
        av_opt_set(ctx->priv_data, "quality", "balanced", 0);
    }

    if (avcodec_open2(ctx, found, nullptr) < 0) {
        std::fprintf(stderr, "[HwEncoder] Failed to open: %s (pix_fmt=%d)\n", name.c_str(),
                     static_cast<int>(fmt));
        avcodec_free_context(&ctx);
        return false;
    }
    codec = ctx;
    encoderName = name;
    pixelFormat = fmt;
    std::fprintf(stderr, "[HwEncoder] Encoder OK: %s (pix_fmt=%s)\n", name.c_str(),
                 formatLabel(fmt));
    return true;
}

// Takes packets until the codec has none ready. One picture may give no packet, as an encoder can
// hold pictures back for reordering, or several. EAGAIN means it wants more input, EOF that
// draining is complete; both count as success.
bool HwEncoder::writePackets(bool draining, int32_t frameIndex) {
    for (;;) {
        int rc = avcodec_receive_packet(codec, packet);
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
            return true;
        if (rc < 0) {
            fail("Encode failed at frame " + std::to_string(frameIndex) + ": " + errorText(rc));
            return false;
        }
        // Some encoders leave the duration unset; without it the MP4 track ends one
        // frame short.
        if (packet->duration <= 0)
            packet->duration = 1;
        // Comes after the duration default, which is in codec ticks. With a stream time base of
        // 1/15360 at 30 fps, a duration of 1 becomes 512.
        av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        rc = av_interleaved_write_frame(muxer, packet);
        // The interleaved write has already taken over the packet's data, so this just leaves the
        // packet blank for the next round.
        av_packet_unref(packet);
        if (rc >= 0 && muxer->pb && muxer->pb->error < 0)
            rc = muxer->pb->error;
        if (rc < 0) {
            fail(std::string(draining ? "Write failed while finishing: " : "Write failed at frame ") +
                 (draining ? "" : std::to_string(frameIndex) + ": ") + errorText(rc));
            return false;
        }
    }
}

// Converts one picture into the reusable frame and sends it. The bytes are RGBA only for the RGBA
// input kinds; for the others the pointer leads to a 4:2:0 picture, so the caller's buffer must
// match pictureBytes for the chosen input.
bool HwEncoder::encodeFrame(const uint8_t* rgba, int32_t frameIndex) {
    if (!initialized || !rgba || finished)
        return false;
    if (failed)
        return false;
    // The codec may still hold a reference to the previous picture's buffer. This gives the frame
    // a fresh buffer in that case, so that picture is not overwritten.
    if (av_frame_make_writable(frame) < 0) {
        fail("Frame not writable at frame " + std::to_string(frameIndex));
        return false;
    }
    if (input == Input::PackedYuv420) {
        copyPackedYuv(rgba);
    } else if (input == Input::PatchedYuv420) {
        const bool nv12 = frame->format == AV_PIX_FMT_NV12;
        // In NV12 the U and V samples share one plane, so V starts one byte after U and both
        // advance by 2.
        const YuvPlanes planes{frame->data[0], frame->data[1], nv12 ? frame->data[1] + 1 : frame->data[2],
                               frame->linesize[0], frame->linesize[1], nv12 ? 2 : 1};
        if (!PatchedYuvFrame::compose(rgba, width, height, planes)) {
            fail("Picture " + std::to_string(frameIndex) + " does not fit the frame");
            return false;
        }
    } else if (input == Input::RgbaBottomFirst && frame->format == AV_PIX_FMT_YUV420P) {
        // Starts at the last row and steps backwards, which turns the picture upright without a
        // separate flip. At 1920x1080 the stride is 7680 and the start is 7680 * 1079 = 8286720
        // bytes in.
        const ptrdiff_t stride = static_cast<ptrdiff_t>(width) * 4;
        rgbaToYuv420(rgba + stride * (height - 1), -stride, width, height, frame->data[0],
                     frame->linesize[0], frame->data[1], frame->data[2], frame->linesize[1]);
    } else if (input == Input::RgbaBottomFirst) {
        // The same backwards walk for NV12 frames, which go through swscale because rgbaToYuv420
        // is given separate U and V planes.
        const int stride = width * 4;
        const uint8_t* src[4] = {rgba + static_cast<ptrdiff_t>(stride) * (height - 1), nullptr, nullptr, nullptr};
        const int srcStride[4] = {-stride, 0, 0, 0};
        sws_scale(scaler, src, srcStride, 0, height, frame->data, frame->linesize);
    } else {
        const uint8_t* src[4] = {rgba, nullptr, nullptr, nullptr};
        const int srcStride[4] = {width * 4, 0, 0, 0};
        sws_scale(scaler, src, srcStride, 0, height, frame->data, frame->linesize);
    }
    return sendFrame(frame, frameIndex);
}

bool HwEncoder::sendFrame(AVFrame* picture, int32_t frameIndex) {
    // Indexes must rise from call to call, since they become the presentation times.
    picture->pts = frameIndex;
    // Earlier packets were taken out until the codec asked for input, so it has room here and a
    // negative code is a real error.
    const int rc = avcodec_send_frame(codec, picture);
    if (rc < 0) {
        fail("Encoder refused frame " + std::to_string(frameIndex) + ": " + errorText(rc));
        return false;
    }
    return writePackets(false, frameIndex);
}

// Encodes a picture inside the caller's own bytes, saving the copy into the frame. Without
// lending, or in a state where nothing can be encoded, it falls back to encodeFrame, which makes
// its own checks.
bool HwEncoder::encodeOwnedFrame(uint8_t* picture, int32_t frameIndex) {
    if (!lendPictures || !initialized || !picture || finished || failed)
        return encodeFrame(picture, frameIndex);
    // The planes lie in the picture's own buffer, so compose works in place and the original bytes
    // are lost.
    const YuvPlanes planes = PatchedYuvFrame::packedPlanes(picture, width, height);
    if (!PatchedYuvFrame::compose(picture, width, height, planes)) {
        fail("Picture " + std::to_string(frameIndex) + " does not fit the frame");
        return false;
    }
    // The frame counts a reference to the picture that frees nothing: the codec may
    // take a reference while it encodes, and gives it back before the call returns.
    lentBack = false;
    // The release callback only raises the flag, because the bytes belong to the caller. The flag
    // outlives this call, so a codec that lets go late, for instance during close, still writes to
    // valid memory.
    lent->buf[0] = av_buffer_create(
        picture, PatchedYuvFrame::bytes(width, height, {}),
        [](void* flag, uint8_t*) { *static_cast<bool*>(flag) = true; }, &lentBack, 0);
    if (!lent->buf[0]) {
        fail("Out of memory at frame " + std::to_string(frameIndex));
        return false;
    }
    lent->data[0] = planes.y;
    lent->data[1] = planes.u;
    lent->data[2] = planes.v;
    lent->linesize[0] = static_cast<int>(planes.yStride);
    lent->linesize[1] = lent->linesize[2] = static_cast<int>(planes.uvStride);
    const bool ok = sendFrame(lent, frameIndex);
    // Drops our own reference. If the codec holds none, the callback runs inside this call and
    // lentBack is true on the next line.
    av_buffer_unref(&lent->buf[0]);
    if (!lentBack) {
        // Still held by the codec after the call: it may read the picture after the
        // pipeline has filled it again, so nothing this run writes can be trusted.
        lendPictures = false;
        fail("The encoder kept frame " + std::to_string(frameIndex) + " past its call");
        return false;
    }
    return ok;
}

// Widens to 64 bits before multiplying, so large sizes do not overflow. A 1920x1080 picture takes
// 3110400 bytes as 4:2:0 and 8294400 as RGBA.
int64_t HwEncoder::pictureBytes(Input kind, int32_t w, int32_t h) {
    return kind == Input::PackedYuv420 || kind == Input::PatchedYuv420 ? int64_t(w) * h * 3 / 2
                                                                          : int64_t(w) * h * 4;
}

// The packed layout is the full Y plane followed by half as many rows of the same width, each with
// U in its left half and V in its right. For 8x4, Y fills bytes 0 to 31, U starts at 32, V at 36,
// and the second chroma row at 40. Width and height must be even.
void HwEncoder::copyPackedYuv(const uint8_t* packed) {
    const uint8_t* u = packed + static_cast<size_t>(width) * height;
    const uint8_t* v = u + width / 2;
    av_image_copy_plane(frame->data[0], frame->linesize[0], packed, width, width, height);
    if (frame->format == AV_PIX_FMT_NV12) {
        // Interleaves the two halves: sample x of U goes to byte 2x and the matching V to 2x + 1.
        for (int32_t r = 0; r < height / 2; ++r) {
            uint8_t* row = frame->data[1] + static_cast<ptrdiff_t>(r) * frame->linesize[1];
            for (int32_t x = 0; x < width / 2; ++x) {
                row[2 * x] = u[static_cast<size_t>(r) * width + x];
                row[2 * x + 1] = v[static_cast<size_t>(r) * width + x];
            }
        }
        return;
    }
    av_image_copy_plane(frame->data[1], frame->linesize[1], u, width, width / 2, height / 2);
    av_image_copy_plane(frame->data[2], frame->linesize[2], v, width, width / 2, height / 2);
}

// Drains the codec and completes the file once; later calls repeat the first answer. The trailer
// is written even after a failure, but the result stays false. The file itself remains open until
// close.
bool HwEncoder::finish() {
    if (!initialized)
        return false;
    if (finished)
        return finishResult;
    finished = true;
    bool ok = !failed;
    // A null picture tells the codec that no more input follows, so it releases the pictures it
    // held back. writePackets stands before ok so that it runs even after an earlier failure.
    if (avcodec_send_frame(codec, nullptr) >= 0)
        ok = writePackets(true, -1) && ok;
    int rc = av_write_trailer(muxer);
    if (muxer->pb) {
        // The last bytes may still be in the buffer, and an error such as a full disk may appear
        // only once they are flushed.
        avio_flush(muxer->pb);
        if (rc >= 0 && muxer->pb->error < 0)
            rc = muxer->pb->error;
    }
    if (rc < 0) {
        fail("Failed to write trailer: " + errorText(rc));
        ok = false;
    }
    if (ok)
        std::fprintf(stderr, "[HwEncoder] Finished: %s\n", outputPath.c_str());
    else
        std::fprintf(stderr, "[HwEncoder] Finished with errors: %s\n", outputPath.c_str());
    finishResult = ok;
    return ok;
}

// Works on a half-built state too, as each release accepts or checks for null, and may be
// repeated. The error text and failed flag are kept, so they can still be read afterwards, while
// finish answers false from here on.
void HwEncoder::close() {
    if (scaler) {
        sws_freeContext(scaler);
        scaler = nullptr;
    }
    av_packet_free(&packet);
    av_frame_free(&frame);
    av_frame_free(&lent);
    lendPictures = false;
    avcodec_free_context(&codec);
    if (muxer) {
        // The I/O context hangs off the muxer, so it has to be closed before the muxer is freed.
        if (!(muxer->oformat->flags & AVFMT_NOFILE) && muxer->pb)
            avio_closep(&muxer->pb);
        avformat_free_context(muxer);
        muxer = nullptr;
    }
    // The muxer owned the stream and freed it with itself.
    stream = nullptr;
    initialized = false;
}

// Finding an encoder by name shows only that the library was built with it; the hardware or driver
// may still be absent. Opening a small throwaway context settles that without creating a file,
// using the same pixel format choice as a real run.
bool HwEncoder::isEncoderUsable(const std::string& name) {
    const AVCodec* found = avcodec_find_encoder_by_name(name.c_str());
    if (!found)
        return false;
    AVCodecContext* ctx = avcodec_alloc_context3(found);
    if (!ctx)
        return false;
    ctx->width = 320;
    ctx->height = 240;
    ctx->time_base = AVRational{1, 30};
    ctx->framerate = AVRational{30, 1};
    ctx->pix_fmt = choosePixelFormat(found, name);
    ctx->bit_rate = 400000;
    ctx->gop_size = 30;
    if (name == "h264_nvenc")
        av_opt_set(ctx->priv_data, "preset", "p4", 0);
    else if (name == "h264_qsv")
        av_opt_set(ctx->priv_data, "preset", "faster", 0);
    else if (name == "h264_amf")
        av_opt_set(ctx->priv_data, "quality", "balanced", 0);
    const bool ok = avcodec_open2(ctx, found, nullptr) >= 0;
    avcodec_free_context(&ctx);
    return ok;
}

} // namespace tarnwick
