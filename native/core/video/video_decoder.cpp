/*
 * Decodes the best video stream of a file or URL through FFmpeg and hands pictures out as packed
 * RGBA or as borrowed YUV planes. open() prepares demuxer, codec, size, duration and rotation;
 * each decode call then goes down through nextSoftwarePicture(), nextPicture() and step() to
 * feedPacket(), which moves one video packet from the demuxer to the codec. seek() runs the same
 * step() loop and may leave a picture waiting in frame_, which the next decode call takes first.
 * These methods share frame_, the end flags and the file position without a lock, so calls on one
 * decoder must not overlap.
 */
#include "core/video/video_decoder.h"


extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/cpu.h>
#include <libavutil/display.h>
#include <libavutil/hwcontext.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace tarnwick {

namespace {

// How a path appears in the log: a file as it is; a URL (which may carry a user name,
// password, stream key or token) as its scheme, host and port only.
std::string decoderLogName(const std::string& path)
{
    const size_t scheme = path.find("://");
    if (scheme == std::string::npos)
        return path;
    const size_t hostStart = scheme + 3;
    // With no slash, question mark or hash after the host, find_first_of gives npos, and min()
    // turns that into the end of the string.
    const size_t hostEnd = std::min(path.find_first_of("/?#", hostStart), path.size());
    std::string authority = path.substr(hostStart, hostEnd - hostStart);
    // The last @ counts, so a password that itself contains an @ is cut off whole.
    const size_t at = authority.rfind('@');
    if (at != std::string::npos)
        authority = authority.substr(at + 1);
    return path.substr(0, hostStart) + authority + "/\u2026";
}

} // namespace


namespace {

// Limits the packets seek() feeds on its way from the key frame to the target, and so the cost of
// a seek in a clip with distant key frames.
constexpr int kSeekPacketBudget = 300;
// Row alignment in bytes of the RGBA scaling buffer. open() sizes the buffer with it and
// decodeFrameRgba() lays out rows with it, so both must round in the same way.
constexpr int kRgbaRowAlign = 64;

// VAAPI device creation is tried once per process: 0 untried, 1 works, -1 failed.
std::atomic<int> vaapiState{0};

bool renderNodePresent()
{
    std::error_code ec;
    // Given an error_code, a missing /dev/dri yields an empty range instead of an exception, and
    // the answer is false. rfind(..., 0) == 0 is a prefix test.
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec))
        if (entry.path().filename().string().rfind("renderD", 0) == 0)
            return true;
    return false;
}

// Walks the decoder's hardware configurations until FFmpeg returns null. Only the device-context
// method counts, because open() gives the codec a device and nothing else.
bool decoderSupportsVaapi(const AVCodec* decoder)
{
    for (int i = 0;; ++i) {
        const AVCodecHWConfig* config = avcodec_get_hw_config(decoder, i);
        if (!config)
            return false;
        if (config->device_type == AV_HWDEVICE_TYPE_VAAPI &&
            (config->methods & AV_CODEC_HW_CONFIG_METHOD_HW_DEVICE_CTX))
            return true;
    }
}

// Returns a device reference the caller owns, or null. A failure is remembered for the rest of the
// process, so later clips skip the attempt; after a success each call still creates a device of
// its own.
AVBufferRef* createVaapiDevice()
{
    if (vaapiState.load() < 0)
        return nullptr;
    if (!renderNodePresent()) {
        vaapiState.store(-1);
        return nullptr;
    }
    AVBufferRef* device = nullptr;
    if (av_hwdevice_ctx_create(&device, AV_HWDEVICE_TYPE_VAAPI, nullptr, nullptr, 0) < 0) {
        vaapiState.store(-1);
        return nullptr;
    }
    vaapiState.store(1);
    return device;
}

// An unknown format has no descriptor and counts as a software format.
bool isHardwareFormat(int format)
{
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(format));
    return desc && (desc->flags & AV_PIX_FMT_FLAG_HWACCEL);
}

bool isRgbFormat(int format)
{
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(format));
    return desc && (desc->flags & AV_PIX_FMT_FLAG_RGB);
}

