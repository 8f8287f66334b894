// A guest's media share (run by hand):
//   1. a picture pushed by the transport and swapped out by the compose thread, at
//      1280×720 and 1920×1080 (µs per push + swap: mean, p99);
//   2. one 960-frame sound pull by the desk thread after a 960-frame push (µs: mean, p99);
//   3. heap allocations in the steady state of both (counted by operator new), which
//      should be none.
// Usage: guest_share_bench [ROUNDS]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "live/guests/live_guest_source_win.h"

namespace {

std::atomic<long> gBenchAllocations{0};

using BenchClock = std::chrono::steady_clock;

struct BenchTimes {
    std::vector<double> us;
    void add(BenchClock::time_point from) { us.push_back(std::chrono::duration<double, std::micro>(BenchClock::now() - from).count()); }
    void print(const char* what)
    {
        std::sort(us.begin(), us.end());
        double sum = 0;
        for (double v : us)
            sum += v;
        std::printf("%-34s mean %8.1f us   p99 %8.1f us\n", what, sum / double(us.size()),
                    us[std::min(us.size() - 1, us.size() * 99 / 100)]);
    }
};

} // namespace

void* operator new(std::size_t size)
{
    ++gBenchAllocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(10, std::atoi(argv[1])) : 500;
    tarnwicklive::LiveGuestSourceWin share("bench", "box");
    for (const auto& [w, h] : {std::pair{1280, 720}, std::pair{1920, 1080}}) {
        const std::vector<uint8_t> picture(std::size_t(w) * std::size_t(h) * 4, 90);
        for (int i = 0; i < 10; ++i) { // warm up: both buffers reach the size
            const uint8_t* px = nullptr;
            int32_t pw = 0, ph = 0;
            share.pushPicture(picture.data(), w, h);
            share.swapPicture(px, pw, ph);
        }
        BenchTimes times;
        times.us.reserve(std::size_t(rounds));
        const long before = gBenchAllocations.load();
        for (int i = 0; i < rounds; ++i) {
            const auto t0 = BenchClock::now();
            const uint8_t* px = nullptr;
            int32_t pw = 0, ph = 0;
            share.pushPicture(picture.data(), w, h);
            share.swapPicture(px, pw, ph);
            times.add(t0);
        }
        const long allocations = gBenchAllocations.load() - before;
        char label[64];
        std::snprintf(label, sizeof label, "push + swap %dx%d", w, h);
        times.print(label);
        std::printf("%-34s %ld allocations in %d rounds\n", "", allocations, rounds);
    }

    const std::vector<float> block(960 * 2, 0.25f);
    std::vector<float> out(960 * 2);
    for (int i = 0; i < 10; ++i) {
        share.pushSound(block.data(), 960, 48000, 2);
        share.pullSound(out.data(), 960);
    }
    share.pushSound(block.data(), 960, 48000, 2);
    share.pushSound(block.data(), 960, 48000, 2);
    BenchTimes pulls;
    pulls.us.reserve(std::size_t(rounds) * 10);
    const long before = gBenchAllocations.load();
    for (int i = 0; i < rounds * 10; ++i) {
        share.pushSound(block.data(), 960, 48000, 2);
        const auto t0 = BenchClock::now();
        share.pullSound(out.data(), 960);
        pulls.add(t0);
    }
    const long allocations = gBenchAllocations.load() - before;
    pulls.print("pull 960 frames");
    std::printf("%-34s %ld allocations in %d blocks\n", "", allocations, rounds * 10);
    return 0;
}
