#pragma once
// Reflections as objects of the studio canvas: a hit area over every visible reflection
// (click selects, a drag moves it, Ctrl + drag pans its picture, Ctrl + wheel zooms it)
// and the selected reflection's handles: its outline through the pinned corners, the "R"
// tag, the badges (lock, target, corner pin, delete), the fade line with its grip and,
// while its pin is edited, four corner grips. Edits push to the engines on every step
// and are reported (undo step and save) when the gesture ends.

#include "app/screens/live_studio/canvas/pc_overlay_item.h"

#include <QColor>
#include <QPointF>

#include <optional>
#include <vector>

class PcLayout;
struct LiveReflection;

class PcReflHandles {
public:
    static inline const QColor kCyan = QColor::fromRgba(0xFF06B6D4);

    // Selects the reflection of box `index` (every other canvas selection but a sticker
    // ends; pin editing ends) and shows the properties.
    static void select(PcLayout& layout, int index);
    // The selected reflection's box: the desk's choice while no box, text, frame or table
    // is selected; none otherwise.
    static std::optional<int> selected(const PcLayout& layout);
    // The reflection of box `index` of the edited scene, writable; none without one.
    static LiveReflection* reflOf(PcLayout& layout, int index);

    // The hit areas of the edited scene's visible reflections on a W × H canvas.
    static std::vector<PcOverlayItem> objects(PcLayout& layout, double W, double H);
    // The selected reflection's handles, or nothing.
    static std::vector<PcOverlayItem> selUi(PcLayout& layout, double W, double H);

    // ---- Single steps (each pushes; the caller reports) ----
    // A move by (dx, dy) px on a W × H canvas, 3 % kept on the canvas.
    static void moveStep(PcLayout& layout, int index, QPointF delta, double W, double H);
    // A pan of the picture inside by (dx, dy) px of a reflection drawn rw × rh.
    static void panStep(PcLayout& layout, int index, QPointF delta, double rw, double rh);
    // One wheel notch (dy > 0 away from the user shrinks); reported at once.
    static void zoomStep(PcLayout& layout, int index, double dy);
    static void fadeStep(PcLayout& layout, int index, double dy, double W, double H);
    static void cornerStep(PcLayout& layout, int index, int corner, QPointF delta, double rw, double rh);
    // Locks or unlocks; locking ends pin editing. Reported, nothing pushed.
    static void toggleLock(PcLayout& layout, int index);
};