// These formats carry full range in the format itself, so colorOf() has to honour them even when
// the picture's range field is unset.
bool isJpegRangeFormat(int format)
{
    switch (format) {
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUVJ422P:
    case AV_PIX_FMT_YUVJ444P:
    case AV_PIX_FMT_YUVJ440P:
    case AV_PIX_FMT_YUVJ411P:
        return true;
    default:
        return false;
    }
}

int swsCoefficientsOf(YuvMatrix m)
{
    switch (m) {
    case YuvMatrix::Bt709: return SWS_CS_ITU709;
    case YuvMatrix::Bt2020: return SWS_CS_BT2020;
    default: return SWS_CS_ITU601;
    }
}

// A clip that stores alpha in a side stream needs libvpx's decoder to keep it.
const AVCodec* pickDecoder(const AVStream* stream)
{
    const AVCodecID id = stream->codecpar->codec_id;
    const AVDictionaryEntry* alpha = av_dict_get(stream->metadata, "alpha_mode", nullptr, 0);
    if (alpha && std::strcmp(alpha->value, "1") == 0) {
        const char* name = id == AV_CODEC_ID_VP9 ? "libvpx-vp9" : id == AV_CODEC_ID_VP8 ? "libvpx" : nullptr;
        if (name)
            if (const AVCodec* withAlpha = avcodec_find_decoder_by_name(name))
                return withAlpha;
    }
    // Also reached when the named libvpx decoder is not built in, so the clip can still open with
    // the default decoder.
    return avcodec_find_decoder(id);
}

} // namespace

VideoDecoder::VideoDecoder() = default;

VideoDecoder::~VideoDecoder()
{
    close();
}

// Also cleans up after a half-finished open(): the FFmpeg free calls used here accept null.
// Settings made by the caller, such as hwAccelOff_, threadCount_ and openOptions_, are left alone
// and apply to the next open().
void VideoDecoder::close()
{
    if (rgbaScaler_) {
        sws_freeContext(rgbaScaler_);
        rgbaScaler_ = nullptr;
    }
    if (yuvScaler_) {
        sws_freeContext(yuvScaler_);
        yuvScaler_ = nullptr;
    }
    rgbaBuffer_.clear();
    // clear() alone would keep the capacity, a whole RGBA picture, allocated.
    rgbaBuffer_.shrink_to_fit();
    // Points at one of the frames freed next, so it has to go too; afterwards holdPlanes() answers
    // null.
    handedOut_ = nullptr;
    av_frame_free(&frame_);
    av_frame_free(&transfer_);
    av_frame_free(&converted_);
    av_packet_free(&packet_);
    avcodec_free_context(&codec_);
    avformat_close_input(&format_);
    isOpen_ = false;
    usingHardware_ = false;
    width_ = 0;
    height_ = 0;
    durationSec_ = 0.0;
    timeBase_ = 0.0;
    rotationDeg_ = 0;
    sampleAspect_ = 1.0;
    streamIndex_ = -1;
    soundIndex_ = -1;
    lastFramePtsUs_ = -1;
    scalerSourceFormat_ = -1;
    eofSent_ = false;
    drained_ = false;
    havePending_ = false;
    drainErrors_ = 0;
    yuvColor_ = YuvColor{};
}

