#pragma once
// The frame studio's view of its canvas: a zoom (0.5 .. 8) and a pan that only move the
// picture on screen, never the composite. A canvas point p is drawn at pan + zoom × p;
// at least a quarter of the view stays covered by the canvas area.

#include <QPointF>
#include <QSizeF>
#include <QString>

struct FrameCanvasView {
    static constexpr double kMinZoom = 0.5;
    static constexpr double kMaxZoom = 8.0;
    static constexpr double kWheelStep = 1.08;

    double zoom = 1.0;
    QPointF pan;
    double zoomAtStart = 1.0;
    QPointF panAtStart;
    QPointF focalAtStart;

    bool moved() const { return zoom != 1.0 || !pan.isNull(); }
    static QPointF clampPan(QPointF pan, QSizeF view, double zoom);
    // Zooms about a point of the view; false when nothing changed.
    bool zoomAt(QPointF point, QSizeF view, double factor);
    // A wheel step: up (negative delta) zooms in, anything else out.
    bool wheel(double verticalDelta, QPointF point, QSizeF view);
    void beginGesture(QPointF focal);
    // A drag (scale 1) or pinch update; false when nothing changed.
    bool updateGesture(QPointF focal, double scale, QSizeF view);
    bool reset();
    // "Fit" while not moved, else e.g. "150%  Fit".
    QString pillText() const;
};
