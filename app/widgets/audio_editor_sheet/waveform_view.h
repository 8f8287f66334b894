#pragma once
// The waveform area of the audio editor: draws the collapsed waveform painter clipped to
// a rounded box and turns mouse input into the editor's gestures (a tap, or a horizontal
// drag with its start, updates and end). The wheel scrolls; Ctrl + wheel zooms.

#include <QWidget>

#include <functional>

#include "app/widgets/audio_editor_sheet/collapsed_waveform_painter.h"

class WaveformView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 120;
    // Movement after a press that turns it into a drag.
    static constexpr int kDragSlopPx = 4;

    struct Gestures {
        std::function<void(double x, double y)> tapUp;
        std::function<void(double x, double y)> dragStart;
        std::function<void(double x)> dragUpdate;
        std::function<void()> dragEnd;
        std::function<void(double width)> laidOut;
        std::function<void(double pixels)> scrollBy;
        std::function<void(double factor)> zoomBy;
    };

    explicit WaveformView(QWidget* parent = nullptr);
    void setGestures(Gestures gestures) { gestures_ = std::move(gestures); }
    // Repaints only when the new painter draws something else.
    void setPainter(CollapsedWaveformPainter painter);
    const CollapsedWaveformPainter& painter() const { return painter_; }
    int repaintCount() const { return repaints_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    CollapsedWaveformPainter painter_;
    Gestures gestures_;
    QPointF pressPos_;
    bool pressed_ = false;
    bool dragging_ = false;
    int repaints_ = 0;
};