// Returns true only when a picture size is known and the buffers exist. Failures once the input is
// open go through close(), so the object can be opened again.
bool VideoDecoder::open(const std::string& path)
{
    if (isOpen_ || format_)
        close();
    // close() does not reset the frame rate, so a value from an earlier clip is replaced here.
    fps_ = 30.0;

    format_ = avformat_alloc_context();
    if (!format_)
        return false;
    // FFmpeg polls this callback during blocking reads and gives up when it returns 1. It must be
    // in place before avformat_open_input, or a stalled connection could not be interrupted. The
    // callback holds a plain this pointer, so the object must stay where it is while open.
    if (interrupt_) {
        format_->interrupt_callback.callback = [](void* opaque) -> int {
            return static_cast<VideoDecoder*>(opaque)->interrupt_() ? 1 : 0;
        };
        format_->interrupt_callback.opaque = this;
    }
    AVDictionary* options = nullptr;
    for (const auto& [key, value] : openOptions_)
        av_dict_set(&options, key.c_str(), value.c_str(), 0);
    const int opened = avformat_open_input(&format_, path.c_str(), nullptr, &options);
    // The open call takes out the options it used and leaves the others in the dictionary, which
    // is ours to free on success and failure alike.
    av_dict_free(&options);
    if (opened < 0) {
        // The path may be a URL with a user name and password in it.
        std::fprintf(stderr, "[VideoDecoder] Failed to open: %s\n", decoderLogName(path).c_str());
        // avformat_open_input frees the context when it fails, so there is nothing left for
        // close() to release.
        format_ = nullptr;
        return false;
    }
    if (avformat_find_stream_info(format_, nullptr) < 0) {
        std::fprintf(stderr, "[VideoDecoder] Failed to find stream info\n");
        close();
        return false;
    }
    const int index = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0) {
        std::fprintf(stderr, "[VideoDecoder] No video stream found\n");
        close();
        return false;
    }
    streamIndex_ = index;
    // The search prefers sound that belongs with the chosen video stream. Without any, max() turns
    // the negative error code into -1, which no packet's index equals, so feedPacket() does not
    // call the sink.
    if (soundSink_)
        soundIndex_ = std::max(av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, index, nullptr, 0), -1);
    AVStream* stream = format_->streams[index];
    const AVCodec* decoder = pickDecoder(stream);
    if (!decoder) {
        std::fprintf(stderr, "[VideoDecoder] No decoder for codec ID %d\n",
                     static_cast<int>(stream->codecpar->codec_id));
        close();
        return false;
    }
    codec_ = avcodec_alloc_context3(decoder);
    if (!codec_ || avcodec_parameters_to_context(codec_, stream->codecpar) < 0) {
        std::fprintf(stderr, "[VideoDecoder] Failed to open codec\n");
        close();
        return false;
    }
    codec_->pkt_timebase = stream->time_base;
    // The CPUs this process may run on (its affinity, as under taskset or a container's
    // limit), not the machine's: more threads than those only queue and switch.
    codec_->thread_count = threadCount_ > 0 ? threadCount_ : std::clamp(av_cpu_count(), 1, 8);
    // A setSkipLoopFilter() call made before open() takes effect here.
    codec_->skip_loop_filter = skipLoopFilter_ ? AVDISCARD_ALL : AVDISCARD_DEFAULT;

    if (hwAccelOff_) {
        std::fprintf(stderr, "[VideoDecoder] Software decode forced (hwAccel=off)\n");
    } else {
        AVBufferRef* device = decoderSupportsVaapi(decoder) ? createVaapiDevice() : nullptr;
        if (device) {
            codec_->hw_device_ctx = device; // the codec owns this reference
            // Says that a device is attached, not that each picture comes from it: the codec may
            // still settle on a software format, so softwarePicture() looks at the format of every
            // picture.
            usingHardware_ = true;
            std::fprintf(stderr, "[VideoDecoder] VAAPI hardware decode enabled\n");
        } else {
            std::fprintf(stderr, "[VideoDecoder] VAAPI not available, using software decode\n");
        }
    }

    if (avcodec_open2(codec_, decoder, nullptr) < 0) {
        std::fprintf(stderr, "[VideoDecoder] Failed to open codec\n");
        close();
        return false;
    }

    // This size is the output size until close(). A later picture of another size is scaled to it
    // by both decode calls.
    width_ = codec_->width;
    height_ = codec_->height;
    if (width_ <= 0 || height_ <= 0) {
        std::fprintf(stderr, "[VideoDecoder] Failed to open codec\n");
        close();
        return false;
    }
    // The container's duration is in microseconds. The test for at least 1 rejects zero as well as
    // FFmpeg's "unknown" value, which is negative.
    durationSec_ = format_->duration >= 1 ? format_->duration / 1000000.0 : 0.0;
    fps_ = av_q2d(stream->avg_frame_rate);
    // Written as !(x > 0) because a rate of 0/0 becomes NaN, which a plain x <= 0 would let
    // through.
    if (!(fps_ > 0.0))
        fps_ = av_q2d(stream->r_frame_rate);
    if (!(fps_ > 0.0))
        fps_ = 30.0;
    timeBase_ = av_q2d(stream->time_base);
    lastFramePtsUs_ = -1;

    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (!frame_ || !packet_) {
        std::fprintf(stderr, "[VideoDecoder] Out of memory\n");
        close();
        return false;
    }

    // Has to come after the codec, packet_, fps_ and timeBase_ are set up: its last resort reads
    // the file through packet_ and flushes the codec.
    computeDuration(stream);
    readRotation(stream);
    readSampleAspect(stream);

    // Rows are rounded up to 64 bytes: 1918 pixels need 7672 bytes and get 7680. The extra 64
    // bytes at the end leave room for decodeFrameRgba() to move its start address up to an aligned
    // one.
    const size_t stride = (static_cast<size_t>(width_) * 4 + kRgbaRowAlign - 1) / kRgbaRowAlign * kRgbaRowAlign;
    rgbaBuffer_.assign(stride * height_ + kRgbaRowAlign, 0);

    isOpen_ = true;
    std::fprintf(stderr, "[VideoDecoder] Opened: %s (%dx%d, %.2fs)\n", decoderLogName(path).c_str(), width_, height_,
                 durationSec_);
    return true;
}

