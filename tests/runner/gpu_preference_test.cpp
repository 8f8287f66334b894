// Reading gpu_pref.txt and deciding the adapter request.
#include <gtest/gtest.h>

#include <fstream>

#include "gpu_preference.h"
#include "support/test_paths.h"

namespace {

// Checks how the runner reads its GPU preference file and when it asks for the high-performance
// adapter. A table of file contents goes through readGpuPreference(), and the word it returns goes
// into wantsHighPerformanceAdapter() together with a function that supplies the memory size.
// Further tests cover the memory threshold and the search for the largest card in a fake drm
// folder.
struct PrefCase {
    const char* name;
    const char* content; // null: no file
    const char* value;
    bool highPerformanceWithSmallAdapter;
};

class GpuPreferenceFile : public ::testing::TestWithParam<PrefCase> {};

TEST_P(GpuPreferenceFile, FirstLineTrimmedAndMatchedExactly)
{
    testsupport::TempDir dir;
    auto file = dir / "gpu_pref.txt";
    // With null content nothing is opened, so the file does not exist at all.
    if (GetParam().content)
        std::ofstream(file, std::ios::binary) << GetParam().content;
    const std::string value = runner::readGpuPreference(file);
    EXPECT_EQ(value, GetParam().value);
    // With a small adapter only an explicit "discrete" asks for the fast one.
    EXPECT_EQ(runner::wantsHighPerformanceAdapter(value, [] { return uint64_t(1) << 30; }),
              GetParam().highPerformanceWithSmallAdapter);
}

// In "\nintegrated" the first line is blank, so the answer is "auto" and the second line has no
// effect. "Discrete" is returned unchanged, but with 1 GiB it does not count as the explicit word.
INSTANTIATE_TEST_SUITE_P(
    Table, GpuPreferenceFile,
    ::testing::Values(PrefCase{"discrete_with_blanks_and_cr", " discrete \r", "discrete", true},
                      PrefCase{"discrete_plain", "discrete", "discrete", true},
                      PrefCase{"capital_D_does_not_match", "Discrete", "Discrete", false},
                      PrefCase{"integrated", "integrated\n", "integrated", false},
                      PrefCase{"empty_first_line_then_integrated", "\nintegrated", "auto", false},
                      PrefCase{"whitespace_only", " \t\r\n", "auto", false},
                      PrefCase{"no_file", nullptr, "auto", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GpuPreference, AutoAsksForTheFastAdapterFromTheMemoryThreshold)
{
    const uint64_t threshold = runner::kDiscreteMemoryThreshold;
    // 3984588800 is 3800 x 1048576, so a card of 4 GiB (4294967296) lies above the threshold.
    EXPECT_EQ(threshold, 3984588800ULL);
    EXPECT_FALSE(runner::wantsHighPerformanceAdapter("auto", [&] { return threshold - 1; }));
    EXPECT_TRUE(runner::wantsHighPerformanceAdapter("auto", [&] { return threshold; }));
    // An unknown word is decided by memory, as "auto" is, while "integrated" refuses even 16 GiB.
    EXPECT_TRUE(runner::wantsHighPerformanceAdapter("anything", [] { return uint64_t(4) << 30; }));
    EXPECT_FALSE(runner::wantsHighPerformanceAdapter("integrated", [] { return uint64_t(16) << 30; }));
}

TEST(GpuPreference, LargestAdapterMemoryComesFromAnyCard)
{
    testsupport::TempDir drm;
    auto card = [&](const char* name, const char* bytes) {
        std::filesystem::create_directories(drm / name / "device");
        if (bytes)
            std::ofstream(drm / name / "device" / "mem_info_vram_total") << bytes;
    };
    card("card0", "536870912");   // small integrated adapter first
    card("card1", "4294967296");  // 4 GiB on the second index
    // This is the largest number in the folder, so counting the connector would change the result.
    card("card1-DP-1", "999999999999"); // connectors are not adapters
    card("card2", nullptr);        // a driver that does not say
    EXPECT_EQ(runner::largestDedicatedVideoMemory(drm.path()), 4294967296ULL);
    EXPECT_EQ(runner::largestDedicatedVideoMemory(drm / "missing"), 0u);
}

} // namespace
