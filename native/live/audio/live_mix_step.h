#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tarnwicklive {

// The desk mixes 48 kHz interleaved stereo float in blocks of 20 ms.
inline constexpr int kMixRate = 48000;
inline constexpr int kMixChannels = 2;
inline constexpr int kMixBlockFrames = 960;

// Window, guest and call-bus gains live in 0 .. 2. A NaN (a broken caller or a bad
// stored value) would poison every later sample of the mix, so it becomes silence.
float clampMixGain(float gain);
// Delays are held as 48 kHz frames, 0 .. 1000 ms.
int32_t mixDelayFrames(int milliseconds);
// sqrt(sum x^2 / count) in double precision; 0 for an empty block.
float mixRms(const float* samples, std::size_t count);
// Frame i of n is multiplied by prev + (i + 1) * (next - prev) / n; a negative prev
// (no gain seen yet) starts at next.
void applyMixGainRamp(float* samples, std::size_t frames, float prev, float next);

// Peak limiter of one output: ceiling 0.944, attack within 48 frames, release 10 % of
// the distance per block; every sample leaves within -1 .. 1.
struct LiveMixLimiter {
    float gain = 1.0f;
    void apply(float* samples, std::size_t frames);
};

// One call peer of the block, its sound already pulled (before its gain).
struct LiveMixPeerBlock {
    std::string guestId;
    bool isIpCamera = false;
    bool muted = false;
    bool listened = false;
    float gain = 1.0f;      // guestGains[id]
    float lastGain = -1.0f; // carried from the previous block
    std::vector<float> samples;
    float level = 0.0f;
    bool onStream = false;
    bool onMonitor = false;
    bool takenByWindow = false;
};

// One window of the block in ascending window number. `samples` holds what its source
// gave; empty when it has no source of its own (a guest window).
struct LiveMixWindowBlock {
    int32_t number = 0;
    bool stream = false;
    bool monitor = false;
    bool hasMusic = false;  // music carries its own gain
    int peer = -1;          // index into the peers of the block, -1 without a guest
    float gain = 1.0f;      // windowGains[number]
    float lastGain = -1.0f;
    std::vector<float> samples;
    float level = 0.0f;
};

struct LiveMixCallsBus {
    bool inScene = false;
    bool stream = false;
    bool monitor = false;
    float gain = 1.0f;
    float lastGain = -1.0f;
    float level = 0.0f;
};

// One extra microphone of the block, its sound already pulled with its own gain.
struct LiveMixExtraMicBlock {
    bool present = false;
    bool on = false;
    bool monitor = false;
    std::vector<float> samples;
    float level = 0.0f;
};

struct LiveMixMicBlock {
    std::vector<float> samples; // 2 x frames
    float gain = 1.0f;          // not clamped
    bool toMonitor = false;
    bool toGuests = true;
};

// The block step of the desk over blocks that were already pulled: routing, gains,
// ramps, mix-minus, listening and the limiters. Holds the state that carries from block
// to block (microphone ramps, limiter gains).
class LiveMixStep {
public:
    void mix(std::size_t frames, LiveMixMicBlock& mic, std::array<LiveMixExtraMicBlock, 3>& extras,
             std::vector<LiveMixPeerBlock>& peers, std::vector<LiveMixWindowBlock>& windows,
             LiveMixCallsBus& calls);
    void reset();

    std::vector<float> streamMix, monitorMix, guestMix, listenMix;
    bool anyListened = false;
    std::array<float, 3> micRamp{-1.0f, -1.0f, -1.0f};
    std::array<LiveMixLimiter, 3> limiters{};
};

} // namespace tarnwicklive