// Does nothing if the container gave a duration. Otherwise it tries the cheap sources first: the
// stream's own duration, then frame count over frame rate (250 frames at 25 a second give 10 s),
// and only then a scan. If all fail the duration stays 0.
void VideoDecoder::computeDuration(AVStream* stream)
{
    if (!(durationSec_ > 0.0) && stream->duration > 0 && timeBase_ > 0.0)
        durationSec_ = stream->duration * timeBase_;
    if (!(durationSec_ > 0.0) && stream->nb_frames > 0 && fps_ > 0.0)
        durationSec_ = stream->nb_frames / fps_;
    if (durationSec_ > 0.0)
        return;
    // A stream that cannot seek back (a live network stream, a pipe) has no end to scan
    // to, and what the scan read would be lost to decoding.
    if (format_->pb && !(format_->pb->seekable & AVIO_SEEKABLE_NORMAL))
        return;

    // Last resort: scan every packet of the file.
    double sum = 0.0;
    int64_t count = 0;
    bool everyPacketTimed = true;
    while (av_read_frame(format_, packet_) >= 0) {
        if (packet_->stream_index == streamIndex_) {
            if (packet_->duration > 0)
                sum += packet_->duration * timeBase_;
            else
                everyPacketTimed = false;
            ++count;
        }
        av_packet_unref(packet_);
    }
    // A sum that misses the packets without a duration would be short: count frames then.
    if (sum > 0.0 && everyPacketTimed)
        durationSec_ = sum;
    else if (count > 0 && fps_ > 0.0)
        durationSec_ = count / fps_;
    // The scan has used up the file, so it goes back to the start for the first decode call.
    // Formats that cannot seek by time are rewound by byte position.
    if (av_seek_frame(format_, streamIndex_, 0, AVSEEK_FLAG_BACKWARD) < 0)
        av_seek_frame(format_, streamIndex_, 0, AVSEEK_FLAG_BYTE | AVSEEK_FLAG_BACKWARD);
    avcodec_flush_buffers(codec_);
}

void VideoDecoder::readSampleAspect(AVStream* stream)
{
    // The container's word first, then the stream's (as a player shows the file); an
    // unknown or absurd one is square.
    const AVRational sar = av_guess_sample_aspect_ratio(format_, stream, nullptr);
    // Both parts are checked before the division, since FFmpeg marks an unknown ratio with a zero
    // numerator.
    const double aspect = sar.num > 0 && sar.den > 0 ? av_q2d(sar) : 1.0;
    sampleAspect_ = aspect >= 0.1 && aspect <= 10.0 ? aspect : 1.0;
}

