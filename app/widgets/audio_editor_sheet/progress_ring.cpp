/*
 * Paints a fraction as an arc with its percentage. The arc and the text both come from the one
 * clamped value that setProgress() stores, so they agree.
 */
#include "app/widgets/audio_editor_sheet/progress_ring.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

#include "app/utils/tolerant_clamp.h"

ProgressRing::ProgressRing(QColor colour, QWidget* parent, int diameter)
    : QWidget(parent)
    , colour_(std::move(colour))
{
    setFixedSize(diameter, diameter);
}

void ProgressRing::setTextColour(QColor colour)
{
    textColour_ = std::move(colour);
    update();
}

QString ProgressRing::percentText(double fraction)
{
    return QString::number(std::lround(fraction * 100)) + QLatin1Char('%');
}

void ProgressRing::setProgress(double fraction)
{
    progress_ = tolerantClamp(fraction, 0.0, 1.0);
    update();
}

void ProgressRing::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half of the 6-pixel pen lies outside the path, so an inset of 3 keeps the stroke inside the
    // widget.
    const QRectF ring = QRectF(rect()).adjusted(3, 3, -3, -3);
    QColor track = colour_;
    track.setAlpha(40);
    p.setPen(QPen(track, 6));
    p.drawEllipse(ring);
    p.setPen(QPen(colour_, 6, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock. This starts at
    // the top and runs clockwise: 0.25 gives -1440, a quarter turn.
    p.drawArc(ring, 90 * 16, -int(std::lround(progress_ * 360 * 16)));
    QFont f = font();
    f.setPixelSize(std::max(12, width() * 24 / kDiameter));
    f.setBold(true);
    p.setFont(f);
    p.setPen(textColour_.isValid() ? textColour_ : palette().color(QPalette::WindowText));
    p.drawText(rect(), Qt::AlignCenter, percentText(progress_));
}
