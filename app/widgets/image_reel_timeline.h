#pragma once
// The reel's timeline: a time ruler, one block per picture (width by its duration,
// filled with its thumbnail), a marker at each join with a transition, and the
// playhead. A click on a block selects it; a click on the ruler seeks; Ctrl+wheel zooms
// around the time under the pointer.

#include <QWidget>

#include <functional>

struct ImageReelData;

class ImageReelTimeline : public QWidget {
    Q_OBJECT
public:
    static constexpr double kMinPxPerSec = 4.0;
    static constexpr double kMaxPxPerSec = 240.0;

    explicit ImageReelTimeline(QWidget* parent = nullptr);

    // The reel drawn; the timeline keeps only a pointer, the editor owns the reel.
    void setReel(const ImageReelData* reel);
    void setSelectedIndex(int index);
    void setPosition(double seconds);
    double pxPerSec() const { return pxPerSec_; }
    double scrollOffset() const { return offset_; }
    // Zooms so the time under x stays under x.
    void zoomAround(double newPxPerSec, double x);
    // Seconds between ruler ticks at a zoom.
    static double tickStepFor(double pxPerSec);

    QSize sizeHint() const override { return {800, 150}; }

signals:
    void imageClicked(int index);
    void seekRequested(double seconds);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    double xOf(double seconds) const { return seconds * pxPerSec_ - offset_; }
    int imageAt(double x) const;
    void paintRuler(class QPainter& p);
    void paintBlocks(QPainter& p);

    const ImageReelData* reel_ = nullptr;
    int selected_ = 0;
    double position_ = 0.0;
    double pxPerSec_ = 40.0;
    double offset_ = 0.0;
};
