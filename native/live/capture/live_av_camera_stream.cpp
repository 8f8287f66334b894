#include "live/capture/live_av_camera_stream.h"

#include <dlfcn.h>

#include <cerrno>

extern "C" {
#include <libavdevice/version.h>
#include <libavformat/avformat.h>
}

namespace tarnwicklive {

namespace {

// The capture inputs (v4l2, lavfi, x11grab) come from libavdevice, which brings libavfilter
// and some sixty libraries behind it into the loader's work. Every process that links the
// live engine would pay for them at start-up, while only one that opens a camera uses them:
// the library is loaded at the first open instead, and stays loaded (libavformat keeps its
// input list).
bool captureDevicesRegistered()
{
    static const bool registered = [] {
        void* library = dlopen("libavdevice.so." AV_STRINGIFY(LIBAVDEVICE_VERSION_MAJOR), RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return false;
        auto registerAll = reinterpret_cast<void (*)()>(dlsym(library, "avdevice_register_all"));
        if (!registerAll)
            return false;
        registerAll();
        return true;
    }();
    return registered;
}

} // namespace

std::unique_ptr<LiveAvCameraStream> LiveAvCameraStream::open(const std::string& url, const char* formatName,
                                                             AVDictionary** options, bool monotonicStamps,
                                                             int& errorCode)
{
    errorCode = 0;
    const AVInputFormat* format = captureDevicesRegistered() ? av_find_input_format(formatName) : nullptr;
    if (!format) {
        av_dict_free(options);
        errorCode = ENODEV;
        return nullptr;
    }
    AVFormatContext* ctx = avformat_alloc_context();
    if (!ctx) {
        av_dict_free(options);
        errorCode = ENOMEM;
        return nullptr;
    }
    ctx->flags |= AVFMT_FLAG_NONBLOCK;
    const int rc = avformat_open_input(&ctx, url.c_str(), format, options);
    av_dict_free(options);
    if (rc < 0) {
        errorCode = rc == AVERROR(EBUSY) ? EBUSY : (rc < 0 && rc > -4096 ? -rc : EIO);
        return nullptr;
    }
    int index = -1;
    for (unsigned i = 0; i < ctx->nb_streams; ++i)
        if (ctx->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            index = int(i);
            break;
        }
    if (index < 0) {
        avformat_close_input(&ctx);
        errorCode = ENODATA;
        return nullptr;
    }
    std::unique_ptr<LiveAvCameraStream> stream(new LiveAvCameraStream());
    stream->context_ = ctx;
    stream->streamIndex_ = index;
    stream->monotonicStamps_ = monotonicStamps;
    return stream;
}

LiveAvCameraStream::~LiveAvCameraStream()
{
    if (context_)
        avformat_close_input(&context_);
}

const AVCodecParameters* LiveAvCameraStream::parameters() const
{
    return context_->streams[streamIndex_]->codecpar;
}

int LiveAvCameraStream::read(AVPacket* packet)
{
    for (;;) {
        const int rc = av_read_frame(context_, packet);
        if (rc < 0)
            return rc;
        if (packet->stream_index == streamIndex_)
            return 0;
        av_packet_unref(packet);
    }
}

int64_t LiveAvCameraStream::packetMonotonicUs(const AVPacket* packet) const
{
    if (!monotonicStamps_ || packet->pts == AV_NOPTS_VALUE)
        return -1;
    return av_rescale_q(packet->pts, context_->streams[streamIndex_]->time_base, AVRational{1, 1000000});
}

} // namespace tarnwicklive
