#pragma once
// The reel's timeline: a header with the length and the zoom, a time ruler carrying the
// selected picture's keyframe markers, a strip of thumbnails as wide as the pictures'
// durations, a button on every join for its transition, and a playhead fixed in the
// middle under which the strip scrolls. It keeps view state only (zoom, scroll, the
// gesture in progress); every edit is reported and the editor changes the reel.

#include "app/models/image_reel_data.h"

#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QTimer;
class QToolButton;

class ImageReelTimeline : public QWidget {
    Q_OBJECT
public:
    static constexpr double kMinPxPerSec = 4.0;
    static constexpr double kMaxPxPerSec = 240.0;
    static constexpr double kDefaultPxPerSec = 40.0;
    static constexpr int kHeight = 130;
    static constexpr int kEmptyHeight = 126;

    explicit ImageReelTimeline(double initialPxPerSec = kDefaultPxPerSec, QWidget* parent = nullptr);

    // The reel drawn; the editor owns it and calls refresh() after it changes.
    void setReel(const ImageReelData* reel);
    void setSelectedIndex(int index);
    void setPlaying(bool playing);
    void setKeyframeTimes(std::vector<double> seconds);
    // The editor's playhead: the strip follows it unless the user is dragging the strip.
    void setPlayhead(double seconds);
    void refresh();

    double pxPerSec() const { return pxPerSec_; }
    double scrollOffset() const { return offset_; }
    double maxScrollOffset() const;
    double totalSec() const;
    // A picture's duration as shown, the live one while its edge is dragged.
    double durationFor(int index) const;
    std::optional<int> movingIndex() const { return reorderIndex_; }

    // Zoom by a factor keeping the time under the playhead (4..240 px/s).
    void zoomAtPlayhead(double factor);
    // Seconds between minor ruler ticks: the first step at least 14 px long.
    static double minorTickSec(double pxPerSec);
    static QString rulerLabel(double seconds, double minorTickSec);

    // Gestures, as the mouse drives them.
    void beginResize(int index);
    void resizeBy(double dx);
    void endResize();
    void beginMove(int index, double x);
    void moveTo(double x);
    void endMove();

    QSize sizeHint() const override { return {800, kHeight}; }

signals:
    void selectRequested(int index);
    void resizeRequested(int index, double seconds);
    void deleteRequested(int index);
    void reorderRequested(int from, int to);
    void moveSelectedRequested(int step);
    void seekRequested(double seconds);
    void userScrub();
    void deleteKeyframeRequested(int keyframeIndex);
    void transitionRequested(int boundary, ReelTransition transition);
    void transitionToAllRequested(ReelTransition transition);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct Hit;
    Hit hitTest(QPointF at) const;
    double xOf(double seconds) const;
    double bodyTop() const;
    QRectF thumbRect(int index) const;
    QRectF joinRect(int boundary) const;
    void paintRuler(class QPainter& p);
    void paintThumb(QPainter& p, int index);
    void paintJoins(QPainter& p);
    void paintPlayhead(QPainter& p);
    void openJoinMenu(int boundary, QPoint at);
    void openKeyframeMenu(int keyframe, QPoint at);
    void scrollTo(double offset, bool seek);
    void buildHeader();

    const ImageReelData* reel_ = nullptr;
    int selected_ = 0;
    bool playing_ = false;
    double playhead_ = 0.0;
    std::vector<double> keyframeTimes_;
    double pxPerSec_;
    double offset_ = 0.0;
    std::optional<int> resizeIndex_;
    std::optional<double> resizeDurationSec_;
    std::optional<int> reorderIndex_;
    double reorderStartX_ = 0.0;
    double reorderShift_ = 0.0;
    // A press on a thumbnail: a tap, a long press (move) or the start of a strip drag.
    std::optional<int> pressedThumb_;
    QPointF pressAt_;
    double pressOffset_ = 0.0;
    bool userScrolling_ = false;
    double lastResizeX_ = 0.0;
    QTimer* longPress_ = nullptr;
    QWidget* header_ = nullptr;
    QLabel* total_ = nullptr;
    QLabel* zoomLabel_ = nullptr;
    QToolButton* zoomOut_ = nullptr;
    QToolButton* zoomIn_ = nullptr;
    QToolButton* zoomReset_ = nullptr;
};
