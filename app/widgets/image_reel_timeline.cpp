#include "app/widgets/image_reel_timeline.h"

#include "app/models/image_reel_data.h"

#include <QFutureWatcher>
#include <QHash>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QWheelEvent>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kRulerHeight = 22;
constexpr int kBlockTop = 30;
constexpr int kBlockHeight = 80;
constexpr int kThumbHeight = 80;

// Thumbnails decoded scaled on a worker thread and kept per path for the process.
QHash<QString, QImage>& thumbnails()
{
    static QHash<QString, QImage> cache;
    return cache;
}

QImage decodeThumbnail(const QString& path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid() && size.height() > 0)
        reader.setScaledSize(QSize(std::max(1, size.width() * kThumbHeight / size.height()), kThumbHeight));
    return reader.read();
}

void requestThumbnail(const QString& path, QWidget* requester)
{
    if (thumbnails().contains(path))
        return;
    thumbnails().insert(path, QImage()); // pending: asked once
    auto* watcher = new QFutureWatcher<QImage>();
    QPointer<QWidget> target(requester);
    QObject::connect(watcher, &QFutureWatcher<QImage>::finished, watcher, [watcher, path, target] {
        thumbnails().insert(path, watcher->result());
        if (target)
            target->update();
        watcher->deleteLater();
    });
    watcher->setFuture(QtConcurrent::run(decodeThumbnail, path));
}

QString timeLabel(double seconds)
{
    const int s = int(std::lround(seconds));
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QChar('0'));
}

} // namespace

ImageReelTimeline::ImageReelTimeline(QWidget* parent) : QWidget(parent)
{
    setMinimumHeight(kBlockTop + kBlockHeight + 12);
    setMouseTracking(false);
}

void ImageReelTimeline::setReel(const ImageReelData* reel)
{
    reel_ = reel;
    update();
}

void ImageReelTimeline::setSelectedIndex(int index)
{
    selected_ = index;
    update();
}

void ImageReelTimeline::setPosition(double seconds)
{
    position_ = seconds;
    update();
}

double ImageReelTimeline::tickStepFor(double pxPerSec)
{
    // The smallest step that keeps ticks at least 60 px apart.
    for (double step : {0.5, 1.0, 2.0, 5.0, 10.0, 15.0, 30.0, 60.0})
        if (step * pxPerSec >= 60.0)
            return step;
    return 120.0;
}

void ImageReelTimeline::zoomAround(double newPxPerSec, double x)
{
    newPxPerSec = std::clamp(newPxPerSec, kMinPxPerSec, kMaxPxPerSec);
    const double timeUnder = (x + offset_) / pxPerSec_;
    pxPerSec_ = newPxPerSec;
    offset_ = std::max(0.0, timeUnder * pxPerSec_ - x);
    update();
}

int ImageReelTimeline::imageAt(double x) const
{
    if (!reel_)
        return -1;
    for (int i = 0; i < int(reel_->images.size()); ++i) {
        const double a = xOf(reel_->startOfImageSec(i)), b = xOf(reel_->startOfImageSec(i + 1));
        if (x >= a && x < b)
            return i;
    }
    return -1;
}

void ImageReelTimeline::paintRuler(QPainter& p)
{
    const double step = tickStepFor(pxPerSec_);
    p.setPen(QColor(255, 255, 255, 120));
    QFont f = p.font();
    f.setPixelSize(10);
    p.setFont(f);
    const double first = std::floor(offset_ / pxPerSec_ / step) * step;
    for (double t = first; xOf(t) < width(); t += step) {
        const double x = xOf(t);
        p.drawLine(QPointF(x, kRulerHeight - 6), QPointF(x, kRulerHeight));
        p.drawText(QPointF(x + 3, kRulerHeight - 8), timeLabel(t));
    }
}

void ImageReelTimeline::paintBlocks(QPainter& p)
{
    const int count = int(reel_->images.size());
    for (int i = 0; i < count; ++i) {
        const ReelImage& image = reel_->images[std::size_t(i)];
        const QRectF block(xOf(reel_->startOfImageSec(i)) + 1, kBlockTop,
                           reelPlaybackDuration(image.durationSec) * pxPerSec_ - 2, kBlockHeight);
        if (block.right() < 0 || block.left() > width())
            continue;
        requestThumbnail(image.path, this);
        QPainterPath clip;
        clip.addRoundedRect(block, 6, 6);
        p.save();
        p.setClipPath(clip);
        p.fillRect(block, QColor(40, 40, 46));
        const QImage thumb = thumbnails().value(image.path);
        for (double x = block.left(); !thumb.isNull() && x < block.right(); x += thumb.width())
            p.drawImage(QPointF(x, block.top()), thumb);
        p.fillRect(QRectF(block.left(), block.bottom() - 18, block.width(), 18), QColor(0, 0, 0, 150));
        p.setPen(Qt::white);
        p.drawText(block.adjusted(6, 0, -4, -3), Qt::AlignLeft | Qt::AlignBottom,
                   QString::number(image.durationSec, 'f', 1) + "s");
        p.restore();
        p.setPen(QPen(i == selected_ ? QColor(0x4f, 0x9d, 0xff) : QColor(255, 255, 255, 40), i == selected_ ? 3 : 1));
        p.drawRoundedRect(block, 6, 6);
        if (i > 0 && image.transitionIn != ReelTransition::none && reel_->crossfadeSec > 0.001) {
            const QPointF c(block.left() - 1, block.center().y());
            p.setBrush(QColor(255, 196, 0));
            p.setPen(Qt::NoPen);
            p.drawPolygon(QPolygonF({c + QPointF(0, -7), c + QPointF(7, 0), c + QPointF(0, 7), c + QPointF(-7, 0)}));
            p.setBrush(Qt::NoBrush);
        }
    }
}

void ImageReelTimeline::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(14, 14, 16));
    paintRuler(p);
    if (reel_)
        paintBlocks(p);
    const double x = xOf(position_);
    p.setPen(QPen(QColor(255, 64, 64), 2));
    p.drawLine(QPointF(x, 0), QPointF(x, height()));
}

void ImageReelTimeline::mousePressEvent(QMouseEvent* event)
{
    const double x = event->position().x();
    if (event->position().y() < kBlockTop) {
        emit seekRequested(std::max(0.0, (x + offset_) / pxPerSec_));
        return;
    }
    if (const int i = imageAt(x); i >= 0)
        emit imageClicked(i);
}

void ImageReelTimeline::wheelEvent(QWheelEvent* event)
{
    if (event->modifiers() == Qt::ControlModifier) {
        const double factor = event->angleDelta().y() > 0 ? 1.4 : 1.0 / 1.4;
        zoomAround(pxPerSec_ * factor, event->position().x());
    } else {
        const int delta = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
        offset_ = std::max(0.0, offset_ - delta);
        update();
    }
    event->accept();
}
