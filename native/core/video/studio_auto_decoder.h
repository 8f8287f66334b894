#pragma once

#include "core/video/fallback_video_decoder.h"

namespace tarnwick {

// The clip decoder of studio composites (background and foreground): the GPU
// zero-copy decoder when allowed and it opens, else a StudioPrefetchDecWrapper.
// setAllowZeroCopy() follows the job's "studioZeroCopy", setHwAccelOff() its
// "hwAccel" == 2 (hwAccelOff).
class StudioAutoDecoder : public FallbackVideoDecoder {
protected:
    std::unique_ptr<IVideoDecoder> openCpuDecoder(const std::string& path, bool hwAccelOff) override;
    void zeroCopyUnavailable() override;
};

} // namespace tarnwick
