/*
 * Turns the stored GPU preference into process-wide driver settings. applyGpuPreference reads the
 * first line of the preference file, lets the words discrete and integrated decide directly, and
 * otherwise compares the largest video memory found under the DRM folder with a threshold. The
 * result goes into two exported variables and the environment. Code that read the environment
 * earlier does not see the change, and setenv must not race with getenv in other threads, so call
 * it early.
 */
#include "gpu_preference.h"

#include <cstdlib>
#include <fstream>

#include "platform/paths.h"

// Read by switchable-graphics drivers on other systems; kept so the values the
// runner decided stay visible in the process, with no effect on Linux drivers.
extern "C" {
__attribute__((visibility("default"))) uint32_t NvOptimusEnablement = 0;
__attribute__((visibility("default"))) uint32_t AmdPowerXpressRequestHighPerformance = 0;
}

namespace runner {

namespace fs = std::filesystem;

std::string readGpuPreference(const fs::path& file)
{
    if (file.empty())
        return "auto";
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return "auto";
    std::string line;
    std::getline(in, line);
    const char* ws = " \t\n\v\f\r";
    auto first = line.find_first_not_of(ws);
    if (first == std::string::npos)
        return "auto";
    auto last = line.find_last_not_of(ws);
    // Trimming also drops the carriage return of a CRLF file, which would otherwise make the
    // comparison with discrete fail.
    return line.substr(first, last - first + 1);
}

bool wantsHighPerformanceAdapter(const std::string& preference,
                                 const std::function<uint64_t()>& largestDedicatedMemory)
{
    if (preference == "discrete")
        return true;
    if (preference == "integrated")
        return false;
    // Any other text, not just auto, is decided by memory; an empty function counts as no discrete
    // adapter.
    return largestDedicatedMemory && largestDedicatedMemory() >= kDiscreteMemoryThreshold;
}

uint64_t largestDedicatedVideoMemory(const fs::path& drmRoot)
{
    uint64_t best = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(drmRoot, ec)) {
        const auto name = entry.path().filename().string();
        // Keeps card0 but skips connector entries such as card0-DP-1.
        if (name.rfind("card", 0) != 0 || name.find('-') != std::string::npos)
            continue;
        // amdgpu and other drivers that report their VRAM size.
        std::ifstream in(entry.path() / "device" / "mem_info_vram_total");
        uint64_t bytes = 0;
        // A missing or unreadable size fails the extraction and leaves best unchanged.
        if (in >> bytes && bytes > best)
            best = bytes;
    }
    return best;
}

GpuDecision applyGpuPreference()
{
    GpuDecision d;
    d.preference = readGpuPreference(platform::gpuPreferencePath());
    d.highPerformance = wantsHighPerformanceAdapter(d.preference, [] { return largestDedicatedVideoMemory(); });
    NvOptimusEnablement = d.highPerformance ? 1 : 0;
    AmdPowerXpressRequestHighPerformance = d.highPerformance ? 1 : 0;
    if (d.highPerformance) {
        // Mesa's PRIME offload and NVIDIA's render offload.
        setenv("DRI_PRIME", "1", 0);
        // The final 0 keeps a value that is already set in the environment.
        setenv("__NV_PRIME_RENDER_OFFLOAD", "1", 0);
        setenv("__GLX_VENDOR_LIBRARY_NAME", "nvidia", 0);
        setenv("__VK_LAYER_NV_optimus", "NVIDIA_only", 0);
    } else if (d.preference == "integrated") {
        setenv("DRI_PRIME", "0", 0);
    }
    return d;
}

} // namespace runner
