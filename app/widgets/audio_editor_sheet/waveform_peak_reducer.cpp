/*
 * Keeps the largest magnitude per bucket while samples stream in. The constructor fixes the bucket
 * size from the announced count, both feed methods pass samples to take() in order, and finish()
 * scales the peaks once all chunks are in.
 */
#include "app/widgets/audio_editor_sheet/waveform_peak_reducer.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

int WaveformPeakReducer::peakCount(double durationSec, double pixelsPerSecond)
{
    const double wanted = std::round(durationSec * pixelsPerSecond);
    // NaN also fails this test and gets the minimum. At 10 peaks per second, 3 seconds want 30 and
    // get 50, while an hour wants 36000 and gets 5000.
    if (!(wanted >= kMinPeaks))
        return kMinPeaks;
    return wanted > kMaxPeaks ? kMaxPeaks : int(wanted);
}

WaveformPeakReducer::WaveformPeakReducer(std::int64_t sampleCount, int peakCount)
    : total_(sampleCount)
    , peaks_(size_t(std::max(peakCount, 1)), 0)
{
    if (sampleCount <= 0)
        throw std::runtime_error("The file holds no audio samples");
    const std::int64_t count = std::int64_t(peaks_.size());
    // Rounded up so the buckets cover every sample: 1000 samples over 300 peaks give 4 per bucket,
    // filling 250 peaks and leaving the rest 0.
    bucket_ = std::clamp<std::int64_t>((sampleCount + count - 1) / count, 1, sampleCount);
}

void WaveformPeakReducer::take(int value)
{
    const std::int64_t slot = seen_++ / bucket_;
    // Samples beyond the announced count are dropped rather than written past the end.
    if (slot >= std::int64_t(peaks_.size()))
        return;
    const int magnitude = value < 0 ? -value : value;
    int& peak = peaks_[size_t(slot)];
    peak = std::max(peak, magnitude);
}

void WaveformPeakReducer::feed(const std::int16_t* samples, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        take(samples[i]);
}

void WaveformPeakReducer::feedBytes(const char* bytes, std::size_t size)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    std::size_t i = 0;
    // The byte left over from the previous chunk is the low half of a sample whose high half comes
    // first here.
    if (carry_ && size > 0) {
        take(std::int16_t(std::uint16_t(carryByte_ | (p[0] << 8))));
        carry_ = false;
        i = 1;
    }
    for (; i + 1 < size; i += 2)
        take(std::int16_t(std::uint16_t(p[i] | (p[i + 1] << 8))));
    if (i < size) {
        carry_ = true;
        carryByte_ = p[i];
    }
}

std::vector<double> WaveformPeakReducer::finish() const
{
    // The largest peak starts at 1, so a silent file gives zeros rather than a division by 0.
    const int largest = std::max(1, *std::max_element(peaks_.begin(), peaks_.end()));
    std::vector<double> out;
    out.reserve(peaks_.size());
    for (const int p : peaks_)
        out.push_back(std::clamp(double(p) / double(largest), 0.0, 1.0));
    return out;
}
