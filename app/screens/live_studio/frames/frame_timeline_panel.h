#pragma once
// The studio's frame timeline in the bottom dock: a controls row (play, the time,
// "Start here", zoom and fit) over a time axis whose play head stands still at 15 % of
// the lane while the time moves under it. The ruler and the frame's kept parts stay in
// place; the lanes of the texts (when each comes in) and of the boxes (in drawing
// order, topmost first) scroll below them. Geometry is in QRectF: a long clip at the
// top zoom is millions of pixels wide.

#include <QWidget>

#include <optional>

class StudioCanvas;
class FrameTimelineEdits;
class FrameTimelineLanes;
class FrameTimelinePlayback;
class FrameTimelineRuler;
class LiveScene;
class QLabel;
class QScrollArea;
class ZqButton;

class FrameTimelinePanel : public QWidget {
    Q_OBJECT
public:
    static constexpr double kRulerH = 20;
    static constexpr double kFrameH = 30;

    FrameTimelinePanel(StudioCanvas& layout, QWidget* parent = nullptr);

    LiveScene* scene() const;
    FrameTimelineEdits& edits() const;
    bool hasClip() const;
    double shownLength() const;
    // Lane width for the panel's width.
    double laneWidth() const;
    double headX() const { return 0.15 * laneWidth(); }
    // Where the ruler starts, from the panel's top.
    double laneTop() const;
    // A time's place from the lane's left edge.
    double xOf(double sec) const;
    QString readout() const;
    FrameTimelineRuler& ruler() const { return *ruler_; }
    QScrollArea& laneScroll() const { return *scroll_; }
    // A lane's background strip (the clip's span, or the whole width without one).
    void paintLaneStrip(QPainter& p, double top, double height) const;

    // Pointer input in panel coordinates, from the panel itself and from its lanes.
    bool wheelAt(QPointF at, const QWheelEvent& event);
    void pressAt(QPointF at, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    void moveTo(QPointF at);
    void release();
    void doubleClickAt(QPointF at);

    // The current (or given) text starts at the play head.
    static void startHere(StudioCanvas& layout, std::optional<int> index = std::nullopt);
    // Moves a box one step up (+1) or down (−1) the drawing order of the edited scene.
    static void moveSource(StudioCanvas& layout, int index, int dir);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void refresh();
    double lanesTop() const { return laneTop() + kRulerH + kFrameH; }
    std::optional<int> textAt(QPointF at) const;
    std::optional<int> sourceAt(QPointF at) const;
    std::optional<int> partAt(QPointF at) const;
    void paintFrameLane(QPainter& p, double top);

    StudioCanvas& layout_;
    FrameTimelinePlayback& play_;
    ZqButton* playButton_ = nullptr;
    QLabel* readout_ = nullptr;
    ZqButton* startHere_ = nullptr;
    ZqButton* zoomOut_ = nullptr;
    ZqButton* zoomIn_ = nullptr;
    QLabel* photoNote_ = nullptr;
    FrameTimelineRuler* ruler_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    FrameTimelineLanes* lanes_ = nullptr;
    enum class Drag { none, ruler, middle, text, marquee };
    Drag drag_ = Drag::none;
    QPointF pressAt_;
    double lastX_ = 0;
    std::optional<int> dragText_;
};
