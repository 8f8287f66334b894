#include "live/sources/live_decoder_budget.h"

#include <sched.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

namespace tarnwicklive {

namespace {
constexpr double kUnitPixelsPerSecond = 1920.0 * 1080.0 * 30.0;
constexpr double kUnitBitsPerSecond = 8e6;
constexpr int32_t kMaxThreads = 8;
constexpr double kThreadsPerUnit = 4.0;
// A clip this far above the unit (1080p30 at 12 Mb/s or more) never decodes on one thread.
constexpr double kHeavyNeed = 1.25;

struct Needs {
    std::mutex lock;
    std::map<const void*, double> byDecoder;
};

Needs& needs()
{
    static Needs n;
    return n;
}

double totalLocked(const Needs& n)
{
    double total = 0.0;
    for (const auto& [key, need] : n.byDecoder)
        total += need;
    return total;
}
} // namespace

double liveDecodeNeed(int32_t width, int32_t height, double fps, double bitsPerSecond)
{
    const double pixels = double(std::max(width, 1)) * double(std::max(height, 1)) * std::clamp(fps, 1.0, 240.0);
    // Half the cost goes with the pixels, half with the bits, each against the unit's.
    const double pixelPart = pixels / kUnitPixelsPerSecond;
    const double bitPart = bitsPerSecond > 0.0 ? bitsPerSecond / kUnitBitsPerSecond : pixelPart;
    return std::max(0.05, 0.5 * pixelPart + 0.5 * bitPart);
}

int32_t liveDecoderThreads(int32_t cpus, double need, double totalNeed)
{
    const double share = double(std::max(cpus, 1)) * std::max(need, 0.0) / std::max(totalNeed, std::max(need, 1e-6));
    // A light clip gains nothing from threads its decoder cannot fill: four for the unit.
    const double useful = std::max(need, 0.0) * kThreadsPerUnit;
    const int32_t byShare = std::clamp(static_cast<int32_t>(std::ceil(std::min(share, useful) - 1e-9)), 1, kMaxThreads);
    // A clip well above the unit on one thread needs nearly half a CPU in bursts (its key
    // pictures) that the scheduler shares out among every other thread: a second frame
    // thread lets it catch up on the other CPU while the first is taken.
    return cpus >= 2 && need >= kHeavyNeed ? std::max(byShare, 2) : byShare;
}

int32_t liveProcessCpus()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) != 0)
        return 1;
    return std::max(CPU_COUNT(&set), 1);
}

double liveNoteDecodeNeed(const void* key, double need)
{
    Needs& n = needs();
    std::lock_guard guard(n.lock);
    n.byDecoder[key] = need;
    return totalLocked(n);
}

void liveForgetDecodeNeed(const void* key)
{
    Needs& n = needs();
    std::lock_guard guard(n.lock);
    n.byDecoder.erase(key);
}

double liveTotalDecodeNeed()
{
    Needs& n = needs();
    std::lock_guard guard(n.lock);
    return totalLocked(n);
}

} // namespace tarnwicklive
