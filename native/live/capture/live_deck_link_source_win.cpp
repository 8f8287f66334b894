#include "live/capture/live_deck_link_source_win.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "live/capture/capture_card_device.h"

namespace tarnwicklive {

namespace {

constexpr size_t kDeckLinkRingFloats = 96000; // one second of 48 kHz stereo
constexpr int64_t kDeckLinkPullGraceMs = 300;

int64_t deckLinkSteadyUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

LiveDeckLinkSourceWin::LiveDeckLinkSourceWin(LiveDeckLinkConfig config, std::shared_ptr<CaptureCardSystem> system,
                                             Clock clock)
    : key_(config.deviceKey), system_(std::move(system)), clock_(clock ? std::move(clock) : Clock(deckLinkSteadyUs)),
      config_(std::move(config))
{
}

LiveDeckLinkSourceWin::~LiveDeckLinkSourceWin() = default;

void LiveDeckLinkSourceWin::configure(const LiveDeckLinkConfig& config)
{
    std::lock_guard lock(mutex_);
    config_ = config;
    config_.deviceKey = key_;
}

LiveDeckLinkConfig LiveDeckLinkSourceWin::settings() const
{
    std::lock_guard lock(mutex_);
    return config_;
}

bool LiveDeckLinkSourceWin::takePicture(std::vector<uint8_t>&, int32_t&, int32_t&)
{
    return false;
}

bool LiveDeckLinkSourceWin::takePreview(uint64_t&, int32_t, int32_t, std::vector<uint8_t>&, int32_t&, int32_t&)
{
    return false;
}

void LiveDeckLinkSourceWin::status(DeckLinkPreviewStatus& out) const
{
    out = DeckLinkPreviewStatus{};
}

void LiveDeckLinkSourceWin::clearSound()
{
    std::lock_guard lock(soundMutex_);
    ring_.clear();
    readPos_ = 0.0;
}

size_t LiveDeckLinkSourceWin::bufferedAudioFrames() const
{
    std::lock_guard lock(soundMutex_);
    return ring_.size() / 2;
}

void LiveDeckLinkSourceWin::onAudioPacket(const int32_t* samples, int32_t frames, int32_t channels)
{
    if (frames <= 0 || !samples || channels <= 0)
        return;
    constexpr float kScale = 1.0f / 2147483648.0f;
    const int64_t total = static_cast<int64_t>(frames) * channels;
    for (int64_t i = 0; i < total; i += 4)
        soundPeak_ = std::max(soundPeak_, std::fabs(static_cast<float>(samples[i]) * kScale));
    ++soundPackets_;

    const int64_t now = clockMs();
    const bool pulling = now - lastPullMs_.load() <= kDeckLinkPullGraceMs;
    if (now - soundLastLogMs_ >= 5000) {
        std::fprintf(stderr, "[LiveDeckLink] %s: audio %d packets, %dch, peak %.3f, desk %s (dropped %d)\n",
                     key_.c_str(), soundPackets_, channels, static_cast<double>(soundPeak_),
                     pulling ? "pulling" : "NOT pulling", soundDropped_);
        soundLastLogMs_ = now;
        soundPackets_ = 0;
        soundPeak_ = 0.0f;
        soundDropped_ = 0;
    }
    if (!pulling) {
        // Nobody takes the sound: keep nothing, so a desk that comes back starts in step.
        ++soundDropped_;
        clearSound();
        return;
    }

    int32_t layout = 2;
    bool swap = false;
    {
        std::lock_guard lock(mutex_);
        layout = config_.audioChannels;
        swap = config_.swapFcLfe;
    }
    const int32_t used = std::min(channels, 8);
    const bool swapped = swap && channels >= 4 && (layout == 5 || layout == 6 || layout == 8);
    std::vector<float> folded(static_cast<size_t>(frames) * 2);
    for (int32_t f = 0; f < frames; ++f) {
        float c[8] = {};
        const int32_t* frame = samples + static_cast<int64_t>(f) * channels;
        for (int32_t ch = 0; ch < used; ++ch)
            c[ch] = static_cast<float>(frame[ch]) * kScale;
        const float centre = 0.7071f * (swapped ? c[3] : c[2]);
        const float lfeSlot = swapped ? c[2] : c[3];
        float l = c[0], r = c[1];
        switch (layout) {
        case 4:
            l += centre + 0.5f * lfeSlot;
            r += centre + 0.5f * lfeSlot;
            break;
        case 5:
            l += centre + 0.5f * c[4];
            r += centre + 0.5f * c[4];
            break;
        case 6:
            l += centre + 0.7071f * c[4];
            r += centre + 0.7071f * c[5];
            break;
        case 8:
            l += centre + 0.7071f * (c[4] + c[6]);
            r += centre + 0.7071f * (c[5] + c[7]);
            break;
        default:
            break;
        }
        folded[2 * f] = l;
        folded[2 * f + 1] = r;
    }

    std::lock_guard lock(soundMutex_);
    ring_.insert(ring_.end(), folded.begin(), folded.end());
    if (ring_.size() > kDeckLinkRingFloats) {
        ring_.erase(ring_.begin(), ring_.end() - kDeckLinkRingFloats);
        readPos_ = 0.0;
    }
}

void LiveDeckLinkSourceWin::pullAudio(float* out, int32_t frames)
{
    lastPullMs_.store(clockMs());
    if (!out || frames <= 0)
        return;
    std::fill(out, out + static_cast<size_t>(frames) * 2, 0.0f);
    bool buffering = false;
    {
        std::lock_guard lock(mutex_);
        buffering = config_.buffering;
    }
    const int64_t target = buffering ? 6720 : 1920;

    std::lock_guard lock(soundMutex_);
    int64_t n = static_cast<int64_t>(ring_.size() / 2);
    if (n == 0)
        return;
    if (n > target + 12000) {
        ring_.erase(ring_.begin(), ring_.begin() + (n - target) * 2);
        readPos_ = 0.0;
        n = target;
    }
    const double rate = n > target + 960 ? 1.003 : (n < target - 480 ? 0.997 : 1.0);
    double pos = readPos_;
    for (int32_t j = 0; j < frames; ++j) {
        const int64_t k = static_cast<int64_t>(pos);
        if (k + 1 >= n)
            break;
        const float t = static_cast<float>(pos - static_cast<double>(k));
        for (int ch = 0; ch < 2; ++ch) {
            const float a = ring_[2 * k + ch];
            const float b = ring_[2 * (k + 1) + ch];
            out[2 * j + ch] = a + (b - a) * t;
        }
        pos += rate;
    }
    const int64_t consumed = std::min<int64_t>(n, static_cast<int64_t>(pos));
    ring_.erase(ring_.begin(), ring_.begin() + consumed * 2);
    readPos_ = pos - static_cast<double>(consumed);
}

} // namespace tarnwicklive
