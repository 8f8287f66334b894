/*
 * Maps between output seconds and pixels in both directions: painting turns the parts, the ruler
 * and the play head into x positions, and a press turns an x back into seconds. Both scale by the
 * widget's width over the parts' total length, so a press lands on what is drawn there. A press
 * does not move the head itself; it hands the snapped time to the callback, and the head moves
 * when the owner passes new state through setParts, which asks for a repaint. The static helpers
 * take the width as an argument and hold no state, so they give the same answer outside a paint.
 */
#include "app/screens/live_studio/frames/frame_trim_strip.h"

#include "app/config/zq_colors.h"
#include "app/screens/live_studio/frames/frame_time_map.h"
#include "app/widgets/desk/zq_text.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {

QColor trimStripColour(std::uint32_t argb, double opacity = 1.0)
{
    QColor c = QColor::fromRgba(argb);
    // Scales the alpha the colour already has instead of replacing it: a colour at 0.5 drawn with
    // opacity 0.6 ends at 0.3.
    c.setAlphaF(c.alphaF() * opacity);
    return c;
}

// Position on a strip `width` wide; 0 when there is nothing kept.
double trimStripX(double sec, double total, double width) { return total > 0 ? sec / total * width : 0.0; }

QString trimRulerLabel(double sec)
{
    // Steps are added up as doubles, so a value within a millionth of a whole second counts as
    // whole: 4 gives "4s", 2.5 gives "2.5s".
    const double whole = std::round(sec);
    return std::abs(sec - whole) < 1e-6 ? QStringLiteral("%1s").arg(qint64(whole))
                                        : QStringLiteral("%1s").arg(sec, 0, 'f', 1);
}

} // namespace

FrameTrimStrip::FrameTrimStrip(QWidget* parent) : QWidget(parent)
{
    // 24 + 4 + 40 + 8 = 76 px; the last 8 leave room for the play head, which reaches 4 px below
    // the strip.
    setMinimumHeight(kRulerH + kGap + kStripH + 8);
    // Without tracking, move events arrive only while a button is held, so a mere hover does not
    // reach the drag code.
    setMouseTracking(false);
}

QSize FrameTrimStrip::sizeHint() const { return {600, kRulerH + kGap + kStripH + 8}; }

void FrameTrimStrip::setParts(std::vector<StudioSegment> parts, std::optional<int> selected, double headOut)
{
    parts_ = std::move(parts);
    selected_ = selected;
    headOut_ = headOut;
    update();
}

double FrameTrimStrip::at(double x, double width, const std::vector<StudioSegment>& parts)
{
    const double total = FrameTimeMap::total(parts);
    // Written as "not greater than zero" so that NaN is turned away too, before the divisions
    // below.
    if (!(total > 0) || !(width > 0))
        return 0;
    // A drag past either edge of the strip gives 0 or the total, not a time outside the clip.
    double t = std::clamp(x / width * total, 0.0, total);
    std::vector<double> candidates;
    // The small tolerance keeps a grid point that meets the end when the total came out a hair
    // short; the clamp below pulls it back to the total.
    for (double g = 0; g <= total + 1e-6; g += kGridSec)
        candidates.push_back(g);
    candidates.push_back(total);
    double sum = 0;
    for (const StudioSegment& part : parts) {
        sum += part.duration();
        candidates.push_back(sum);
    }
    // The order of the candidates is their rank: grid, end, part edges. At 12 s over 600 px, a
    // press at x 105 on a part edge at 2.1 s still gives 2.0, because the grid line at x 100 is
    // within 8 px and comes first.
    for (double c : candidates)
        if (std::abs(trimStripX(c, total, width) - x) <= kSnapPx) {
            t = std::clamp(c, 0.0, total);
            break;
        }
    return t;
}

double FrameTrimStrip::rulerStep(double total, double width)
{
    // Takes the first step whose marks stand at least 34 px apart. For 60 s over 600 px, 2 s gives
    // 20 px and is too tight, 4 s gives 40 px and is taken.
    for (double step : {2.0, 4.0, 10.0, 20.0, 30.0, 60.0, 120.0})
        if (trimStripX(step, total, width) >= 34)
            return step;
    return 120;
}

double FrameTrimStrip::greenEnd(double total, double width)
{
    // For 25 s over 600 px this is 240. A total under 10 s gives the full width, which leaves no
    // room for the red bar.
    return trimStripX(std::min(kRecommendedSec, total), total, width);
}

void FrameTrimStrip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double total = FrameTimeMap::total(parts_);
    const double width = this->width();
    paintRuler(p, total, width);
    paintParts(p, total, width);
}

