/*
 * Paints time ticks and second labels around a play head that stands at a fixed place in the lane.
 * setValues() stores what to draw and asks for a repaint on a change; paintEvent() reads nothing
 * but those values and the widget's size.
 */
#include "app/screens/live_studio/frames/frame_timeline_ruler.h"

#include <QPainter>

#include <cmath>

FrameTimelineRuler::FrameTimelineRuler(QWidget* parent) : QWidget(parent)
{
    // Taps and drags on the ruler are the panel's: it seeks and scrubs.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

bool FrameTimelineRuler::setValues(const Values& values)
{
    if (values == values_)
        return false;
    values_ = values;
    update();
    return true;
}

double FrameTimelineRuler::stepFor(double pps)
{
    // At 100 px per second, 0.5 gives 50 px, too tight, so 1 s is chosen. Below about 1.9 px per
    // second none fits and 30 is used.
    for (double s : {0.1, 0.2, 0.5, 1.0, 2.0, 5.0, 10.0, 30.0})
        if (s * pps >= 56)
            return s;
    return 30;
}

void FrameTimelineRuler::paintEvent(QPaintEvent*)
{
    const Values& v = values_;
    if (!(v.pps > 0))
        return;
    QPainter p(this);
    const double step = stepFor(v.pps);
    const double minor = step / 5;
    const double w = width();
    const double h = height();
    QFont f = p.font();
    f.setPixelSize(9);
    p.setFont(f);
    p.setPen(v.label);
    // Starts at the minor tick at or before the left edge. With 100 px per second and head 5.1 at
    // x 200, the edge is 3.1 s and the first tick 3.0 s, at x -10.
    for (double g = std::floor((v.head - v.headX / v.pps) / minor) * minor; g <= (w - v.headX) / v.pps + v.head + 1e-9;
         g += minor) {
        if (g < -1e-9 || g > v.length + 1e-9)
            continue;
        // g is a running sum with rounding errors, so a whole multiple of the step is tested with
        // a tolerance.
        const bool major = std::abs(g / step - std::round(g / step)) < 1e-6;
        const double x = (g - v.head) * v.pps + v.headX;
        const double tall = major ? 7 : 3;
        p.fillRect(QRectF(x, h - tall, 1, tall), v.tick);
        if (major) {
            const QString label = step >= 1 ? QStringLiteral("%1s").arg(qint64(std::llround(g)))
                                             : QStringLiteral("%1s").arg(g, 0, 'f', 1);
            p.drawText(QPointF(x + 2, 9), label);
        }
    }
}
