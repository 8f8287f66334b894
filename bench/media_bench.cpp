// QOI coding of a 1080p canvas picture: the cost of every overlay cache entry and of
// every QOI copy of a still picture.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "core/image/qoi_codec.h"

namespace {

std::vector<uint8_t> canvasPicture(int w, int h) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    std::mt19937 rng(7);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
            // smooth gradients with some noise and flat areas, like graphics over video
            const bool flat = (x / 64 + y / 64) % 3 == 0;
            p[0] = flat ? 20 : static_cast<uint8_t>(x + (rng() & 3));
            p[1] = flat ? 40 : static_cast<uint8_t>(y + (rng() & 3));
            p[2] = static_cast<uint8_t>((x + y) >> 2);
            p[3] = flat ? 0 : 255;
        }
    return px;
}

void BM_QoiEncode1080p(benchmark::State& state) {
    const auto px = canvasPicture(1920, 1080);
    const tarnwick::QoiDesc desc{1920, 1080, 4, 0};
    for (auto _ : state) {
        int len = 0;
        uint8_t* out = tarnwick::qoiEncode(px.data(), desc, &len);
        benchmark::DoNotOptimize(out);
        std::free(out);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(px.size()));
}
BENCHMARK(BM_QoiEncode1080p)->Unit(benchmark::kMillisecond);

void BM_QoiDecode1080p(benchmark::State& state) {
    const auto px = canvasPicture(1920, 1080);
    int len = 0;
    uint8_t* encoded = tarnwick::qoiEncode(px.data(), tarnwick::QoiDesc{1920, 1080, 4, 0}, &len);
    for (auto _ : state) {
        tarnwick::QoiDesc desc;
        uint8_t* out = tarnwick::qoiDecode(encoded, len, &desc, 4);
        benchmark::DoNotOptimize(out);
        std::free(out);
    }
    std::free(encoded);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(px.size()));
}
BENCHMARK(BM_QoiDecode1080p)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
