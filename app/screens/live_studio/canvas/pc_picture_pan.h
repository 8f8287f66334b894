#pragma once
// Moving and zooming the picture inside a box on the canvas instead of the box itself:
// whether a box's drag pans its picture (its pan badge, or Ctrl on the selected box),
// the pan and the one-notch zoom, and the framing sent to the engines on each step.

class LiveSource;
class PcLayout;

class PcPicturePan {
public:
    // Picture pan holds for box `index`: never for a locked box; always for the box the
    // pan badge named; for the selected box while Ctrl is held.
    static bool panOn(PcLayout& layout, int index, bool ctrl);
    // Moves the picture by (dx, dy) screen px of a box bw × bh px; not saved until the
    // drag ends.
    static void panPicture(PcLayout& layout, int index, double dx, double dy, double bw, double bh);
    // One wheel notch (dy > 0: towards the user, out); each notch is an undo step.
    static void zoomPicture(PcLayout& layout, int index, double dy);
    // The framing to the preview engine, and to the program engine while it shows the
    // edited scene.
    static void pushFraming(PcLayout& layout, int index, const LiveSource& source);
};
