#pragma once
// The layer above the desk's canvas that is never clipped by it: the selected box's
// tools and the frame's handles, in work-area pixels, so a badge or a handle beyond the
// canvas edge stays visible and reachable at any zoom. Also the frame's own handles: the
// move area, the lock badge and, while unlocked, the edge handles. Over them, the
// marks of the multi-selection's other members.

#include "app/screens/live_studio/canvas/pc_overlay_item.h"

#include <QPointF>

#include <vector>

class LiveScene;
class QColor;
class QPainter;
class PcLayout;

class PcFrontLayer {
public:
    // Empty unless the stage scene is edited in layout mode with the preview on.
    static std::vector<PcOverlayItem> build(PcLayout& layout, QPointF canvasOrigin, double W, double H);
    // The frame's handles on a W × H canvas (canvas pixels); empty unless the frame of the
    // edited scene is selected, its own (not a template's), and nothing else is.
    static std::vector<PcOverlayItem> frameHandles(PcLayout& layout, double W, double H);
    // The marks of the multi-selection's extra members (the primary has its handles).
    static std::vector<PcOverlayItem> multiMarks(PcLayout& layout, double W, double H);
    static void paintMark(QPainter& p, const QRectF& r, const QColor& accent);
    // The same items moved by `origin`, their pointer positions given back in canvas pixels.
    static std::vector<PcOverlayItem> offset(std::vector<PcOverlayItem> items, QPointF origin);
};
