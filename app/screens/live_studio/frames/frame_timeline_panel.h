#pragma once
// The studio's frame timeline in the bottom dock: a controls row (play, the time, zoom
// and fit) over a painted time axis whose play head stands still at 15 % of the lane
// while the time moves under it: the ruler, the frame's kept parts, one lane per text
// (when it comes in) and one per box (in drawing order, topmost first). Geometry is in
// QRectF: a long clip at the top zoom is millions of pixels wide.

#include <QWidget>

#include <optional>

class PcLayout;
class FrameTimelinePlayback;
class LiveScene;
class QLabel;
class ZqButton;

class FrameTimelinePanel : public QWidget {
    Q_OBJECT
public:
    static constexpr double kRulerH = 20;
    static constexpr double kFrameH = 30;

    FrameTimelinePanel(PcLayout& layout, QWidget* parent = nullptr);

    bool hasClip() const;
    double shownLength() const;
    // Lane width for the panel's width.
    double laneWidth() const;
    double headX() const { return 0.15 * laneWidth(); }
    QString readout() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void refresh();
    double laneTop() const;
    double xOf(double sec) const;
    std::optional<int> textAt(QPointF at) const;
    LiveScene* scene() const;
    void paintRuler(QPainter& p, double top);
    void paintFrameLane(QPainter& p, double top);
    void paintTextLanes(QPainter& p, double top);
    void paintSourceLanes(QPainter& p, double top);

    PcLayout& layout_;
    FrameTimelinePlayback& play_;
    ZqButton* playButton_ = nullptr;
    QLabel* readout_ = nullptr;
    ZqButton* zoomOut_ = nullptr;
    ZqButton* zoomIn_ = nullptr;
    QLabel* photoNote_ = nullptr;
    enum class Drag { none, ruler, middle, text, marquee };
    Drag drag_ = Drag::none;
    QPointF pressAt_;
    double lastX_ = 0;
    std::optional<int> dragText_;
};
