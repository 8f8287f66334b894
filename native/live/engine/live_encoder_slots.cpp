#include "live/engine/live_encoder_slots.h"

#include <cstdio>

namespace tarnwicklive {

void LiveEncoderSlots::deliver(int64_t index, int64_t stampUs, bool feeds, const Stamp& stampOf,
                               const Send& repeatLast, const Send& encode)
{
    if (!feeds || stampUs < 0) {
        next_ = -1;
        return;
    }
    if (next_ < 0 && startAtZero(index, stampUs, stampOf, repeatLast, encode))
        return;
    if (next_ >= 0 && index > next_) {
        for (int64_t k = 0; next_ < index; ++k) {
            if (k >= fillCap_ || !repeatLast(stampOf(next_))) {
                std::fprintf(stderr, "[LiveEnc] picture stalled %lld slots — stream jumps rather than fills\n",
                             static_cast<long long>(index - next_));
                break;
            }
            ++next_;
        }
    }
    // A failing encoder would otherwise only show as a stream of 0 fps.
    if (!encode(stampUs) && !failureLogged_) {
        failureLogged_ = true;
        std::fprintf(stderr, "[LiveEnc] encode failed\n");
    }
    next_ = index + 1;
}

bool LiveEncoderSlots::startAtZero(int64_t index, int64_t stampUs, const Stamp& stampOf, const Send& repeatLast,
                                   const Send& encode)
{
    // The first picture of a run that came a few slots after the clock's zero (the
    // readback lags the drawing) starts the stream at that zero, held over the slots
    // before it, as the sound does: otherwise the muxer stretches the first picture over
    // the gap.
    int64_t first = index;
    while (first > index - fillCap_ && stampOf(first - 1) >= 0)
        --first;
    if (first == index || stampOf(first - 1) >= 0)
        return false;
    if (!encode(stampOf(first))) {
        next_ = -1;
        return false;
    }
    for (int64_t slot = first + 1; slot < index; ++slot)
        repeatLast(stampOf(slot));
    repeatLast(stampUs);
    next_ = index + 1;
    return true;
}

} // namespace tarnwicklive
