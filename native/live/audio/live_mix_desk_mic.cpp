// The microphone on the desk: captured chunks of any rate in, one block per desk block
// out, held near 20 ms by a gently compensating resampler.
#include "live/audio/live_mix_desk.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

extern "C" {
#include <libswresample/swresample.h>
}

#include "live/audio/live_desk_corrector.h"

namespace tarnwicklive {

namespace {

constexpr int64_t kMicHoldFrames = 960;        // 20 ms
constexpr int64_t kMicBacklogFrames = 7680;    // 160 ms: beyond it the backlog is cut
constexpr int64_t kMicSteadyBandFrames = 240;  // 15 .. 25 ms needs no correction

} // namespace

void LiveMixDesk::pushMicAudio(const float* samples, int32_t frames, int32_t rate, int32_t channels)
{
    if (samples == nullptr || frames <= 0 || rate <= 0 || channels <= 0)
        return;
    micStarted_.store(true);
    micLastMs_.store(msNow());
    micLevel_.store(mixRms(samples, size_t(frames) * size_t(channels)));
    std::lock_guard lock(micLock_);
    if (rate == kMixRate && channels == 2) {
        micBuffer_.insert(micBuffer_.end(), samples, samples + size_t(frames) * 2);
        return;
    }
    // Linear, with the read position carried to the next chunk so chunk edges do not click.
    const double step = double(rate) / double(kMixRate);
    double p = resamplePhase_;
    const double last = double(frames - 1);
    // Each output lies between frames i and i + 1, so the loop ends before the last frame, where i
    // + 1 would leave the chunk. At 24 kHz the step is 0.5, so from phase 0 the outputs fall at 0,
    // 0.5, 1.0 and so on.
    while (p < last) {
        const auto i = static_cast<size_t>(p);
        const float f = static_cast<float>(p - double(i));
        for (int c = 0; c < 2; ++c) {
            // Mono feeds both sides; of more than two channels only the first two are used.
            const size_t s = channels == 1 ? 0 : size_t(std::min(c, channels - 1));
            const float a = samples[i * size_t(channels) + s];
            const float b = samples[(i + 1) * size_t(channels) + s];
            micBuffer_.push_back(a + (b - a) * f);
        }
        p += step;
    }
    resamplePhase_ = std::max(0.0, p - last);
}

// Empties micBuffer_ with a swap, so pushMicAudio() is held up only for a moment. The block starts
// as zeros, and what the microphone cannot fill stays silent.
std::vector<float> LiveMixDesk::pullMicBlock(int32_t n)
{
    const size_t want = size_t(std::max(n, 0)) * 2;
    std::vector<float> block(want, 0.0f);
    pending_.clear();
    {
        std::lock_guard lock(micLock_);
        pending_.swap(micBuffer_);
    }
    if (correctionUnavailable_ || !micTimingCorrection.load()) {
        const size_t take = std::min(pending_.size(), want);
        std::copy(pending_.begin(), pending_.begin() + long(take), block.begin());
        if (pending_.size() > take) {
            std::lock_guard lock(micLock_);
            // The unused rest goes back in front of what arrived since the swap, which keeps the
            // samples in order.
            micBuffer_.insert(micBuffer_.begin(), pending_.begin() + long(take), pending_.end());
            // Counted in floats: for n = 960 the cap is 15360, which is 7680 stereo frames or 160
            // ms. Beyond it the oldest samples go.
            const size_t cap = size_t(16) * size_t(n);
            if (micBuffer_.size() > cap)
                micBuffer_.erase(micBuffer_.begin(), micBuffer_.end() - long(cap));
        }
        return block;
    }
    // Opened on first use, and again after a backlog cut has freed it. A failure is remembered, so
    // later blocks take the raw path without another try.
    if (micCorrector_ == nullptr) {
        micCorrector_ = openDeskCorrector();
        if (micCorrector_ == nullptr) {
            correctionUnavailable_ = true;
            std::fprintf(stderr, "[LiveMix] microphone timing correction unavailable — running raw\n");
            const size_t take = std::min(pending_.size(), want);
            std::copy(pending_.begin(), pending_.begin() + long(take), block.begin());
            return block;
        }
        std::fprintf(stderr, "[LiveMix] microphone timing correction on (holding %d ms of buffer)\n", 20);
    }
    // Input and output in one call: a call without input would flush the resampler.
    uint8_t* out[1] = {reinterpret_cast<uint8_t*>(block.data())};
    static const float kNoInput[2] = {0.0f, 0.0f};
    const uint8_t* in[1] = {reinterpret_cast<const uint8_t*>(pending_.empty() ? kNoInput : pending_.data())};
    // All pending input goes in and at most n frames come out; swresample keeps the surplus
    // inside. The reserve therefore sits largely in the resampler, which is why held below adds
    // its delay to the buffer.
    swr_convert(micCorrector_, out, n, in, int(pending_.size() / 2));

    if (++correctionBlocks_ < 50)
        return block;
    correctionBlocks_ = 0;
    int64_t buffered = 0;
    {
        std::lock_guard lock(micLock_);
        buffered = int64_t(micBuffer_.size() / 2);
    }
    const int64_t held = buffered + swr_get_delay(micCorrector_, kMixRate);
    if (held <= kMicBacklogFrames) {
        const int64_t off = held - kMicHoldFrames;
        // With 1500 frames held, off is 540 and the compensation is -240 over 48000 output frames:
        // 0.5 % fewer come out, so the reserve shrinks. Band and clamp are both 240, so a
        // correction is always plus or minus 240. Inside the band none is set and the previous one
        // runs out.
        if (std::llabs(off) > kMicSteadyBandFrames)
            swr_set_compensation(micCorrector_, int(std::clamp<int64_t>(-off, -240, 240)), kMixRate);
        return block;
    }
    const int64_t d0 = swr_get_delay(micCorrector_, kMixRate);
    int64_t dropped = 0;
    {
        std::lock_guard lock(micLock_);
        // Counted again under the lock, since more audio may have arrived after held was measured.
        const int64_t frames = int64_t(micBuffer_.size() / 2);
        if (frames > kMicHoldFrames) {
            dropped = frames - kMicHoldFrames;
            micBuffer_.erase(micBuffer_.begin(), micBuffer_.begin() + long(dropped * 2));
        }
    }
    // Cutting micBuffer_ does not shorten what swresample holds. Above 20 ms the resampler is
    // freed with its contents, and the next corrected block opens a new one.
    const bool rebuilt = d0 > kMicHoldFrames;
    if (rebuilt)
        swr_free(&micCorrector_);
    std::fprintf(stderr, "[LiveMix] microphone backlog %d ms — cut back to %d ms (dropped %d ms%s)\n",
                 int(held * 1000 / kMixRate), 20, int(dropped * 1000 / kMixRate), rebuilt ? ", resampler rebuilt" : "");
    return block;
}

void LiveMixDesk::setDelayMs(int32_t milliseconds)
{
    const int32_t d = mixDelayFrames(milliseconds);
    // exchange() returns the old value, so the delayed sound is dropped only on a real change.
    if (micDelaySamples_.exchange(d) != d) {
        std::lock_guard lock(micLock_);
        micDelayLine_.clear();
    }
}

// Counts floats, two per frame: 960 waiting frames give 1920.
std::size_t LiveMixDesk::micBufferedSamples()
{
    std::lock_guard lock(micLock_);
    return micBuffer_.size();
}

// Reads micCorrector_ without a lock, so it must not run alongside pullMicBlock(), which may free
// it.
int64_t LiveMixDesk::micHeldFrames()
{
    int64_t held = 0;
    {
        std::lock_guard lock(micLock_);
        held = int64_t(micBuffer_.size() / 2);
    }
    return held + (micCorrector_ != nullptr ? swr_get_delay(micCorrector_, kMixRate) : 0);
}

double LiveMixDesk::micResamplePhase()
{
    std::lock_guard lock(micLock_);
    return resamplePhase_;
}

} // namespace tarnwicklive