// Leaves the clockwise turn in degrees, from the display matrix if it gives one and otherwise from
// the "rotate" tag.
void VideoDecoder::readRotation(AVStream* stream)
{
    rotationDeg_ = 0;
    size_t size = 0;
    const uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    // The matrix is nine 32-bit numbers, 36 bytes; shorter side data is not read.
    if (matrix && size >= 36) {
        const double angle = av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
        if (!std::isnan(angle)) {
            // FFmpeg reports the angle counterclockwise, hence the minus. An angle of 90 becomes
            // -90 and then 270; an angle of -90 becomes 90. A matrix without a usable angle gives
            // NaN, which must not reach lround.
            int r = static_cast<int>(std::lround(-angle)) % 360;
            if (r < 0)
                r += 360;
            rotationDeg_ = r;
        }
    }
    if (rotationDeg_ == 0) {
        if (const AVDictionaryEntry* tag = av_dict_get(stream->metadata, "rotate", nullptr, 0)) {
            // Text that is not a number reads as 0, no rotation. A negative value is folded into
            // range: -90 becomes 270.
            int v = std::atoi(tag->value);
            if (v < 0)
                v = ((v % 360) + 360) % 360;
            rotationDeg_ = v;
        }
    }
    if (rotationDeg_ != 0)
        std::fprintf(stderr, "[VideoDecoder] Detected rotation: %d degrees\n", rotationDeg_);
}

void VideoDecoder::setSkipLoopFilter(bool skip)
{
    skipLoopFilter_ = skip;
    // Frame threads take the codec's setting with the next packet.
    if (codec_)
        codec_->skip_loop_filter = skip ? AVDISCARD_ALL : AVDISCARD_DEFAULT;
}

// Reads on until one video packet has gone to the codec and passes sound packets met on the way to
// the sink. At the end it sends a null packet, which makes the codec release the pictures it still
// holds for reordering or in its threads.
bool VideoDecoder::feedPacket()
{
    while (true) {
        const int r = av_read_frame(format_, packet_);
        if (r < 0) {
            // End of file (or a read error): let the codec give up what it holds.
            avcodec_send_packet(codec_, nullptr);
            eofSent_ = true;
            return false;
        }
        if (packet_->stream_index != streamIndex_) {
            // The packet is released right after the call, so a sink that wants its data later
            // needs a reference of its own.
            if (packet_->stream_index == soundIndex_)
                soundSink_(format_->streams[soundIndex_]->codecpar, packet_);
            av_packet_unref(packet_);
            continue;
        }
        avcodec_send_packet(codec_, packet_); // a damaged packet is skipped
        av_packet_unref(packet_);
        return true;
    }
}

// One turn of the decode loop: 1 means a new picture is in frame_, 0 means call again, -1 means
// the end. The codec is asked for a picture before it is fed, because one packet may yield several
// pictures or none.
int VideoDecoder::step()
{
    const int r = avcodec_receive_frame(codec_, frame_);
    if (r == 0)
        return 1;
    if (r == AVERROR_EOF) {
        drained_ = true;
        return -1;
    }
    // The loop has to end by itself here: 64 decode errors are passed over and the 65th ends
    // decoding, so a codec that keeps failing cannot hold the caller forever.
    if (eofSent_) {
        // Nothing more can come in: a damaged picture is skipped, a codec that wants
        // input after the end is done.
        if (r == AVERROR(EAGAIN) || ++drainErrors_ > 64) {
            drained_ = true;
            return -1;
        }
        return 0;
    }
    feedPacket(); // needs more input, or the last packet was damaged
    // Goes up even when the read found the end of the file. seek() sets it to zero and compares it
    // with its budget.
    ++packetsFed_;
    return 0;
}

bool VideoDecoder::nextPicture()
{
    if (!isOpen_)
        return false;
    // seek() has already decoded this picture into frame_. It is given out once, without calling
    // step(), which would overwrite it.
    if (havePending_) {
        havePending_ = false;
        return true;
    }
    // drained_ stays set until a seek or a reopen, so calls after the end return false without
    // touching the codec.
    while (!drained_) {
        const int r = step();
        if (r > 0)
            return true;
        if (r < 0)
            break;
    }
    return false;
}

// Converts stream ticks to microseconds: 8192 ticks at a time base of 1/16384 are 0.5 s, or
// 500000. A picture without any time stamp leaves the previous value in place.
void VideoDecoder::notePts(const AVFrame* picture)
{
    int64_t ts = picture->best_effort_timestamp;
    if (ts == AV_NOPTS_VALUE)
        ts = picture->pts;
    if (ts != AV_NOPTS_VALUE)
        lastFramePtsUs_ = static_cast<int64_t>(ts * timeBase_ * 1000000.0);
}

