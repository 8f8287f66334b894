/*
 * Turns one block of gathered sound into the stream, monitor, guest and listen mixes.
 * LiveMixStep::mix adds the microphones, then the windows, the call bus and the listened peers,
 * and limits the first three mixes at the end. Samples are interleaved stereo, two floats per
 * frame. What must last between blocks sits in micRamp, the limiters and the lastGain fields,
 * which the caller has to hand back so that gain changes ramp; a negative last gain means there
 * was no earlier block. Later stages rely on the peer gains and flags set by earlier ones.
 */
#include "live/audio/live_mix_step.h"

#include <algorithm>
#include <cmath>

#include "live/common/live_numbers.h"

namespace tarnwicklive {

namespace {

void addMixBlock(std::vector<float>& into, const std::vector<float>& from) {
    const std::size_t n = std::min(into.size(), from.size());
    for (std::size_t i = 0; i < n; ++i) into[i] += from[i];
}

// Adds `from` × the ramp from prev to next into `into`, without touching `from`.
void addMixBlockRamped(std::vector<float>& into, const std::vector<float>& from, std::size_t frames,
                       float prev, float next) {
    if (frames == 0) return;
    for (std::size_t i = 0; i < frames && 2 * i + 1 < from.size(); ++i) {
        const float g = prev == next ? next
                                     : prev + static_cast<float>(i + 1) * (next - prev) /
                                                  static_cast<float>(frames);
        into[2 * i] += from[2 * i] * g;
        into[2 * i + 1] += from[2 * i + 1] * g;
    }
}

} // namespace

// NaN is caught first because comparisons with it are false, so a clamp could let it through into
// the mix.
float clampMixGain(float gain) {
    if (std::isnan(gain)) return 0.0f;
    return tolerantClamp(gain, 0.0f, 2.0f);
}

int32_t mixDelayFrames(int milliseconds) {
    return tolerantClamp(milliseconds, 0, 1000) * (kMixRate / 1000);
}

float mixRms(const float* samples, std::size_t count) {
    if (samples == nullptr || count == 0) return 0.0f;
    double sum = 0.0;
    for (std::size_t i = 0; i < count; ++i) sum += static_cast<double>(samples[i]) * samples[i];
    return static_cast<float>(std::sqrt(sum / static_cast<double>(count)));
}

// The ramp arrives at next on the last frame: from 0 to 1 over 960 frames, the first frame gets
// 1/960 and the last gets 1. A negative prev starts at next with no ramp.
void applyMixGainRamp(float* samples, std::size_t frames, float prev, float next) {
    if (prev < 0.0f) prev = next;
    if (frames == 0) return;
    for (std::size_t i = 0; i < frames; ++i) {
        const float g = prev == next ? next
                                     : prev + static_cast<float>(i + 1) * (next - prev) /
                                                  static_cast<float>(frames);
        samples[2 * i] *= g;
        samples[2 * i + 1] *= g;
    }
}

// Gain drops fast and recovers slowly. A peak of 1.888 gives the target 0.944 / 1.888 = 0.5,
// reached from 1.0 within 48 frames and held for the rest of the block. If the next block is
// quiet, the gain climbs across all of it to 0.5 + 0.5 × 0.1 = 0.55.
void LiveMixLimiter::apply(float* samples, std::size_t frames) {
    const std::size_t count = frames * 2;
    float peak = 0.0f;
    for (std::size_t i = 0; i < count; ++i) peak = std::max(peak, std::fabs(samples[i]));
    const float target = peak > 0.944f ? 0.944f / peak : 1.0f;
    const bool attack = gain > target;
    const float next = attack ? target : gain + (target - gain) * 0.1f;
    if (!(gain >= 0.9999f && next >= 0.9999f) && frames > 0) {
        const std::size_t span = attack ? std::min<std::size_t>(48, frames) : frames;
        for (std::size_t i = 0; i < frames; ++i) {
            const float g = i < span ? gain + static_cast<float>(i + 1) * (next - gain) /
                                                  static_cast<float>(span)
                                     : next;
            samples[2 * i] *= g;
            samples[2 * i + 1] *= g;
        }
    }
    // Steps of a tenth of the remaining way only creep towards 1, so the gain is set to 1 once it
    // is close enough.
    gain = next > 0.9999f ? 1.0f : next;
    // The first frames of a falling ramp still get nearly the old gain and can pass full scale;
    // the clamp holds them.
    for (std::size_t i = 0; i < count; ++i) samples[i] = std::clamp(samples[i], -1.0f, 1.0f);
}

void LiveMixStep::reset() {
    micRamp = {-1.0f, -1.0f, -1.0f};
    for (auto& l : limiters) l.gain = 1.0f;
}

void LiveMixStep::mix(std::size_t frames, LiveMixMicBlock& mic, std::array<LiveMixExtraMicBlock, 3>& extras,
                      std::vector<LiveMixPeerBlock>& peers, std::vector<LiveMixWindowBlock>& windows,
                      LiveMixCallsBus& calls) {
    const std::size_t count = 2 * frames;
    streamMix.assign(count, 0.0f);
    monitorMix.assign(count, 0.0f);
    guestMix.assign(count, 0.0f);

    // Microphone: each output ramps on its own so a switch never clicks.
    mic.samples.resize(count, 0.0f);
    const float g = mic.gain;
    const std::array<float, 3> micTargets{g, mic.toMonitor ? g : 0.0f, mic.toGuests ? g : 0.0f};
    std::vector<float>* micOuts[3] = {&streamMix, &monitorMix, &guestMix};
    for (int k = 0; k < 3; ++k) {
        const float prev = micRamp[k] < 0.0f ? micTargets[k] : micRamp[k];
        micRamp[k] = micTargets[k];
        addMixBlockRamped(*micOuts[k], mic.samples, frames, prev, micTargets[k]);
    }

    for (auto& slot : extras) {
        if (!slot.present) {
            slot.level = 0.0f;
            continue;
        }
        slot.samples.resize(count, 0.0f);
        // Measured before the check of slot.on, so a switched-off microphone still shows its
        // level. mic.gain is not applied to these slots, but mic.toGuests decides for them as
        // well.
        slot.level = mixRms(slot.samples.data(), count);
        if (!slot.on) continue;
        addMixBlock(streamMix, slot.samples);
        if (slot.monitor) addMixBlock(monitorMix, slot.samples);
        if (mic.toGuests) addMixBlock(guestMix, slot.samples);
    }

    for (auto& p : peers) {
        p.samples.resize(count, 0.0f);
        p.onStream = p.onMonitor = p.takenByWindow = false;
        const float prev = p.lastGain < 0.0f ? p.gain : p.lastGain;
        p.lastGain = p.gain;
        // Scaled in place, once, so that the windows, the call bus and the listen mix below all
        // get the peer's gain. A steady gain of 1 would change nothing and is skipped.
        if (!(prev == 1.0f && p.gain == 1.0f)) applyMixGainRamp(p.samples.data(), frames, prev, p.gain);
        p.level = mixRms(p.samples.data(), count);
    }

    std::vector<float> scratch;
    for (auto& w : windows) {
        LiveMixPeerBlock* rec = w.peer >= 0 && static_cast<std::size_t>(w.peer) < peers.size() ? &peers[w.peer] : nullptr;
        const bool ipCam = rec != nullptr && rec->isIpCamera;
        const bool hasSource = !w.samples.empty();
        const bool toGuests = w.stream && (hasSource || ipCam) && !(ipCam && rec->muted);
        if (hasSource) {
            scratch = w.samples;
            scratch.resize(count, 0.0f);
        } else if (ipCam && !rec->takenByWindow) {
            // An IP camera shown in several windows is heard once, in the first by number.
            rec->takenByWindow = true;
            // A copy, because the window's gain must not reach the peer samples that the listen
            // pass adds later.
            scratch = rec->samples;
            if (rec->muted) std::fill(scratch.begin(), scratch.end(), 0.0f);
        } else {
            // A call guest's window: guests reach the mixes through the call bus.
            w.level = 0.0f;
            continue;
        }
        // Samples of a music window are used as pulled, with no window gain at this point.
        if (!w.hasMusic) {
            const float prev = w.lastGain < 0.0f ? w.gain : w.lastGain;
            w.lastGain = w.gain;
            if (prev == w.gain) {
                if (w.gain != 1.0f)
                    for (auto& s : scratch) s *= w.gain;
            } else {
                applyMixGainRamp(scratch.data(), frames, prev, w.gain);
            }
        }
        // A window off the stream is off the monitor too, even with w.monitor set.
        if (!w.stream) {
            w.level = 0.0f;
            continue;
        }
        w.level = mixRms(scratch.data(), count);
        if (ipCam) {
            rec->onStream = true;
            if (w.monitor) rec->onMonitor = true;
        }
        addMixBlock(streamMix, scratch);
        if (w.monitor) addMixBlock(monitorMix, scratch);
        if (toGuests) addMixBlock(guestMix, scratch);
    }

    // Call bus: the guests never reach the guest mix (they hear the studio without themselves).
    std::vector<float> bus(count, 0.0f);
    bool added = false;
    if (calls.inScene) {
        for (const auto& p : peers) {
            if (p.isIpCamera || p.muted) continue;
            addMixBlock(bus, p.samples);
            added = true;
        }
    }
    // Switching the calls off makes the target 0. With a gain of 0.8, the next block ramps from
    // 0.8 to 0 and is still added because prev is above 0; the block after it has 0 on both sides
    // and is left out.
    const float target = calls.stream ? calls.gain : 0.0f;
    const float prev = calls.lastGain < 0.0f ? target : calls.lastGain;
    calls.lastGain = target;
    if (!(!added && prev == 0.0f)) applyMixGainRamp(bus.data(), frames, prev, target);
    calls.level = mixRms(bus.data(), count);
    if (calls.inScene && (target > 0.0f || prev > 0.0f)) {
        addMixBlock(streamMix, bus);
        if (calls.monitor) addMixBlock(monitorMix, bus);
        for (auto& p : peers) {
            if (p.isIpCamera || p.muted) continue;
            p.onStream = true;
            // In the fade-out block calls.stream is already false, so the peer stays unmarked and
            // the listen pass adds it to the monitor directly.
            if (calls.monitor && calls.stream) p.onMonitor = true;
        }
    }

    // A listened peer is heard on the monitor once, muted or not, on the stream or not.
    listenMix.assign(count, 0.0f);
    anyListened = false;
    for (auto& p : peers) {
        if (!p.listened) continue;
        anyListened = true;
        addMixBlock(listenMix, p.samples);
        // Skips peers that a window or the call bus has already put on the monitor, which would
        // otherwise be heard twice there.
        if (!p.onMonitor) {
            addMixBlock(monitorMix, p.samples);
            p.onMonitor = true;
        }
    }

    limiters[0].apply(streamMix.data(), frames);
    limiters[1].apply(monitorMix.data(), frames);
    limiters[2].apply(guestMix.data(), frames);
}

} // namespace tarnwicklive
