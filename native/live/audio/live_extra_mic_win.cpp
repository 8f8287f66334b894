#include "live/audio/live_extra_mic_win.h"

namespace tarnwicklive {

LiveExtraMicWin::LiveExtraMicWin(int deviceIndex) : deviceIndex_(deviceIndex) {}

LiveExtraMicWin::~LiveExtraMicWin()
{
    mic.stop();
    buffer.clear();
}

bool LiveExtraMicWin::start()
{
    return mic.start(deviceIndex_, [this](const float* samples, int frames, int rate, int channels) {
        buffer.push(samples, frames, rate, channels);
    });
}

void LiveExtraMicWin::stop()
{
    mic.stop();
    buffer.clear();
}

} // namespace tarnwicklive