// Returns a picture whose planes the CPU can read: frame_ itself, or a copy downloaded from the
// GPU into reuse. Neither belongs to the caller, and the next decode overwrites it.
AVFrame* VideoDecoder::softwarePicture(AVFrame* reuse)
{
    if (!isHardwareFormat(frame_->format))
        return frame_;
    av_frame_unref(reuse);
    if (av_hwframe_transfer_data(reuse, frame_, 0) < 0) {
        std::fprintf(stderr, "[VideoDecoder] Hardware picture transfer failed\n");
        return nullptr;
    }
    // The transfer moves pixels only. Without this the copy would lack the colour matrix and range
    // that colorOf() reads.
    av_frame_copy_props(reuse, frame_);
    return reuse;
}

AVFrame* VideoDecoder::nextSoftwarePicture()
{
    // Cleared before decoding, so that after a failed or an RGBA decode holdPlanes() gives null
    // instead of a picture that is no longer current.
    handedOut_ = nullptr;
    if (!nextPicture())
        return nullptr;
    notePts(frame_);
    if (!transfer_)
        transfer_ = av_frame_alloc();
    return softwarePicture(transfer_);
}

// Reduces FFmpeg's colour tags to the three matrices known here. With no usable tag the opened
// height decides: 720 rows get BT.709, 576 rows get BT.601.
YuvColor VideoDecoder::colorOf(const AVFrame* picture) const
{
    YuvColor c;
    switch (picture->colorspace) {
    case AVCOL_SPC_BT709:
        c.matrix = YuvMatrix::Bt709;
        break;
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
    case AVCOL_SPC_SMPTE240M:
    case AVCOL_SPC_FCC:
        c.matrix = YuvMatrix::Bt601;
        break;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
        c.matrix = YuvMatrix::Bt2020;
        break;
    default:
        // Unspecified: what players assume, by picture height.
        c.matrix = height_ >= 720 ? YuvMatrix::Bt709 : YuvMatrix::Bt601;
        break;
    }
    c.fullRange = picture->color_range == AVCOL_RANGE_JPEG || isJpegRangeFormat(picture->format);
    return c;
}

