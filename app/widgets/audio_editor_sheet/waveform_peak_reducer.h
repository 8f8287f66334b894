#pragma once
// Reduces a stream of 16-bit mono samples to a fixed number of peaks, fed chunk by chunk
// so a long file never sits in memory whole. Each peak is the largest absolute sample of
// its bucket; all peaks are divided by the largest one (silence stays all zeros).

#include <cstddef>
#include <cstdint>
#include <vector>

class WaveformPeakReducer {
public:
    static constexpr int kMinPeaks = 50;
    static constexpr int kMaxPeaks = 5000;
    // Peaks per second while no zoom is known.
    static constexpr double kLoadPeaksPerSecond = 10;

    // duration x pixels per second, rounded and held to kMinPeaks..kMaxPeaks.
    static int peakCount(double durationSec, double pixelsPerSecond = kLoadPeaksPerSecond);

    // `sampleCount` samples will follow; raises std::runtime_error when there are none.
    WaveformPeakReducer(std::int64_t sampleCount, int peakCount);

    // Little-endian signed 16-bit bytes; a chunk may end inside a sample.
    void feedBytes(const char* bytes, std::size_t size);
    void feed(const std::int16_t* samples, std::size_t count);
    // The normalised peaks (0..1).
    std::vector<double> finish() const;

    std::int64_t bucketSize() const { return bucket_; }

private:
    void take(int value);

    std::int64_t total_;
    std::int64_t bucket_;
    std::int64_t seen_ = 0;
    std::vector<int> peaks_;
    bool carry_ = false;
    unsigned char carryByte_ = 0;
};
