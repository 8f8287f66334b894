/*
 * Finds Linux camera nodes, lists what they can deliver and opens one through FFmpeg's v4l2 input.
 * Scanning and listing query the driver directly on a short-lived descriptor of their own, while
 * open only builds options and leaves the device to LiveAvCameraStream. The two format switches
 * must agree: a kind that v4l2CamKind returns for a listed format needs a name in
 * v4l2CamInputFormat, or open refuses it.
 */
#include "live/capture/live_v4l2_camera_backend.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

extern "C" {
#include <libavutil/dict.h>
}

#include "live/capture/live_av_camera_stream.h"

namespace tarnwicklive {

namespace {

// Repeats a call that a signal interrupted; other failures come back as a negative result with
// errno set, which the enumeration loops take as the end of the list.
int v4l2CamIoctl(int fd, unsigned long request, void* arg)
{
    int rc;
    do
        rc = ioctl(fd, request, arg);
    while (rc < 0 && errno == EINTR);
    return rc;
}

CameraFrameKind v4l2CamKind(uint32_t pixelFormat)
{
    switch (pixelFormat) {
    case V4L2_PIX_FMT_BGR24: return CameraFrameKind::Rgb24;
    case V4L2_PIX_FMT_BGR32:
    case V4L2_PIX_FMT_XBGR32: return CameraFrameKind::Rgb32;
    case V4L2_PIX_FMT_NV12: return CameraFrameKind::Nv12;
    case V4L2_PIX_FMT_YUYV: return CameraFrameKind::Yuy2;
    case V4L2_PIX_FMT_UYVY: return CameraFrameKind::Uyvy;
    case V4L2_PIX_FMT_YUV420: return CameraFrameKind::I420;
    case V4L2_PIX_FMT_MJPEG:
    case V4L2_PIX_FMT_JPEG: return CameraFrameKind::Mjpeg;
    default: return CameraFrameKind::Any; // YV12 too: the v4l2 input cannot ask for it
    }
}

// The name the v4l2 input takes for "input_format".
const char* v4l2CamInputFormat(CameraFrameKind kind)
{
    // The null result covers both Any and kinds without a name; open tells them apart.
    switch (kind) {
    case CameraFrameKind::Rgb24: return "bgr24";
    case CameraFrameKind::Rgb32: return "bgr0";
    case CameraFrameKind::Nv12: return "nv12";
    case CameraFrameKind::Yuy2: return "yuyv422";
    case CameraFrameKind::Uyvy: return "uyvy422";
    case CameraFrameKind::I420: return "yuv420p";
    case CameraFrameKind::Mjpeg: return "mjpeg";
    default: return nullptr;
    }
}

double v4l2CamMaxFps(int fd, uint32_t pixelFormat, uint32_t width, uint32_t height)
{
    double best = 0.0;
    v4l2_frmivalenum ival{};
    ival.pixel_format = pixelFormat;
    ival.width = width;
    ival.height = height;
    for (ival.index = 0; v4l2CamIoctl(fd, VIDIOC_ENUM_FRAMEINTERVALS, &ival) == 0; ++ival.index) {
        // These are seconds per frame, so the rate is the inverse: 1/30 gives 30 and 1001/30000
        // gives about 29.97. In a stepwise range the shortest interval is the highest rate, and
        // that single entry describes the whole range. With no intervals listed the result is 0.
        const v4l2_fract f = ival.type == V4L2_FRMIVAL_TYPE_DISCRETE ? ival.discrete : ival.stepwise.min;
        if (f.numerator > 0)
            best = std::max(best, double(f.denominator) / f.numerator);
        if (ival.type != V4L2_FRMIVAL_TYPE_DISCRETE)
            break;
    }
    return best;
}

} // namespace

std::vector<CameraNodeInfo> LiveV4l2CameraBackend::scanNodes()
{
    std::vector<CameraNodeInfo> nodes;
    DIR* dir = opendir("/dev");
    if (!dir)
        return nodes;
    while (dirent* e = readdir(dir)) {
        if (std::strncmp(e->d_name, "video", 5) != 0)
            continue;
        const char* digits = e->d_name + 5;
        // Only digits may follow the prefix: video0 passes, while video and video0a do not.
        if (!*digits || std::strspn(digits, "0123456789") != std::strlen(digits))
            continue;
        const std::string path = std::string("/dev/") + e->d_name;
        // Nodes that cannot be opened are left out of the result. The descriptor is closed on
        // exec, so child programs do not inherit it.
        const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        v4l2_capability cap{};
        if (v4l2CamIoctl(fd, VIDIOC_QUERYCAP, &cap) == 0) {
            CameraNodeInfo node;
            node.number = std::atoi(digits);
            node.path = path;
            // The driver's name field has a fixed size, so the length is bounded by the array and
            // not only by a terminator.
            node.card.assign(reinterpret_cast<const char*>(cap.card), strnlen(reinterpret_cast<const char*>(cap.card), sizeof cap.card));
            node.capabilities = cap.capabilities;
            node.deviceCaps = cap.device_caps;
            nodes.push_back(node);
        }
        ::close(fd);
    }
    closedir(dir);
    return nodes;
}

// Gives one offer per usable format and size, each with its highest rate; a node that cannot be
// opened gives an empty list. MJPEG and JPEG share a kind, so offers can repeat.
std::vector<CameraFormatOffer> LiveV4l2CameraBackend::listFormats(const std::string& path)
{
    std::vector<CameraFormatOffer> offers;
    const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return offers;
    v4l2_fmtdesc desc{};
    desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    for (desc.index = 0; v4l2CamIoctl(fd, VIDIOC_ENUM_FMT, &desc) == 0; ++desc.index) {
        const CameraFrameKind kind = v4l2CamKind(desc.pixelformat);
        if (kind == CameraFrameKind::Any)
            continue;
        v4l2_frmsizeenum size{};
        size.pixel_format = desc.pixelformat;
        for (size.index = 0; v4l2CamIoctl(fd, VIDIOC_ENUM_FRAMESIZES, &size) == 0; ++size.index) {
            // A stepwise range is offered by its largest size.
            const bool discrete = size.type == V4L2_FRMSIZE_TYPE_DISCRETE;
            const uint32_t w = discrete ? size.discrete.width : size.stepwise.max_width;
            const uint32_t h = discrete ? size.discrete.height : size.stepwise.max_height;
            offers.push_back({kind, int(w), int(h), v4l2CamMaxFps(fd, desc.pixelformat, w, h)});
            if (!discrete)
                break;
        }
    }
    ::close(fd);
    return offers;
}

std::unique_ptr<LiveCameraStream> LiveV4l2CameraBackend::open(const std::string& path, CameraFrameKind kind,
                                                              int width, int height, int fps, int& errorCode)
{
    AVDictionary* options = nullptr;
    // Any leaves the choice of format to the input, whereas another kind without a name fails with
    // EINVAL before the device is touched.
    if (const char* name = v4l2CamInputFormat(kind))
        av_dict_set(&options, "input_format", name, 0);
    else if (kind != CameraFrameKind::Any) {
        errorCode = EINVAL;
        return nullptr;
    }
    // Size is sent only when both sides are positive, so 1280 and 720 become "1280x720". The rate
    // also needs a definite kind.
    if (width > 0 && height > 0)
        av_dict_set(&options, "video_size", (std::to_string(width) + "x" + std::to_string(height)).c_str(), 0);
    if (fps > 0 && kind != CameraFrameKind::Any)
        av_dict_set(&options, "framerate", std::to_string(fps).c_str(), 0);
    // The driver's own buffer times (CLOCK_MONOTONIC for UVC) rather than wall-clock ones,
    // so the delay behind the steady clock can be measured.
    av_dict_set(&options, "timestamps", "abs", 0);
    // The dictionary is handed over by address and is not freed here.
    return LiveAvCameraStream::open(path, "v4l2", &options, true, errorCode);
}

std::shared_ptr<LiveCameraBackend> systemCameraBackend()
{
    // Built on the first call and shared afterwards; C++ makes this initialisation safe when
    // threads race to it.
    static const std::shared_ptr<LiveCameraBackend> backend = std::make_shared<LiveV4l2CameraBackend>();
    return backend;
}

} // namespace tarnwicklive
