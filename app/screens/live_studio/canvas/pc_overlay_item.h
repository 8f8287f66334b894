#pragma once
// One item of the canvas overlay: a rectangle with its look, cursor and tooltip, the
// gestures it answers and the identity key a drag is remembered by ("boxdrag_3",
// "boxrot_1", ...). Items are plain values rebuilt from the state on every build; none
// is a widget, so a rebuild in the middle of a drag replaces them without losing it.

#include <QPointF>
#include <QRectF>
#include <QString>

#include <Qt>

#include <functional>

class QPainter;

struct PcOverlayItem {
    using Point = std::function<void(QPointF at, Qt::KeyboardModifiers mods)>;

    QString key;             // identity across builds
    QRectF rect;             // overlay pixels
    std::function<void(QPainter&, const QRectF&)> paint;
    Qt::CursorShape cursor = Qt::ArrowCursor;
    QString tooltip;
    // The pointer goes on to what lies below: the item is drawn but never hit.
    bool passThrough = false;
    // Drags are the item's own, but a click without one goes on to what lies below (the
    // front layer's frame area over the stage's boxes and texts).
    bool tapThrough = false;

    Point onPress;
    Point onClick;           // a press and release without a drag
    Point onDoubleClick;
    Point onDragStart;
    // The pointer's movement since the last move and its position now.
    std::function<void(QPointF delta, QPointF at, Qt::KeyboardModifiers mods)> onDragMove;
    Point onDragEnd;
    // A right-button click (the box menu).
    Point onSecondaryClick;
    // The pointer came onto the item (true) or left it (false); the overlay tells the
    // item it leaves before the one it enters.
    std::function<void(bool entered)> onHover;
    // A pinch on the item (a touchpad's zoom gesture or a touch pinch): the scale factor
    // since its start and the focal point's movement since the last update.
    std::function<void()> onPinchStart;
    std::function<void(double factor, QPointF focalDelta)> onPinch;
    std::function<void()> onPinchEnd;
    // The wheel's deltas (dx, dy with dy = −angleDelta.y); true when taken.
    std::function<bool(QPointF at, double dx, double dy, Qt::KeyboardModifiers mods)> onWheel;

    bool hittable() const { return !passThrough; }
    bool dragsAtAll() const { return static_cast<bool>(onDragStart) || static_cast<bool>(onDragMove); }
};
