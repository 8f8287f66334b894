/*
 * Paints a small pill with a progress ring and a percentage, fed by the shared LiveVideoConvert
 * instance. Its changed signal drives refresh(), which decides visibility, and starts or stops the
 * timer that turns the ring while no progress is known. A preview value, once set, replaces the
 * converter's progress in the drawing and keeps the chip visible.
 */
#include "app/widgets/live_convert_chip.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <cmath>

#include <qcoro/qcorotask.h>

#include "app/services/app_error_hooks.h"
#include "app/widgets/live_convert_dialog.h"
#include "app/widgets/live_video_convert.h"

LiveConvertChip::LiveConvertChip(QWidget* parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("liveConvertChip"));
    setToolTip(QStringLiteral("Show progress"));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(26);
    QFont bold = font();
    bold.setBold(true);
    bold.setPixelSize(11);
    setFont(bold);
    auto* spin = new QTimer(this);
    spin->setInterval(50);
    connect(spin, &QTimer::timeout, this, [this] {
        // 30 degrees every 50 ms makes a full turn in 12 steps, or 600 ms.
        angle_ = (angle_ + 30) % 360;
        update();
    });
    connect(&LiveVideoConvert::instance(), &LiveVideoConvert::changed, this, [this, spin] {
        refresh();
        // Read after refresh(), which has just set the visibility. Once progress is above zero the
        // ring is drawn from it and needs no timer.
        const bool busy = isVisibleTo(parentWidget()) && LiveVideoConvert::instance().progress() <= 0;
        busy ? spin->start() : spin->stop();
    });
    connect(this, &QAbstractButton::clicked, this, [this] { AppErrorHooks::runGuarded(LiveConvertDialog::show(this)); });
    refresh();
}

QString LiveConvertChip::labelText() const
{
    const double progress = preview_.value_or(LiveVideoConvert::instance().progress());
    return QStringLiteral("Converting ") + QString::number(std::lround(progress * 100)) + QLatin1Char('%');
}

void LiveConvertChip::setPreview(double progress)
{
    preview_ = progress;
    refresh();
}

QSize LiveConvertChip::sizeHint() const
{
    // Measured with the longest label, so the chip keeps its width as the number grows. The 38
    // extra pixels are the left margin 10, ring 12, gap 6 and right margin 10.
    return {fontMetrics().horizontalAdvance(QStringLiteral("Converting 100%")) + 10 + 12 + 6 + 10, 26};
}

void LiveConvertChip::refresh()
{
    const LiveVideoConvert& c = LiveVideoConvert::instance();
    setVisible(preview_ || (c.running() && !c.dialogOpen()));
    update();
}

void LiveConvertChip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor primary = palette().color(QPalette::Highlight);
    QColor fill = primary;
    fill.setAlphaF(0.12);
    QColor edge = primary;
    edge.setAlphaF(0.5);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(edge, 1));
    p.setBrush(fill);
    p.drawRoundedRect(box, 13, 13);
    const double progress = preview_.value_or(LiveVideoConvert::instance().progress());
    const QRectF ring(10, (height() - 12) / 2.0, 12, 12);
    p.setBrush(Qt::NoBrush);
    QColor track = primary;
    track.setAlphaF(0.25);
    p.setPen(QPen(track, 2));
    p.drawEllipse(ring);
    p.setPen(QPen(primary, 2, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. Without
    // progress a quarter arc turns clockwise with angle_. Otherwise the arc starts at twelve
    // o'clock and the negative span runs clockwise: 0.25 gives -1440, a quarter circle.
    if (progress <= 0)
        p.drawArc(ring, -angle_ * 16, 90 * 16);
    else
        p.drawArc(ring, 90 * 16, -int(progress * 360 * 16));
    p.setPen(primary);
    p.drawText(QRectF(ring.right() + 6, 0, width() - ring.right() - 16, height()), Qt::AlignVCenter | Qt::AlignLeft,
               labelText());
}
