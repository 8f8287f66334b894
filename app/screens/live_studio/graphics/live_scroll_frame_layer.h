#pragma once
// The ticker frames drawn over the desk's preview picture: the selected frame with an
// accent border, a hovered one with a fainter border, each with its name tag, and the
// snap guide of a drag. A click selects a frame; a vertical drag moves its bar. The
// layer is transparent and takes the mouse only over a frame: its mask is the frames
// (and the guide while one is dragged), and without a frame it hides, so the surface
// below keeps every other press.

#include "app/screens/live_studio/graphics/live_scroll_frames.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class LiveChannelGraphics;

class LiveScrollFrameLayer : public QWidget {
    Q_OBJECT
public:
    LiveScrollFrameLayer(LiveChannelGraphics* graphics, QWidget* parent = nullptr);

    LiveScrollFrames& frames() { return frames_; }
    // The preset key of the frame under the mouse ("scroll0", "scroll1"), none elsewhere.
    std::optional<QString> hoverKey() const { return hoverKey_; }
    void setHoverKey(std::optional<QString> key);
    // Whether the surface wants the frames now (the stage, handles shown, not locked).
    void setActive(bool active);
    // The mask and visibility for the frames as they lie now.
    void refreshMask();
    // Over the desk's plain stage picture: active while the preview runs in studio mode
    // with the handles shown and the tickers not locked, following every studio change.
    void followStudio();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::optional<int> frameAt(const QPointF& at) const;

    QPointer<LiveChannelGraphics> graphics_;
    LiveScrollFrames frames_;
    std::optional<QString> hoverKey_;
    std::optional<int> pressed_;
    double lastY_ = 0;
    bool dragging_ = false;
    bool active_ = true;
};
