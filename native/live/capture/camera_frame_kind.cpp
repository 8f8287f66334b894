/*
 * Turns uncompressed camera pictures into RGBA bytes and works out how long a row and a whole
 * frame of such a kind are. A conversion first compares the delivered length with the computed
 * frame length and touches the output after that check has passed. Each layout then has its own
 * loop; the YUV ones share one pixel formula and, where chroma is halved vertically, one rule for
 * picking the chroma row. No state is kept between calls, and the caller can pass the same output
 * vector again.
 */
#include "live/capture/camera_frame_kind.h"

#include <algorithm>

namespace tarnwicklive {

namespace {

// Input bytes can drive the sums outside 0..255, for instance a luma of 255 with neutral chroma
// gives 278, which would wrap to 22 in the cast.
inline uint8_t camKindClamp(int v)
{
    return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

// Limited-range BT.601 in integers, so every pixel is exact and repeatable.
inline void camKindYuvToRgba(int y, int u, int v, uint8_t* out)
{
    // The constants fold in the offsets 16 and 128 and half of 256 for rounding: 409 * 128 + 298 *
    // 16 - 128 = 56992. With u = v = 128, y = 16 gives 128 >> 8 = 0 and y = 235 gives 65390 >> 8 =
    // 255.
    const int c = 298 * y;
    out[0] = camKindClamp((c + 409 * v - 56992) >> 8);
    out[1] = camKindClamp((c - 100 * u - 208 * v + 34784) >> 8);
    out[2] = camKindClamp((c + 516 * u - 70688) >> 8);
    out[3] = 255;
}

// Odd heights: the last row has no chroma row of its own in a frame of the listed length,
// so it shares the one above.
inline int camKindChromaRow(int row, int height)
{
    // Height 5 has two chroma rows, so row 4 is held at 1 instead of 2; the outer max keeps height
    // 1 at row 0.
    return std::max(0, std::min(row / 2, height / 2 - 1));
}

} // namespace

const char* cameraFrameKindName(CameraFrameKind kind)
{
    switch (kind) {
    case CameraFrameKind::Rgb24: return "RGB24";
    case CameraFrameKind::Rgb32: return "RGB32";
    case CameraFrameKind::Nv12: return "NV12";
    case CameraFrameKind::Yuy2: return "YUY2";
    case CameraFrameKind::Uyvy: return "UYVY";
    case CameraFrameKind::I420: return "I420";
    case CameraFrameKind::Yv12: return "YV12";
    case CameraFrameKind::Mjpeg: return "MJPEG";
    case CameraFrameKind::Any: break;
    }
    return "?";
}

bool isRawCameraFrameKind(CameraFrameKind kind)
{
    // Rests on the enum numbers: the raw kinds run from 1 to 7 without a gap, so a new raw kind
    // has to extend these bounds too.
    const int k = static_cast<int>(kind);
    return k >= 1 && k <= 7;
}

int cameraFrameStride(CameraFrameKind kind, int width)
{
    switch (kind) {
    // Rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes and get a stride of 16.
    case CameraFrameKind::Rgb24: return (width * 3 + 3) / 4 * 4;
    case CameraFrameKind::Rgb32: return width * 4;
    case CameraFrameKind::Yuy2:
    case CameraFrameKind::Uyvy: return width * 2;
    case CameraFrameKind::Nv12:
    case CameraFrameKind::I420:
    case CameraFrameKind::Yv12: return width;
    default: return 0;
    }
}

int64_t cameraFrameBytes(CameraFrameKind kind, int width, int height)
{
    const int64_t stride = cameraFrameStride(kind, width);
    switch (kind) {
    case CameraFrameKind::Nv12:
    case CameraFrameKind::I420:
    // Full luma plus a quarter each of U and V, so 640x480 needs 460800 bytes; widening before the
    // product keeps it out of int range limits.
    case CameraFrameKind::Yv12: return int64_t(width) * height * 3 / 2;
    default: return stride * height;
    }
}

bool convertCameraFrame(CameraFrameKind kind, const uint8_t* data, int64_t length, int width, int height,
                        std::vector<uint8_t>& rgba)
{
    if (!data || width <= 0 || height <= 0 || !isRawCameraFrameKind(kind))
        return false;
    const int64_t need = cameraFrameBytes(kind, width, height);
    if (need <= 0 || length < need)
        return false;
    const size_t outBytes = size_t(width) * height * 4;
    // Resized only when the byte count changes, so a steady stream keeps one allocation.
    if (rgba.size() != outBytes)
        rgba.resize(outBytes);
    const int stride = cameraFrameStride(kind, width);
    uint8_t* out = rgba.data();
    switch (kind) {
    case CameraFrameKind::Rgb24:
    case CameraFrameKind::Rgb32: {
        const int step = kind == CameraFrameKind::Rgb24 ? 3 : 4;
        for (int i = 0; i < height; ++i) {
            const uint8_t* row = data + int64_t(i) * stride;
            uint8_t* o = out + size_t(i) * width * 4;
            for (int j = 0; j < width; ++j, row += step, o += 4) {
                o[0] = row[2];
                o[1] = row[1];
                o[2] = row[0];
                o[3] = 255;
            }
        }
        break;
    }
    case CameraFrameKind::Nv12: {
        const uint8_t* chroma = data + int64_t(height) * stride;
        for (int i = 0; i < height; ++i) {
            const uint8_t* yRow = data + int64_t(i) * stride;
            const uint8_t* cRow = chroma + int64_t(camKindChromaRow(i, height)) * stride;
            uint8_t* o = out + size_t(i) * width * 4;
            for (int j = 0; j < width; ++j, o += 4) {
                // U and V alternate in one row and serve two columns. At width 5, column 4 is held
                // at pair 1, because only two whole pairs fit the row.
                const int pair = std::max(0, std::min(j / 2, width / 2 - 1));
                camKindYuvToRgba(yRow[j], cRow[pair * 2], cRow[pair * 2 + 1], o);
            }
        }
        break;
    }
    case CameraFrameKind::Yuy2:
    case CameraFrameKind::Uyvy: {
        const bool yuy2 = kind == CameraFrameKind::Yuy2;
        for (int i = 0; i < height; ++i) {
            const uint8_t* row = data + int64_t(i) * stride;
            uint8_t* o = out + size_t(i) * width * 4;
            for (int j = 0; j + 1 < width; j += 2, row += 4) {
                const int y0 = yuy2 ? row[0] : row[1];
                const int u = yuy2 ? row[1] : row[0];
                const int y1 = yuy2 ? row[2] : row[3];
                const int v = yuy2 ? row[3] : row[2];
                camKindYuvToRgba(y0, u, v, o + size_t(j) * 4);
                camKindYuvToRgba(y1, u, v, o + size_t(j + 1) * 4);
            }
        }
        break;
    }
    case CameraFrameKind::I420:
    case CameraFrameKind::Yv12: {
        const int64_t chromaPlane = int64_t(stride / 2) * (height / 2);
        const uint8_t* first = data + int64_t(height) * stride;
        const uint8_t* second = first + chromaPlane;
        // The two kinds differ only in plane order: I420 stores U first, YV12 stores V first.
        const uint8_t* uPlane = kind == CameraFrameKind::I420 ? first : second;
        const uint8_t* vPlane = kind == CameraFrameKind::I420 ? second : first;
        const int cStride = stride / 2;
        for (int i = 0; i < height; ++i) {
            const uint8_t* yRow = data + int64_t(i) * stride;
            const int64_t cRow = int64_t(camKindChromaRow(i, height)) * cStride;
            uint8_t* o = out + size_t(i) * width * 4;
            for (int j = 0; j < width; ++j, o += 4) {
                const int col = std::max(0, std::min(j / 2, cStride - 1));
                camKindYuvToRgba(yRow[j], uPlane[cRow + col], vPlane[cRow + col], o);
            }
        }
        break;
    }
    default: return false;
    }
    return true;
}

} // namespace tarnwicklive
