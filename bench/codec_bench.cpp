// Encode and decode of a 1 MiB map-heavy value with the standard message codec.
#include <benchmark/benchmark.h>

#include "engine/message_codec.h"

namespace {

// Roughly the shape of a live scene push: a list of maps of mixed fields.
engine::EncodableValue makeMapHeavyValue(size_t targetBytes)
{
    engine::EncodableList windows;
    const auto& codec = engine::StandardMessageCodec::instance();
    size_t size = 0;
    // The size is measured only at every 64th window, since each check encodes the whole list. The
    // first check comes after 1 window and the next after 65, so the list ends at or somewhat
    // above the target.
    for (int i = 0; size < targetBytes; ++i) {
        engine::EncodableMap w;
        w[engine::EncodableValue("id")] = engine::EncodableValue("window_" + std::to_string(i));
        w[engine::EncodableValue("x")] = engine::EncodableValue(0.125 * i);
        w[engine::EncodableValue("y")] = engine::EncodableValue(0.5);
        w[engine::EncodableValue("width")] = engine::EncodableValue(int32_t(1920));
        // 0xFF1976D2 is 4279858898, more than an int32_t can hold, so this field goes in as 64
        // bits.
        w[engine::EncodableValue("color")] = engine::EncodableValue(int64_t(0xFF1976D2));
        w[engine::EncodableValue("visible")] = engine::EncodableValue(i % 2 == 0);
        w[engine::EncodableValue("path")] = engine::EncodableValue("/home/user/media/clip_" + std::to_string(i) + ".mp4");
        w[engine::EncodableValue("crop")] = engine::EncodableValue(std::vector<double>{0, 0, 1, 1});
        windows.emplace_back(std::move(w));
        if (i % 64 == 0)
            size = codec.encode(engine::EncodableValue(windows)).size();
    }
    engine::EncodableMap scene;
    // The list is moved, not copied, so windows must not be used after this.
    scene[engine::EncodableValue("windows")] = engine::EncodableValue(std::move(windows));
    scene[engine::EncodableValue("name")] = engine::EncodableValue("Evening news");
    return engine::EncodableValue(std::move(scene));
}

void BM_CodecRoundTrip1MiB(benchmark::State& state)
{
    const auto& codec = engine::StandardMessageCodec::instance();
    // Built once outside the loop, so only encoding and decoding are timed.
    const engine::EncodableValue value = makeMapHeavyValue(1 << 20);
    size_t bytes = 0;
    for (auto _ : state) {
        auto encoded = codec.encode(value);
        auto decoded = codec.decode(encoded);
        benchmark::DoNotOptimize(decoded);
        // Counts the encoded size once per pass although it is both written and read, so the rate
        // printed is for full round trips.
        bytes += encoded.size();
    }
    state.SetBytesProcessed(int64_t(bytes));
}
BENCHMARK(BM_CodecRoundTrip1MiB)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
