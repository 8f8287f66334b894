#include "live/sources/live_decoder_budget.h"

#include <algorithm>

namespace tarnwicklive {

int32_t liveDecoderThreads(int32_t cpus, int32_t decoders)
{
    return std::clamp(std::max(cpus, 1) / std::max(decoders, 1), 1, 4);
}

} // namespace tarnwicklive
