/*
 * Resamples one 8-bit 4:2:0 picture into a rectangle of I420 planes: by plain row copies when an
 * I420 source already has the target's size, otherwise through a swscale context. The context
 * stays alive between calls and is rebuilt when a size or the source layout differs from the
 * remembered ones, so one object fed two clip sizes in turn rebuilds it on each change. Moves swap
 * the context, so one object owns it at a time.
 */
#include "core/render/plane_scaler.h"

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <cstring>
#include <utility>

namespace tarnwick {

namespace {

void copyPlane(const uint8_t* from, int32_t fromStride, uint8_t* into, int32_t intoStride, int32_t width, int32_t rows)
{
    for (int32_t r = 0; r < rows; ++r)
        std::memcpy(into + static_cast<ptrdiff_t>(intoStride) * r, from + static_cast<ptrdiff_t>(fromStride) * r, width);
}

} // namespace

PlaneScaler::~PlaneScaler()
{
    release();
}

// The members' default values apply first, so the swap leaves the source with a null context.
PlaneScaler::PlaneScaler(PlaneScaler&& other) noexcept
{
    *this = std::move(other);
}

// The old context goes to the other object, whose destructor frees it.
PlaneScaler& PlaneScaler::operator=(PlaneScaler&& other) noexcept
{
    std::swap(context, other.context);
    std::swap(srcW, other.srcW);
    std::swap(srcH, other.srcH);
    std::swap(dstW, other.dstW);
    std::swap(dstH, other.dstH);
    std::swap(srcNv12, other.srcNv12);
    return *this;
}

void PlaneScaler::release()
{
    if (context)
        sws_freeContext(static_cast<SwsContext*>(context));
    context = nullptr;
}

bool PlaneScaler::scale(const Source& from, const Target& into)
{
    if (!from.y || !from.u || (!from.nv12 && !from.v) || from.width < 2 || from.height < 2 || into.width < 2
        || into.height < 2)
        return false;
    // NV12 of equal size still takes the swscale path, because its interleaved chroma has to be
    // split into two planes.
    if (!from.nv12 && from.width == into.width && from.height == into.height) {
        // The box has the clip's size: the planes as they are.
        copyPlane(from.y, from.yStride, into.y, into.yStride, into.width, into.height);
        copyPlane(from.u, from.uvStride, into.u, into.uvStride, into.width / 2, into.height / 2);
        copyPlane(from.v, from.uvStride, into.v, into.uvStride, into.width / 2, into.height / 2);
        return true;
    }
    if (!context || from.width != srcW || from.height != srcH || from.nv12 != srcNv12 || into.width != dstW
        || into.height != dstH) {
        // Freeing first leaves the context null if creation fails, so the next call tries again
        // whatever the remembered sizes say.
        release();
        context = sws_getContext(from.width, from.height, from.nv12 ? AV_PIX_FMT_NV12 : AV_PIX_FMT_YUV420P,
                                 into.width, into.height, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
        if (!context)
            return false;
        srcW = from.width;
        srcH = from.height;
        dstW = into.width;
        dstH = into.height;
        srcNv12 = from.nv12;
    }
    const uint8_t* src[4] = {from.y, from.u, from.nv12 ? nullptr : from.v, nullptr};
    const int srcStride[4] = {from.yStride, from.uvStride, from.nv12 ? 0 : from.uvStride, 0};
    uint8_t* dst[4] = {into.y, into.u, into.v, nullptr};
    const int dstStride[4] = {into.yStride, into.uvStride, into.uvStride, 0};
    // sws_scale returns the number of rows written; fewer than the full height counts as failure.
    return sws_scale(static_cast<SwsContext*>(context), src, srcStride, 0, from.height, dst, dstStride) == into.height;
}

} // namespace tarnwick
