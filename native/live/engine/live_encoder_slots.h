#pragma once

#include <cstdint>
#include <functional>

namespace tarnwicklive {

// The encoder's slot clock: every slot of the stream gets a picture at its own time stamp.
// A missing slot re-sends the last picture with that slot's stamp, up to the fill cap per
// picture; beyond it the stream's stamps jump.
class LiveEncoderSlots {
public:
    using Stamp = std::function<int64_t(int64_t slot)>;
    using Send = std::function<bool(int64_t stampUs)>;

    explicit LiveEncoderSlots(int64_t fillCap) : fillCap_(fillCap) {}

    // One delivered picture of slot `index`. `feeds` is false when the picture does not
    // feed the stream (then the count starts again at the next one that does).
    void deliver(int64_t index, int64_t stampUs, bool feeds, const Stamp& stampOf, const Send& repeatLast,
                 const Send& encode);
    int64_t nextSlot() const { return next_; }

private:
    bool startAtZero(int64_t index, int64_t stampUs, const Stamp& stampOf, const Send& repeatLast, const Send& encode);

    int64_t fillCap_;
    int64_t next_ = -1;
    bool failureLogged_ = false;
};

} // namespace tarnwicklive
