#pragma once
// The composite timeline: header (play, time, zoom, undo, redo), the layer chips of the
// studio editor, and the body where the ruler, the foreground's kept parts and the
// lanes scroll under a playhead fixed at 40 % of the width. Dragging scrubs; Alt+wheel
// zooms. A still foreground shows only a notice.

#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/screens/studio_editor/ruler_painter.h"

class QLabel;
class QPushButton;
class QToolButton;
class StudioEditorController;

class StudioTimelineView : public QWidget {
    Q_OBJECT
public:
    explicit StudioTimelineView(StudioEditorController& controller, QWidget* parent = nullptr);

    // Rebuilds from the controller's model (the screen calls it on every change).
    void refresh();
    // Where the body starts (below header and chips), and the x of a composite time.
    int bodyTop() const;
    double xOfTime(double t) const;

    // A tap on a layer chip whose layer has no media (the screen opens its picker).
    std::function<void(int layer)> onPickLayer;
    // Selection changed in the timeline (the screen closes its popups).
    std::function<void()> onSelect;
    // The save icon on the selected part.
    std::function<void(int index)> onSavePart;
    // Frame studio: a tap on a text's lane.
    std::function<void(int index)> onFocusText;
    // The save icon's place on the selected block, when shown.
    std::optional<QRectF> savePartIconRect() const;

    // The clip editor's effect and watermark lanes, placed under the waveform (either may
    // be null); the timeline then paints no stand-in for them.
    void setLaneWidgets(QWidget* effectLane, QWidget* watermarkLane);

    // How often the ruler was drawn into its picture; every other paint copies the picture.
    int rulerDraws() const { return rulerDraws_; }

    static QString stillNotice(bool imageMode);
    static QString longFrameWarning(double keptSec);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRectF laneRect() const;
    QRectF labelRect() const;
    void paintLane(QPainter& p);
    void paintExtraLanes(QPainter& p, double top);
    void placeLaneWidgets();
    void paintChips(QPainter& p);
    void paintFilmstrip(QPainter& p, const QRectF& block, double s, double e) const;
    void paintWaveStrip(QPainter& p, double top);
    int chipsHeight() const;
    bool still() const;
    bool longFrame() const;

    StudioEditorController& c_;
    QWidget* header_;
    QToolButton* play_;
    QLabel* time_;
    QToolButton* zoomOut_;
    QToolButton* zoomIn_;
    QToolButton* undo_;
    QToolButton* redo_;
    QWidget* effectLane_ = nullptr;
    QWidget* watermarkLane_ = nullptr;
    bool dragging_ = false;
    QPointF lastPos_;
    double dragVelocity_ = 0;
    qint64 lastMoveMs_ = 0;

    // The ruler is drawn into this picture only when a new ruler's shouldRepaint (or a
    // new size) says so, and copied from it on every other paint.
    void paintRuler(QPainter& p, const QRectF& area);
    QImage rulerImage_;
    std::optional<RulerPainter> lastRuler_;
    int rulerDraws_ = 0;
};
