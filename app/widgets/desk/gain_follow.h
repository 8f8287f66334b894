#pragma once
// How a desk gain control takes a new value from its owner: while the user drags it
// the drag keeps control of what it shows; otherwise a value that differs from the one
// the owner gave last becomes the shown value. The release shows the released value.

struct GainFollow {
    double shown = 1.0;
    double given = 1.0;   // the owner's value at the last rebuild
    bool dragging = false;

    explicit GainFollow(double value = 1.0) : shown(value), given(value) {}

    // The owner rebuilt the control with `value`.
    void update(double value)
    {
        const double old = given;
        given = value;
        if (dragging)
            return;
        if (value != old)
            shown = value;
    }
    void dragStep(double value)
    {
        dragging = true;
        shown = value;
    }
    void release(double value)
    {
        dragging = false;
        shown = value;
    }
};
