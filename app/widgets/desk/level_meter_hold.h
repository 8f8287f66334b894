#pragma once
// One meter's reference on the shared level poll: taken when the meter is shown, given
// back when it is hidden and, still held, when it is destroyed (a widget deleted while
// shown gets no hide event), so the poll stops once no meter is on screen.

class LevelMeterHold {
public:
    LevelMeterHold() = default;
    ~LevelMeterHold() { release(); }
    LevelMeterHold(const LevelMeterHold&) = delete;
    LevelMeterHold& operator=(const LevelMeterHold&) = delete;

    void acquire();
    void release();
    bool held() const { return held_; }

    // A level as the meters read it: not a finite number counts as silence.
    static double lenient(double level);

private:
    bool held_ = false;
};
