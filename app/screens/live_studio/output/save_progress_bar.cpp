/*
 * Paints a bar that is either filled to a known fraction or swept by a moving piece. setFraction
 * switches between the two: a timer advances the step only while there is no fraction, and
 * painting reads whichever state applies.
 */
#include "app/screens/live_studio/output/save_progress_bar.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int kSaveBarHeight = 6;
// At one step every 30 ms, a full sweep takes 60 * 30 = 1800 ms.
constexpr int kSaveBarSteps = 60;
const QColor kSaveBarTrack = QColor(0, 0, 0, 28);
const QColor kSaveBarFill = QColor(0xE2, 0x3B, 0x3B);

} // namespace

SaveProgressBar::SaveProgressBar(QWidget* parent) : QWidget(parent), spin_(new QTimer(this))
{
    setFixedHeight(kSaveBarHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    spin_->setInterval(30);
    connect(spin_, &QTimer::timeout, this, [this] {
        step_ = (step_ + 1) % kSaveBarSteps;
        update();
    });
    spin_->start();
}

void SaveProgressBar::setFraction(std::optional<double> fraction)
{
    if (fraction)
        fraction = std::clamp(*fraction, 0.0, 1.0);
    fraction_ = fraction;
    // The timer is started only if it is idle, because starting a running QTimer begins its
    // interval again, and frequent calls would then hold the sweep still.
    if (fraction_)
        spin_->stop();
    else if (!spin_->isActive())
        spin_->start();
    update();
}

void SaveProgressBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const qreal radius = height() / 2.0;
    p.setBrush(kSaveBarTrack);
    p.drawRoundedRect(QRectF(rect()), radius, radius);
    QRectF fill;
    if (fraction_) {
        fill = QRectF(0, 0, width() * *fraction_, height());
    } else {
        // A third of the bar sweeping across and wrapping.
        const qreal piece = width() / 3.0;
        // The piece starts just outside the left edge and leaves on the right, so the wrap is not
        // seen. At a width of 240 the piece is 80: step 0 starts at -80, step 30 at 80 and step 59
        // at about 235.
        const qreal start = (width() + piece) * step_ / kSaveBarSteps - piece;
        fill = QRectF(start, 0, piece, height()).intersected(QRectF(rect()));
    }
    if (fill.width() <= 0)
        return;
    // Clipped to the track's shape, since a fill narrower than the round end would stick out at
    // its corners.
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), radius, radius);
    p.setClipPath(clip);
    p.setBrush(kSaveBarFill);
    p.drawRoundedRect(fill, radius, radius);
}
