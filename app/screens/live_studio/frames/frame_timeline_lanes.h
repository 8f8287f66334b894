#pragma once
// The frame timeline's scrolling lanes: one per text (when it comes in, with its lock
// button) and one per box (topmost first, with the buttons that move it up or down the
// drawing order). Pointer input goes to the panel in the panel's coordinates, so taps,
// drags and the drawn rectangle work the same above and inside the scrolled part.

#include <QString>
#include <QWidget>

#include <functional>

class FrameTimelinePanel;
class StudioCanvas;
class ZqButton;
class ZqIcon;

class FrameTimelineLanes : public QWidget {
    Q_OBJECT
public:
    FrameTimelineLanes(FrameTimelinePanel& panel, StudioCanvas& layout, QWidget* parent = nullptr);

    int contentHeight() const;
    // Lays the lane buttons out again when what they act on changed.
    void refresh();

    // The small button of a lane's label cell; without an action it is drawn disabled.
    static ZqButton* laneButton(const ZqIcon& icon, const QString& tooltip, std::function<void()> action,
                                QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QString buttonsKey() const;
    void rebuildButtons();
    void paintTextLanes(QPainter& p);
    void paintSourceLanes(QPainter& p, double top);

    FrameTimelinePanel& panel_;
    StudioCanvas& layout_;
    QString buttonsKey_;
};
