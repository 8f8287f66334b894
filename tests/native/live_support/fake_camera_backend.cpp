/*
 * Plays cameras for capture tests by turning FFmpeg's lavfi sources into camera streams. The
 * backend's open finds the node for a path, notes the request, and then fails, returns a silent
 * stream, or opens a lavfi graph; MJPEG requests add an encoder, and special behaviours add a
 * wrapper around the result. Blocking streams share a lock, a condition variable and a released
 * flag with their backend, and releaseBlocked lets them go on.
 */
#include "fake_camera_backend.h"

#include <cerrno>
#include <chrono>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
}

#include "live/capture/live_av_camera_stream.h"

using namespace tarnwicklive;

namespace livetest {

namespace {

// The names go into the lavfi graph's format filter, except "mjpeg", which is no pixel format and
// is only a mark that openFakeCameraStream checks for. The Rgb kinds map to FFmpeg formats whose
// bytes lie blue first. A kind without a case becomes yuyv422.
const char* fakeCamPixelFormat(CameraFrameKind kind)
{
    switch (kind) {
    case CameraFrameKind::Rgb24: return "bgr24";
    case CameraFrameKind::Rgb32: return "bgr0";
    case CameraFrameKind::Nv12: return "nv12";
    case CameraFrameKind::Uyvy: return "uyvy422";
    case CameraFrameKind::I420: return "yuv420p";
    case CameraFrameKind::Mjpeg: return "mjpeg";
    default: return "yuyv422";
    }
}

// MJPEG packets encoded from a raw lavfi stream.
class FakeMjpegStream : public LiveCameraStream {
public:
    FakeMjpegStream(std::unique_ptr<LiveCameraStream> raw, int width, int height) : raw_(std::move(raw))
    {
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
        encoder_ = avcodec_alloc_context3(codec);
        encoder_->width = width;
        encoder_->height = height;
        // Has to match the format openFakeCameraStream asks of the graph for MJPEG, since read
        // hands the raw bytes to the encoder without converting them.
        encoder_->pix_fmt = AV_PIX_FMT_YUVJ422P;
        encoder_->time_base = {1, 30};
        avcodec_open2(encoder_, codec, nullptr);
        params_ = avcodec_parameters_alloc();
        // Taken after avcodec_open2, so the parameters include what opening the encoder filled in.
        avcodec_parameters_from_context(params_, encoder_);
        frame_ = av_frame_alloc();
        frame_->width = width;
        frame_->height = height;
        frame_->format = AV_PIX_FMT_YUVJ422P;
    }
    ~FakeMjpegStream() override
    {
        av_frame_free(&frame_);
        avcodec_parameters_free(&params_);
        avcodec_free_context(&encoder_);
    }
    const AVCodecParameters* parameters() const override { return params_; }
    // Turns one raw packet into one MJPEG packet. An error from the raw stream or the encoder is
    // returned as it is, and the raw packet is freed on each path.
    int read(AVPacket* packet) override
    {
        AVPacket* rawPacket = av_packet_alloc();
        int rc = raw_->read(rawPacket);
        if (rc == 0) {
            // Points the frame's planes into the packet without copying, so the packet must stay
            // alive until the frame is sent. Alignment 1 means rows without padding: 64x48 in
            // 4:2:2 is 3072 bytes of Y, then 1536 each of U and V, 6144 in all.
            av_image_fill_arrays(frame_->data, frame_->linesize, rawPacket->data, AV_PIX_FMT_YUVJ422P, frame_->width,
                                 frame_->height, 1);
            // Counts frames in units of the 1/30 s time base, so timestamps rise by one per
            // picture, as the encoder needs.
            frame_->pts = pts_++;
            rc = avcodec_send_frame(encoder_, frame_);
            if (rc == 0)
                rc = avcodec_receive_packet(encoder_, packet);
        }
        av_packet_free(&rawPacket);
        return rc;
    }
    int64_t packetMonotonicUs(const AVPacket*) const override { return -1; }

private:
    std::unique_ptr<LiveCameraStream> raw_;
    AVCodecContext* encoder_ = nullptr;
    AVCodecParameters* params_ = nullptr;
    AVFrame* frame_ = nullptr;
    int64_t pts_ = 0;
};

// Passes a stream on and then stops, blocks, or stamps its packets late.
class FakeWrappedStream : public LiveCameraStream {
public:
    FakeWrappedStream(std::unique_ptr<LiveCameraStream> inner, FakeCameraBehaviour behaviour, int frames,
                      std::shared_ptr<FakeCameraBackend::Shared> shared, std::atomic<int>* returned)
        : inner_(std::move(inner)), behaviour_(behaviour), frames_(frames), shared_(std::move(shared)),
          returned_(returned)
    {
    }
    const AVCodecParameters* parameters() const override { return inner_->parameters(); }
    // Passes packets on until frames_ of them were delivered, then acts out the behaviour. With
    // frames_ at 3, three reads succeed and the fourth reports EAGAIN, reports ENODEV or blocks.
    // StampsLate never reaches a limit here; it differs only in packetMonotonicUs.
    int read(AVPacket* packet) override
    {
        if (behaviour_ == FakeCameraBehaviour::StopsAfterFrames && delivered_ >= frames_)
            return AVERROR(EAGAIN);
        if (behaviour_ == FakeCameraBehaviour::EndsAfterFrames && delivered_ >= frames_)
            return AVERROR(ENODEV); // unplugged
        // A blocked read waits for the release, makes one last read of the inner stream and adds
        // one to the returned counter; later reads get end of file. Nothing here raises
        // delivered_, but it is already at the limit, so this branch is taken from then on.
        if (behaviour_ == FakeCameraBehaviour::BlocksAfterFrames && delivered_ >= frames_) {
            if (finished_)
                return AVERROR_EOF;
            std::unique_lock<std::mutex> lock(shared_->lock);
            // The predicate also covers a release that came before this read: the flag is already
            // set and the wait ends at once.
            shared_->changed.wait(lock, [this] { return shared_->released; });
            finished_ = true;
            const int rc = inner_->read(packet);
            returned_->fetch_add(1);
            return rc;
        }
        const int rc = inner_->read(packet);
        // Only successful reads count, so an inner EAGAIN does not use up one of the frames.
        if (rc == 0)
            ++delivered_;
        return rc;
    }
    // For StampsLate the stamp is the time of this call less 40 ms, a little more than one frame
    // at 30 per second: a clock at 1000000 us gives 960000. The packet's own timestamp is not
    // used.
    int64_t packetMonotonicUs(const AVPacket*) const override
    {
        if (behaviour_ != FakeCameraBehaviour::StampsLate)
            return -1;
        return std::chrono::duration_cast<std::chrono::microseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
                   .count()
               - 40000;
    }

private:
    std::unique_ptr<LiveCameraStream> inner_;
    FakeCameraBehaviour behaviour_;
    int frames_;
    int delivered_ = 0;
    bool finished_ = false;
    std::shared_ptr<FakeCameraBackend::Shared> shared_;
    std::atomic<int>* returned_;
};

// Says it is a raw camera and never has a picture.
class FakeSilentStream : public LiveCameraStream {
public:
    // Fills in a complete raw YUYV description, so a reader sees a normal camera of the asked size
    // although read has only EAGAIN to give.
    FakeSilentStream(int width, int height)
    {
        params_ = avcodec_parameters_alloc();
        params_->codec_type = AVMEDIA_TYPE_VIDEO;
        params_->codec_id = AV_CODEC_ID_RAWVIDEO;
        params_->format = AV_PIX_FMT_YUYV422;
        params_->width = width;
        params_->height = height;
    }
    ~FakeSilentStream() override { avcodec_parameters_free(&params_); }
    const AVCodecParameters* parameters() const override { return params_; }
    int read(AVPacket*) override { return AVERROR(EAGAIN); }
    int64_t packetMonotonicUs(const AVPacket*) const override { return -1; }

private:
    AVCodecParameters* params_ = nullptr;
};

} // namespace

// Builds the graph text and opens it through the real lavfi input. A null result is passed on as
// it is, and the code from the open stays here, so callers learn only that it failed.
std::unique_ptr<LiveCameraStream> openFakeCameraStream(const std::string& source, const char* pixelFormat, int width,
                                                       int height)
{
    const bool mjpeg = std::string(pixelFormat) == "mjpeg";
    // The first option follows "=", later ones ":", so a source that already has options gets ":".
    // "testsrc" at 64x48 becomes "testsrc=size=64x48:rate=30,realtime,format=yuyv422", while
    // "color=c=red" goes on with ":size=64x48". The realtime filter holds frames to the clock;
    // without it they would come as fast as they are read.
    const std::string graph = source + (source.find('=') == std::string::npos ? "=" : ":") + "size=" + std::to_string(width) + "x" + std::to_string(height)
                              + ":rate=30,realtime,format=" + (mjpeg ? "yuvj422p" : pixelFormat);
    int code = 0;
    AVDictionary* options = nullptr;
    std::unique_ptr<LiveCameraStream> raw = LiveAvCameraStream::open(graph, "lavfi", &options, false, code);
    if (!raw || !mjpeg)
        return raw;
    return std::make_unique<FakeMjpegStream>(std::move(raw), width, height);
}

FakeCameraBackend::FakeCameraBackend(std::vector<FakeCameraNode> nodes)
    : nodes_(std::move(nodes)), shared_(std::make_shared<Shared>())
{
}

// Wakes blocked reads, since after this nobody could release them through the backend.
FakeCameraBackend::~FakeCameraBackend()
{
    releaseBlocked();
}

// The path made from the number is the key that listFormats and open compare with, so the three
// must build it alike, and node numbers need to be unique.
std::vector<CameraNodeInfo> FakeCameraBackend::scanNodes()
{
    std::vector<CameraNodeInfo> out;
    for (const FakeCameraNode& n : nodes_)
        out.push_back({n.number, "/fake/video" + std::to_string(n.number), n.card, n.capabilities, n.deviceCaps});
    return out;
}

std::vector<CameraFormatOffer> FakeCameraBackend::listFormats(const std::string& path)
{
    for (const FakeCameraNode& n : nodes_)
        if (path == "/fake/video" + std::to_string(n.number))
            return n.formats;
    return {};
}

std::unique_ptr<LiveCameraStream> FakeCameraBackend::open(const std::string& path, CameraFrameKind kind, int width,
                                                          int height, int, int& errorCode)
{
    const FakeCameraNode* node = nullptr;
    for (const FakeCameraNode& n : nodes_)
        if (path == "/fake/video" + std::to_string(n.number))
            node = &n;
    if (!node) {
        errorCode = ENODEV;
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(lock_);
        // Noted before the behaviour is looked at, so busy and failed opens count too, with the
        // size as asked for. An unknown path has already returned and is not noted.
        opens_.push_back({node->number, kind, width, height});
    }
    // Width and height fall back separately, to the node's first format or else to 64x48. Asking
    // for 0x480 on a node whose first format is 640x360 gives 640x480.
    const int w = width > 0 ? width : (node->formats.empty() ? 64 : node->formats.front().width);
    const int h = height > 0 ? height : (node->formats.empty() ? 48 : node->formats.front().height);
    // These two behaviours need no picture source, so they are settled before a lavfi graph is
    // opened.
    switch (node->behaviour) {
    case FakeCameraBehaviour::Busy: errorCode = EBUSY; return nullptr;
    case FakeCameraBehaviour::NeverDelivers: return std::make_unique<FakeSilentStream>(w, h);
    default: break;
    }
    std::unique_ptr<LiveCameraStream> inner = openFakeCameraStream(node->source, fakeCamPixelFormat(kind), w, h);
    if (!inner) {
        errorCode = EIO;
        return nullptr;
    }
    if (node->behaviour == FakeCameraBehaviour::Delivers)
        return inner;
    return std::make_unique<FakeWrappedStream>(std::move(inner), node->behaviour, node->frames, shared_,
                                               &blockedReturned_);
}

std::vector<FakeCameraOpen> FakeCameraBackend::opens() const
{
    std::lock_guard<std::mutex> lock(lock_);
    return opens_;
}

// Counts attempts, including those that returned no stream.
int FakeCameraBackend::opensOf(int number) const
{
    std::lock_guard<std::mutex> lock(lock_);
    int count = 0;
    for (const FakeCameraOpen& o : opens_)
        count += o.number == number;
    return count;
}

// Frees the blocked reads of every stream this backend opened. Nothing here clears the flag again,
// so later reads that reach their limit do not wait either.
void FakeCameraBackend::releaseBlocked()
{
    {
        std::lock_guard<std::mutex> lock(shared_->lock);
        // Set under the lock so that a reader between its check and its wait cannot miss the
        // notification.
        shared_->released = true;
    }
    shared_->changed.notify_all();
}

} // namespace livetest