void FrameTrimStrip::paintRuler(QPainter& p, double total, double width)
{
    if (!(total > 0))
        return;
    const ZqColors& c = ZqColors::of(this);
    const double step = rulerStep(total, width);
    const double bottom = kRulerH;
    // The short marks start half a step in, so they fall midway between the labelled ones.
    for (double t = step / 2; t <= total + 1e-6; t += step)
        p.fillRect(QRectF(trimStripX(t, total, width), bottom - 4 - 3, 1, 3), trimStripColour(c.textMuted, 0.6));
    QFont font = p.font();
    font.setPixelSize(10);
    p.setFont(font);
    // Ten-pixel labels: the muted ink, which reads where textMuted falls short.
    p.setPen(trimStripColour(c.mutedInk));
    for (double t = 0; t <= total + 1e-6; t += step) {
        const double x = trimStripX(t, total, width);
        p.fillRect(QRectF(x, bottom - 4 - 7, 1, 7), trimStripColour(c.textMuted));
        // Pulls the last labels back inside the strip. The inner max keeps the upper bound from
        // going below zero on a very narrow widget, where std::clamp would be undefined.
        const double labelX = std::clamp(x + 2, 0.0, std::max(0.0, width - 24));
        p.drawText(QRectF(labelX, 0, 40, 12), Qt::AlignLeft | Qt::AlignTop, trimRulerLabel(t));
    }
    const double green = greenEnd(total, width);
    p.fillRect(QRectF(0, bottom - 4, green, 4), QColor::fromRgba(kGreen));
    if (green < width)
        p.fillRect(QRectF(green, bottom - 4, width - green, 4), QColor::fromRgba(kRed));
}

void FrameTrimStrip::paintParts(QPainter& p, double total, double width)
{
    const ZqColors& c = ZqColors::of(this);
    const double top = kRulerH + kGap;
    double sum = 0;
    QFont font = p.font();
    font.setPixelSize(11);
    p.setFont(font);
    for (std::size_t i = 0; i < parts_.size(); ++i) {
        const double d = parts_[i].duration();
        // The left edge comes from the seconds before this part, the same running sum whose values
        // `at` offers as snap points.
        const double x = trimStripX(sum, total, width);
        sum += d;
        // A very short part still gets 2 px, so it stays visible; its neighbour is placed by time
        // and may overlap it slightly.
        const double w = std::clamp(trimStripX(d, total, width), 2.0, std::max(2.0, width));
        const bool last = i + 1 == parts_.size();
        // Every part but the last gives up one pixel on the right, which shows as the gap between
        // neighbours.
        const QRectF box(x, top, std::max(1.0, w - (last ? 0 : 1)), kStripH);
        const bool chosen = selected_ && *selected_ == static_cast<int>(i);
        QPainterPath path;
        path.addRoundedRect(box, 3, 3);
        // The accent's fill for words, opaque: white on the see-through accent read 2.7:1
        // on the light desk. The chosen part stands out by its ring.
        p.fillPath(path, ZqText::fillUnderWhite(c.accentFill));
        if (chosen) {
            p.setPen(QPen(trimStripColour(c.text), 2));
            p.drawPath(path);
        }
        if (w > 46) {
            p.setPen(Qt::white);
            p.drawText(box, Qt::AlignCenter, QStringLiteral("%1s").arg(d, 0, 'f', 2));
        }
    }
    // Centres the 2 px head on its time and keeps it whole at both ends of the strip.
    const double head = std::clamp(trimStripX(headOut_, total, width) - 1, 0.0, std::max(0.0, width - 2));
    p.fillRect(QRectF(head, top - 4, 2, kStripH + 8), trimStripColour(c.text));
}

void FrameTrimStrip::press(double x)
{
    if (pressedAt)
        pressedAt(at(x, width(), parts_));
}

void FrameTrimStrip::mousePressEvent(QMouseEvent* event)
{
    // Presses on the ruler are ignored. A drag has no such height check, so it goes on when the
    // pointer wanders above the strip.
    if (event->button() == Qt::LeftButton && event->position().y() >= kRulerH)
        press(event->position().x());
}

void FrameTrimStrip::mouseMoveEvent(QMouseEvent* event)
{
    // Move events carry no single button, so the held ones are tested.
    if (event->buttons() & Qt::LeftButton)
        press(event->position().x());
}

bool FrameTrimStrip::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const double total = FrameTimeMap::total(parts_);
        // The bar is 4 px high, but the tip answers over the 8 px above the ruler's lower edge,
        // which makes it easier to hit.
        if (total > 0 && help->pos().y() >= kRulerH - 8 && help->pos().y() <= kRulerH) {
            const bool green = help->pos().x() < greenEnd(total, width());
            QToolTip::showText(help->globalPos(), green ? tr("Recommended length: 10 seconds")
                                                        : tr("Longer than the recommended 10 seconds"));
        } else {
            QToolTip::hideText();
        }
        // Reports the tooltip as handled even when it was hidden, so QWidget does not show one of
        // its own.
        return true;
    }
    return QWidget::event(event);
}
