/*
 * Opens a path with the CPU decoder, passing the hardware switch on before open(), and gives null
 * when that fails.
 */
#include "core/video/video_auto_decoder.h"

#include "core/video/ffmpeg_dec_wrapper.h"

namespace tarnwick {

std::unique_ptr<IVideoDecoder> VideoAutoDecoder::openCpuDecoder(const std::string& path, bool hwAccelOff)
{
    auto cpu = std::make_unique<FFmpegDecWrapper>();
    cpu->setHwAccelOff(hwAccelOff);
    if (!cpu->open(path))
        return nullptr;
    return cpu;
}

} // namespace tarnwick
