#include "core/render/yuv_to_rgba.h"

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <cstdio>

namespace tarnwick {

namespace {

int coefficientsOf(YuvMatrix m)
{
    switch (m) {
    case YuvMatrix::Bt601:
        return SWS_CS_ITU601;
    case YuvMatrix::Bt2020:
        return SWS_CS_BT2020;
    case YuvMatrix::Bt709:
    default:
        return SWS_CS_ITU709;
    }
}

constexpr size_t kWriteSlack = 256;

} // namespace

YuvToRgba::~YuvToRgba()
{
    if (context)
        sws_freeContext(context);
}

bool YuvToRgba::convert(const uint8_t* y, const uint8_t* u, const uint8_t* v, int32_t yStride,
                        int32_t uvStride, bool isNv12, int32_t w, int32_t h, const YuvColor& c,
                        bool bottomFirst, std::vector<uint8_t>& rgba)
{
    if (!y || !u || (!isNv12 && !v) || w < 2 || h < 2)
        return false;
    if (!context || w != width || h != height || isNv12 != nv12 || c != color) {
        if (context)
            sws_freeContext(context);
        context = sws_getContext(w, h, isNv12 ? AV_PIX_FMT_NV12 : AV_PIX_FMT_YUV420P, w, h,
                                 AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!context) {
            std::fprintf(stderr, "[RenderEngine] YUV to RGBA conversion unavailable (%dx%d)\n", w, h);
            return false;
        }
        const int* coeffs = sws_getCoefficients(coefficientsOf(c.matrix));
        sws_setColorspaceDetails(context, coeffs, c.fullRange ? 1 : 0, coeffs, 1, 0, 1 << 16, 1 << 16);
        width = w;
        height = h;
        nv12 = isNv12;
        color = c;
    }
    // swscale's vector writers may store past the end of the last row (8 bytes at 360
    // pixels wide): the room after the picture stays allocated so they never reach the heap.
    rgba.reserve(static_cast<size_t>(w) * h * 4 + kWriteSlack);
    rgba.resize(static_cast<size_t>(w) * h * 4);
    const uint8_t* src[4] = {y, u, isNv12 ? nullptr : v, nullptr};
    const int srcStride[4] = {yStride, uvStride, isNv12 ? 0 : uvStride, 0};
    uint8_t* dst[4] = {rgba.data(), nullptr, nullptr, nullptr};
    int dstStride[4] = {w * 4, 0, 0, 0};
    if (bottomFirst) {
        dst[0] = rgba.data() + static_cast<size_t>(h - 1) * w * 4;
        dstStride[0] = -w * 4;
    }
    return sws_scale(context, src, srcStride, 0, h, dst, dstStride) == h;
}

} // namespace tarnwick
