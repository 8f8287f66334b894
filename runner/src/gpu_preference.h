#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace runner {

// Adapters with at least this much dedicated memory count as discrete (3800 MiB).
inline constexpr uint64_t kDiscreteMemoryThreshold = 3984588800ULL;

// The first line of the preference file with surrounding white space removed;
// "auto" when the file cannot be read or that line is empty.
std::string readGpuPreference(const std::filesystem::path& file);

// "discrete" (exactly) asks for the high-performance adapter, "integrated" does not;
// anything else asks for it when some adapter has at least the threshold of memory.
bool wantsHighPerformanceAdapter(const std::string& preference,
                                 const std::function<uint64_t()>& largestDedicatedMemory);

// Largest dedicated video memory any adapter reports through sysfs (0 when none does;
// a software renderer has none).
uint64_t largestDedicatedVideoMemory(const std::filesystem::path& drmRoot = "/sys/class/drm");

struct GpuDecision {
    std::string preference;
    bool highPerformance = false;
};

// Reads the preference file of the data folder, decides, and sets the environment
// that selects the adapter for every OpenGL/EGL user of the process. Must run
// before anything touches a graphics device. Variables the user set are kept.
GpuDecision applyGpuPreference();

} // namespace runner
