#pragma once

#include "core/video/fallback_video_decoder.h"

namespace tarnwick {

// The export run's clip decoder: the GPU zero-copy decoder when allowed and it opens,
// else the CPU decoder (FFmpegDecWrapper).
class VideoAutoDecoder : public FallbackVideoDecoder {
protected:
    std::unique_ptr<IVideoDecoder> openCpuDecoder(const std::string& path, bool hwAccelOff) override;
};

} // namespace tarnwick
