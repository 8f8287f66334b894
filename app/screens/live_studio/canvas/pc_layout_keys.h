#pragma once
// The canvas keys of the studio desk, tried in a fixed order: the drawing-order keys;
// on a key-down Escape (leaving the innermost canvas mode first), undo and redo,
// duplicate and delete; Space, comma and period for the frame clip; the arrows for the
// clip or to nudge the selected box or text by output pixels (taken in every case).

#include <QString>

class LiveScene;
class PcLayout;
class QKeyEvent;

class PcLayoutKeys {
public:
    // One nudge, in output pixels; with Shift.
    static constexpr double kNudge = 1;
    static constexpr double kNudgeShift = 10;
    // How far a copy lands right of and below its original, in canvas fractions.
    static constexpr double kCopyShift = 0.03;

    // True when the key was used.
    static bool key(PcLayout& layout, QKeyEvent* event);
    // A copy of the selected free text or box in the edited scene, selected.
    static void duplicate(PcLayout& layout);
    // The innermost canvas mode ended, or the box and text selection cleared; false
    // when none of them was on.
    static bool escape(PcLayout& layout);
    // The selection moved by (dx, dy) steps of `pixels` output pixels.
    static void nudge(PcLayout& layout, int dx, int dy, double pixels);
    // "txt_" and the clock, unlike every text id of the scene.
    static QString freshTextId(const LiveScene& scene);
};
