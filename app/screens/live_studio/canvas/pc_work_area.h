#pragma once
// The work area of the studio's stage layout: a checkerboard in which the canvas (the
// stage surface at the desk's zoom) is zoomed and panned. Its overlay carries the click
// catcher that clears the selection, the lock chip, the program tag and, while the hand
// tool acts, the hand catcher and pill; the wheel pans or zooms, the middle button pans,
// and every release ends in an undo checkpoint after the current event.

#include "app/screens/live_studio/canvas/pc_checker_painter.h"
#include "app/screens/live_studio/canvas/pc_overlay_item.h"
#include "app/utils/turn_once.h"

#include <QEvent>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

class PcLayout;
class PcOverlay;
class QMimeData;
struct PcDrop;

class PcWorkArea : public QWidget {
public:
    explicit PcWorkArea(PcLayout& layout, QWidget* parent = nullptr);

    // The stage scene's index (−1 for none) and the canvas's aspect ratio.
    void setStage(int stageIdx, double aspect);
    // The stage surface, laid over the canvas rectangle (the work area does not own its look).
    void setSurface(QWidget* surface);
    // Takes the stage from the "stageIndex" and "stageAspect" properties whenever the
    // desk sets them (the desk places this widget in its slot and knows the stage).
    void followStageProperties();
    QRectF canvasRect() const;
    PcOverlay* overlay() const { return overlay_; }
    // Builds the overlay's items from the state now (also after every change of the studio).
    void build();
    // A text payload over the canvas: whether it is taken, and the drop itself at `at`
    // (work-area pixels).
    bool acceptsDrop(const QString& text, bool fromThisProgram) const;
    void dropText(const QString& text, QPointF at);
    // One step of a drag over the work area at `at` (work-area pixels): enter, move,
    // leave or drop; true when the drag is taken there. Only a drag that started in this
    // program is taken (another program could offer any path or tool word).
    bool dragAt(QEvent::Type type, const QMimeData* mime, QPointF at, bool fromThisProgram);
    // While the stage scene is locked on air, the box a media or guest drag hovers (its
    // own drop target takes the drop); none otherwise.
    std::optional<int> lockedDropBox() const { return lockedDropBox_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void requestBuild();
    void checkpointAfterRelease();
    void placeSurface();
    void tapBelow(QPointF at, Qt::KeyboardModifiers mods);
    // The overlay takes the pointer only outside the canvas (and on its own chips) while
    // the stage surface below answers inside it; the hand tool, a key pick and a drop
    // hovering cover everything.
    void maskOverlay(const std::vector<QRectF>& over);
    bool dragEvent(QEvent* event);
    bool mediaDragAt(QEvent::Type type, const PcDrop& drop, QPointF at);
    void setTextHover(bool on);
    void addDropHighlights(std::vector<PcOverlayItem>& items, const QRectF& canvas) const;

    PcLayout& layout_;
    PcOverlay* overlay_ = nullptr;
    PcOverlay* frontLooks_ = nullptr;
    QPointer<QWidget> surface_;
    PcCheckerPainter checker_;
    int stageIdx_ = -1;
    double aspect_ = 16.0 / 9.0;
    // What the last build saw: the hand state and the zoom the wheel multiplies.
    bool handAtBuild_ = false;
    double zoomAtBuild_ = 1.0;
    QPointF lastMiddle_;
    bool dropHover_ = false;                // a graphic or tool drag over the canvas
    std::optional<int> lockedDropBox_;
    bool followProperties_ = false;
    TurnOnce buildTurn_;
};
