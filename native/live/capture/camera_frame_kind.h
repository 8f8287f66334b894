#pragma once

#include <cstdint>
#include <vector>

namespace tarnwicklive {

// Picture formats a camera node can be asked for. The raw kinds come first in the order
// the format choice ranks them; MJPEG is decoded by libavcodec, the raw kinds are turned
// into RGBA by convertCameraFrame.
enum class CameraFrameKind : int {
    Any = 0, // no format asked: whatever the driver gives
    Rgb24 = 1,
    Rgb32 = 2,
    Nv12 = 3,
    Yuy2 = 4,
    Uyvy = 5,
    I420 = 6,
    Yv12 = 7,
    Mjpeg = 8,
};

const char* cameraFrameKindName(CameraFrameKind kind);
bool isRawCameraFrameKind(CameraFrameKind kind);
// Row length in bytes of the first plane, and the least length of one whole frame; 0 for
// kinds that are not raw.
int cameraFrameStride(CameraFrameKind kind, int width);
int64_t cameraFrameBytes(CameraFrameKind kind, int width, int height);

// Converts one raw frame into rgba (width x height x 4 bytes, R G B 255, rows in the
// delivered order). False, and rgba untouched, for a frame shorter than its kind needs, a
// kind that is not raw or a size of 0. With an odd width in YUY2 and UYVY the last column
// keeps what rgba held, because pixels come in pairs.
bool convertCameraFrame(CameraFrameKind kind, const uint8_t* data, int64_t length, int width, int height,
                        std::vector<uint8_t>& rgba);

} // namespace tarnwicklive
