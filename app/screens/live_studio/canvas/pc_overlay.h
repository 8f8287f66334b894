#pragma once
// The painted layer over the stage picture: an ordered list of plain items (bottom
// first) drawn in one pass and hit-tested topmost first. Setting new items repaints once
// per event-loop turn however often the state is rebuilt. A drag belongs to the overlay:
// it is remembered by the pressed item's key and each move goes to the item holding that
// key in the list of the moment, so a rebuild during the drag keeps it.

#include "app/screens/live_studio/canvas/pc_overlay_item.h"
#include "app/utils/turn_once.h"

#include <QImage>
#include <QRegion>
#include <QWidget>

class QTimer;

#include <functional>
#include <optional>
#include <vector>

class PcOverlay : public QWidget {
public:
    // A press that moves this far (screen pixels) is a drag, not a click.
    static constexpr double kDragSlop = 3.0;
    // An item's tooltip shows after the pointer rested on it this long.
    static constexpr int kTooltipMs = 400;

    explicit PcOverlay(QWidget* parent = nullptr);

    // A wheel event no item took goes here (the work area's pan and zoom), handled once;
    // false lets it go on to the widget below.
    std::function<bool(QWheelEvent*)> onUnhandledWheel;

    void setItems(std::vector<PcOverlayItem> items);
    const std::vector<PcOverlayItem>& items() const { return items_; }
    // The topmost item that takes the pointer at `at`, or none.
    const PcOverlayItem* itemAt(QPointF at) const;
    // The key of the item the running drag belongs to.
    std::optional<QString> draggedKey() const;
    // The key of the item under the pointer as the overlay last saw it.
    const QString& hoveredKey() const { return hovered_; }
    // How often the items were drawn: once after each setItems (or resize), however often
    // the picture under them repaints.
    int itemDraws() const { return itemDraws_; }

    // The pinch handlers, as the gesture events call them (tests call these with values).
    void pinchBegin(QPointF at);
    void pinchUpdate(double factor, QPointF focal);
    void pinchEnd();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    const PcOverlayItem* byKey(const QString& key) const;
    void drawItems(QSize pixels, qreal dpr);
    static QRegion inkedRegion(const QImage& drawn, qreal dpr);
    void showCursorFor(QPointF at);
    void hoverAt(std::optional<QPointF> at);
    void showTooltip();

    struct Press {
        QString key;
        QPointF start;
        QPointF last;
        bool dragging = false;
    };
    std::vector<PcOverlayItem> items_;
    std::optional<Press> press_;
    TurnOnce repaintTurn_;
    QString hovered_;
    struct Pinch {
        QString key;
        double factor = 1;
        QPointF focal;
    };
    std::optional<Pinch> pinch_;
    QPointF hoverPoint_;
    QTimer* tooltipTimer_ = nullptr;
    // The items as last drawn, laid over each repaint until they are set again.
    QImage drawn_;
    QRegion inked_; // where drawn_ holds any ink
    bool drawnStale_ = true;
    int itemDraws_ = 0;
};