// Fills destination with width_ * height_ * 4 bytes, rows packed without padding; the caller must
// provide that much room. On false, destination is untouched.
bool VideoDecoder::decodeFrameRgba(uint8_t* destination)
{
    if (!destination)
        return false;
    AVFrame* picture = nextSoftwarePicture();
    if (!picture)
        return false;

    const YuvColor color = colorOf(picture);
    SwsContext* scaler = sws_getCachedContext(
        rgbaScaler_, picture->width, picture->height, static_cast<AVPixelFormat>(picture->format), width_,
        height_, AV_PIX_FMT_RGBA, SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
    if (!scaler) {
        std::fprintf(stderr, "[VideoDecoder] sws_getContext failed (fmt=%d)\n", picture->format);
        // sws_getCachedContext has already freed the old scaler when it cannot make a new one, so
        // keeping the pointer would lead close() to free it twice.
        rgbaScaler_ = nullptr;
        return false;
    }
    rgbaScaler_ = scaler;
    scalerSourceFormat_ = picture->format;
    // RGB sources have no matrix to undo. For YUV the source range follows the clip while the
    // output is full range; 1 << 16 is 1.0 in fixed point, so contrast and saturation stay as they
    // are.
    if (!isRgbFormat(picture->format)) {
        const int* coefficients = sws_getCoefficients(swsCoefficientsOf(color.matrix));
        sws_setColorspaceDetails(scaler, coefficients, color.fullRange ? 1 : 0, coefficients, 1, 0, 1 << 16,
                                 1 << 16);
    }

    const int stride = (width_ * 4 + kRgbaRowAlign - 1) / kRgbaRowAlign * kRgbaRowAlign;
    uint8_t* base = rgbaBuffer_.data();
    // Moves up to the next multiple of 64: an address with remainder 16 moves by 48. The outer
    // modulo makes an aligned address move by 0 instead of 64.
    base += (kRgbaRowAlign - reinterpret_cast<uintptr_t>(base) % kRgbaRowAlign) % kRgbaRowAlign;
    uint8_t* dst[4] = {base, nullptr, nullptr, nullptr};
    int dstStride[4] = {stride, 0, 0, 0};
    sws_scale(scaler, picture->data, picture->linesize, 0, picture->height, dst, dstStride);
    // Drops the row padding, so a width of 1918 reads every 7680 bytes and writes every 7672.
    for (int row = 0; row < height_; ++row)
        std::memcpy(destination + static_cast<size_t>(row) * width_ * 4, base + static_cast<size_t>(row) * stride,
                    static_cast<size_t>(width_) * 4);
    return true;
}

// Hands out pointers into the decoder's own frames, good until the next decode, seek or close();
// holdPlanes() keeps them longer. For NV12, u is the interleaved plane and v is null.
bool VideoDecoder::decodeFrameYuv(const uint8_t** y, const uint8_t** u, const uint8_t** v, int32_t* yStride,
                                  int32_t* uvStride, bool* nv12)
{
    if (!y || !u || !v || !yStride || !uvStride || !nv12)
        return false;
    AVFrame* picture = nextSoftwarePicture();
    if (!picture)
        return false;

    const int format = picture->format;
    // Formats with this layout go out without a copy, but only at the opened size, since callers
    // work with width() and height(). The alpha plane of YUVA is not passed on.
    const bool sameSize = picture->width == width_ && picture->height == height_;
    if (sameSize && (format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P ||
                     format == AV_PIX_FMT_YUVA420P || format == AV_PIX_FMT_NV12)) {
        yuvColor_ = colorOf(picture);
        *y = picture->data[0];
        *yStride = picture->linesize[0];
        *uvStride = picture->linesize[1];
        *nv12 = format == AV_PIX_FMT_NV12;
        *u = picture->data[1];
        *v = *nv12 ? nullptr : picture->data[2];
        handedOut_ = picture;
        return true;
    }

    // Anything else becomes 8-bit 4:2:0 of the opened size, keeping matrix and range.
    YuvColor color = colorOf(picture);
    const bool rgbSource = isRgbFormat(format);
    // An RGB picture has no YUV matrix of its own, so one is chosen for the conversion, and
    // yuvColor_ later reports that choice rather than the picture's tags.
    if (rgbSource)
        color = YuvColor{YuvMatrix::Bt601, true};
    SwsContext* scaler = sws_getCachedContext(yuvScaler_, picture->width, picture->height,
                                              static_cast<AVPixelFormat>(format), width_, height_,
                                              AV_PIX_FMT_YUV420P, SWS_BILINEAR | SWS_ACCURATE_RND, nullptr,
                                              nullptr, nullptr);
    if (!scaler) {
        std::fprintf(stderr, "[VideoDecoder] sws_getContext failed (fmt=%d)\n", format);
        yuvScaler_ = nullptr;
        return false;
    }
    yuvScaler_ = scaler;
    const int* coefficients = sws_getCoefficients(swsCoefficientsOf(color.matrix));
    const int range = color.fullRange ? 1 : 0;
    // Source and target share matrix and range for YUV input, so only size, depth and chroma
    // layout change. An RGB source is read as full range.
    sws_setColorspaceDetails(scaler, coefficients, rgbSource ? 1 : range, coefficients, range, 0, 1 << 16,
                             1 << 16);
    // Allocated at the first conversion and reused for the following ones.
    if (!converted_ || converted_->width != width_ || converted_->height != height_) {
        av_frame_free(&converted_);
        converted_ = av_frame_alloc();
        if (!converted_)
            return false;
        converted_->format = AV_PIX_FMT_YUV420P;
        converted_->width = width_;
        converted_->height = height_;
        if (av_frame_get_buffer(converted_, 0) < 0) {
            av_frame_free(&converted_);
            return false;
        }
    }
    // Planes a caller still holds are left to it: these are written into a buffer of their own.
    if (av_frame_make_writable(converted_) < 0)
        return false;
    sws_scale(scaler, picture->data, picture->linesize, 0, picture->height, converted_->data,
              converted_->linesize);
    yuvColor_ = color;
    *y = converted_->data[0];
    *u = converted_->data[1];
    *v = converted_->data[2];
    *yStride = converted_->linesize[0];
    *uvStride = converted_->linesize[1];
    *nv12 = false;
    handedOut_ = converted_;
    return true;
}

// Clones the frame reference, not the pixels, so it is cheap. The planes then outlive later
// decodes and close(), and are released with the last shared_ptr copy. Null when the last decode
// call gave no YUV picture.
std::shared_ptr<const void> VideoDecoder::holdPlanes() const
{
    if (!handedOut_)
        return nullptr;
    AVFrame* held = av_frame_clone(handedOut_);
    if (!held)
        return nullptr;
    return std::shared_ptr<const void>(held, [](const void* f) {
        AVFrame* frame = static_cast<AVFrame*>(const_cast<void*>(f));
        av_frame_free(&frame);
    });
}

// The codec and the decode state start again from where the file now stands.
void VideoDecoder::restartAfterSeek()
{
    // The flush discards pictures from the old position and also takes the codec out of its
    // end-of-stream state, in which it would refuse new packets.
    avcodec_flush_buffers(codec_);
    eofSent_ = false;
    drained_ = false;
    havePending_ = false;
    drainErrors_ = 0;
    lastFramePtsUs_ = -1;
}

// True means that the file position moved, not that a picture waits: after a seek past the last
// picture the next decode call returns false.
bool VideoDecoder::seek(double timeSec)
{
    if (!isOpen_)
        return false;
    // Stream index -1 in the call below makes FFmpeg take the time in microseconds rather than in
    // the stream's time base.
    const int64_t us = static_cast<int64_t>(timeSec * 1000000.0);
    if (av_seek_frame(format_, -1, us, AVSEEK_FLAG_BACKWARD) < 0) {
        // Streams without time stamps to seek by (raw elementary streams) can still be
        // rewound to their first byte.
        if (timeSec > 0.0 || av_seek_frame(format_, -1, 0, AVSEEK_FLAG_BYTE | AVSEEK_FLAG_BACKWARD) < 0)
            return false;
    }
    restartAfterSeek();
    if (!(timeSec > 0.0))
        return true;

    // Decode forward from the key frame and keep the first picture at or after the
    // target for the next decode call. At most 300 packets: past that the next picture
    // comes out earlier than asked.
    const int64_t target = static_cast<int64_t>(timeSec / timeBase_);
    // With a key frame at 1.00 s, a target of 2.00 s and 25 pictures a second, the loop decodes
    // and drops 25 pictures (1.00 to 1.96) and keeps the one at 2.00.
    packetsFed_ = 0;
    while (!drained_ && packetsFed_ < kSeekPacketBudget) {
        const int r = step();
        if (r < 0)
            break;
        if (r == 0)
            continue;
        int64_t ts = frame_->best_effort_timestamp;
        if (ts == AV_NOPTS_VALUE)
            ts = frame_->pts;
        // A picture without a time stamp cannot be compared with the target, so it is kept rather
        // than risk running through the whole budget.
        if (ts == AV_NOPTS_VALUE || ts >= target) {
            havePending_ = true;
            break;
        }
    }
    return true;
}

// Jumps to the first key frame at or after timeSec if the demuxer's index has one within
// withinSec: from 10 s with 2 s allowed, a key frame at 11.5 s is taken and one at 12.5 s refused.
// Nothing is decoded here, so the next picture starts from that key frame. When the index offers
// no match, the position stays as it was.
bool VideoDecoder::seekToKeyFrom(double timeSec, double withinSec)
{
    if (!isOpen_ || streamIndex_ < 0 || !(timeBase_ > 0.0))
        return false;
    AVStream* stream = format_->streams[streamIndex_];
    const int64_t from = static_cast<int64_t>(std::max(timeSec, 0.0) / timeBase_);
    const AVIndexEntry* key = avformat_index_get_entry_from_timestamp(stream, from, 0);
    if (!key || !(key->flags & AVINDEX_KEYFRAME) || key->timestamp < from ||
        double(key->timestamp) * timeBase_ > timeSec + withinSec)
        return false;
    if (av_seek_frame(format_, streamIndex_, key->timestamp, 0) < 0)
        return false;
    restartAfterSeek();
    return true;
}

} // namespace tarnwick
