/*
 * Joins one capture to one buffer: each block sets the meter level and is then queued. Both stop
 * and the destructor halt the capture before emptying the buffer, so no late block refills it.
 */
#include "live/audio/live_extra_mic_win.h"

#include "live/audio/live_mix_step.h"

namespace tarnwicklive {

LiveExtraMicWin::LiveExtraMicWin(int deviceIndex) : deviceIndex_(deviceIndex) {}

LiveExtraMicWin::~LiveExtraMicWin()
{
    mic.stop();
    buffer.clear();
}

bool LiveExtraMicWin::start()
{
    level_.store(0.0f);
    return mic.start(deviceIndex_, [this](const float* samples, int frames, int rate, int channels) {
        take(samples, frames, rate, channels);
    });
}

void LiveExtraMicWin::take(const float* samples, int frames, int rate, int channels)
{
    // The gain is applied here for the meter only; the queued samples stay unscaled until pull.
    if (samples != nullptr && frames > 0 && channels > 0)
        level_.store(mixRms(samples, size_t(frames) * size_t(channels)) * static_cast<float>(gain.load()));
    buffer.push(samples, frames, rate, channels);
}

void LiveExtraMicWin::stop()
{
    mic.stop();
    buffer.clear();
    level_.store(0.0f);
}

} // namespace tarnwicklive
