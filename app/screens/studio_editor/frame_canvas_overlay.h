#pragma once
// What the frame studio draws over its canvas and where a pointer lands on it: the
// frames of the text sources and source boxes (label, handles of the focused one, lock
// badge), the snap guides, the zoom pill. Screen geometry only; the box editor decides.

#include <QRectF>

#include <optional>
#include <vector>

#include "app/screens/studio_editor/frame_box_editor.h"

class QPainter;

class FrameCanvasOverlay {
public:
    static constexpr double kHandleTouch = 26;
    static constexpr double kBadge = 22;

    enum class Part { body, handle, lock };
    struct Hit {
        bool text = false;
        int index = 0;
        Part part = Part::body;
        int hEdge = 0; // -1 left, 1 right (handles)
        int vEdge = 0; // -1 top, 1 bottom
    };

    // A frame's rectangle on screen, the canvas drawn in `picture`.
    static QRectF onScreen(const QRectF& fraction, const QRectF& picture);
    // The topmost frame part under the point (later frames lie above earlier ones).
    static std::optional<Hit> hitAt(QPointF pos, const QRectF& picture, const std::vector<FrameItemFrame>& frames);
    static void paintFrames(QPainter& p, const QRectF& picture, const std::vector<FrameItemFrame>& frames);
    static void paintGuides(QPainter& p, const QRectF& picture, const std::vector<FrameGuide>& guides);
    // The zoom pill's place at the bottom left of the area.
    static QRectF pillRect(const QRectF& area);
    static void paintPill(QPainter& p, const QRectF& area, const QString& text, bool bright);
};
