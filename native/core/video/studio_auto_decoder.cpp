/*
 * Supplies the CPU worker for FallbackVideoDecoder::open(): a prefetching decoder already opened
 * on the path, or null.
 */
#include "core/video/studio_auto_decoder.h"

#include "core/video/studio_prefetch_dec_wrapper.h"

#include <cstdio>

namespace tarnwick {

std::unique_ptr<IVideoDecoder> StudioAutoDecoder::openCpuDecoder(const std::string& path, bool hwAccelOff)
{
    auto cpu = std::make_unique<StudioPrefetchDecWrapper>();
    // Comes before open(), which passes the setting on to the decoder underneath.
    cpu->setHwAccelOff(hwAccelOff);
    if (!cpu->open(path)) {
        cpu->close();
        return nullptr;
    }
    return cpu;
}

void StudioAutoDecoder::zeroCopyUnavailable()
{
    std::fprintf(stderr, "[RenderEngine] Studio: zero-copy GPU decode unavailable -> CPU prefetch fallback\n");
}

} // namespace tarnwick
