#pragma once
// The screen's monitor of the output: the pushed script's tiles at the output's scroll
// position, scaled to the box width, with the cue line. Wheel and vertical drags ask the
// owner to scrub by raster pixels.

#include "app/screens/teleprompter_pc_screen/tp_script_pics.h"

#include <QWidget>

#include <functional>

class TpMirrorView : public QWidget {
public:
    // What one paint shows; a new one replaces the old only when it differs.
    struct Frame {
        const TpScriptPics* pics = nullptr;
        double scrollY = 0;
        double outputWidth = 0;
        double cueFraction = 0;
        bool operator==(const Frame&) const = default;
    };

    explicit TpMirrorView(std::function<void(double)> scrubBy, QWidget* parent = nullptr);

    void show(const Frame& frame);
    const Frame& frame() const { return _frame; }
    // Output width over output height; 16:9 without a height, kept within 0.5..3.
    static double aspect(double outW, double outH);
    void setAspect(double aspect);
    static void paintFrame(QPainter& canvas, QSizeF box, const Frame& frame);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;
    QSize sizeHint() const override { return {320, heightForWidth(320)}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    double _perPixel() const;
    std::function<void(double)> _scrubBy;
    Frame _frame;
    double _aspect = 16.0 / 9.0;
    double _dragY = 0;
};
