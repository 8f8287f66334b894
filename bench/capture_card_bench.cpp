// Capture-card picture conversion (run by hand): one 1080p frame of 8-bit UYVY and of
// 10-bit v210 to RGBA, on the row pool with one participant and with four.
//
//   build/bin/capture_card_bench
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "live/capture/deck_link_row_conversion.h"
#include "live/capture/row_conversion_pool.h"
#include "live/capture/yuv_to_rgb_tables.h"

using namespace tarnwicklive;

namespace {

// Fills one noise frame, prepares the colour tables and then converts that same frame in every
// pass, with the pool splitting its rows. Input, tables and output buffer are set up outside the
// timed loop.
constexpr int kBenchWidth = 1920;
constexpr int kBenchHeight = 1080;

std::vector<uint8_t> benchNoise(size_t bytes)
{
    // The fixed seed gives the same bytes on every run, so results can be compared.
    std::mt19937 random(7);
    std::vector<uint8_t> data(bytes);
    for (auto& b : data)
        b = static_cast<uint8_t>(random());
    return data;
}

void benchConvert(benchmark::State& state, bool tenBit)
{
    RowConversionPool pool(static_cast<int>(state.range(0)));
    // v210 stores 48 pixels in 128 bytes and rows are rounded up to whole groups: 1920 pixels make
    // 40 groups, 5120 bytes. UYVY takes 2 bytes a pixel, 3840.
    const int rowBytes = tenBit ? ((kBenchWidth + 47) / 48) * 128 : kBenchWidth * 2;
    const auto frame = benchNoise(static_cast<size_t>(rowBytes) * kBenchHeight);
    std::vector<uint8_t> out(static_cast<size_t>(kBenchWidth) * kBenchHeight * 4);
    YuvToRgbTables tables;
    tables.prepare(tenBit ? 10 : 8, 2, false);
    for (auto _ : state) {
        pool.run(kBenchHeight, [&](int32_t first, int32_t end) {
            if (tenBit)
                convertV210Rows(frame.data(), rowBytes, kBenchWidth, out.data(), tables, first, end);
            else
                convertUyvyRows(frame.data(), rowBytes, kBenchWidth, out.data(), tables, first, end);
        });
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["participants"] = pool.participants();
}

void BM_Uyvy1080(benchmark::State& state)
{
    benchConvert(state, false);
}

void BM_V2101080(benchmark::State& state)
{
    benchConvert(state, true);
}

} // namespace

// Arg sets the pool's size. Wall time is used because CPU time of the calling thread would miss
// the work done by the others.
BENCHMARK(BM_Uyvy1080)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_V2101080)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
