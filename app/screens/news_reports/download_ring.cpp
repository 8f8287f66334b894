#include "app/screens/news_reports/download_ring.h"

#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>

DownloadRing::DownloadRing(QColor colour, QWidget* parent) : QWidget(parent), colour_(colour), timer_(new QTimer(this))
{
    setObjectName(QStringLiteral("newsReportDownloadRing"));
    setFixedSize(kSize, kSize);
    timer_->setInterval(40);
    connect(timer_, &QTimer::timeout, this, [this] {
        angle_ = (angle_ + 12) % 360;
        update();
    });
    timer_->start();
}

QString DownloadRing::label(double fraction)
{
    return fraction > 0 ? QStringLiteral("%1%").arg(std::lround(std::min(fraction, 1.0) * 100)) : QString();
}

void DownloadRing::setProgress(double fraction)
{
    progress_ = std::clamp(fraction, 0.0, 1.0);
    if (progress_ > 0)
        timer_->stop();
    update();
}

void DownloadRing::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(3, 3, -3, -3);
    QColor track = colour_;
    track.setAlpha(45);
    p.setPen(QPen(track, 3));
    p.drawEllipse(box);
    p.setPen(QPen(colour_, 3, Qt::SolidLine, Qt::RoundCap));
    if (progress_ > 0) {
        p.drawArc(box, 90 * 16, -int(progress_ * 360 * 16));
        QFont f = font();
        f.setPixelSize(9);
        f.setBold(true);
        p.setFont(f);
        p.drawText(rect(), Qt::AlignCenter, label(progress_));
    } else {
        p.drawArc(box, -angle_ * 16, 100 * 16);
    }
}
