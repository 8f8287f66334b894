/*
 * Paints one round button and turns a left click into a start or stop of the output. All it shows
 * comes from the `LiveGoLive` it follows: each `changed` signal runs `follow()`, which sets the
 * spinner timer, cursor and width and asks for a repaint. `paintEvent` then reads label and phase
 * afresh, so the pill keeps no state of its own except the spinner's angle.
 */
#include "app/screens/live_studio/output/go_live_pill.h"

#include "app/screens/live_studio/output/live_go_live.h"
#include "app/screens/live_studio/output/live_save_progress.h"

#include <qcoro/qcorotask.h>

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace {

constexpr quint32 kPillBusy = 0xFF4A4A4A;
constexpr quint32 kPillLive = 0xFF555555;
constexpr quint32 kPillIdle = 0xFFE23B3B;
constexpr int kPillHeight = 40;
constexpr int kPillIcon = 16;

QFont goLivePillFont()
{
    QFont f;
    f.setPixelSize(14);
    f.setBold(true);
    return f;
}

} // namespace

GoLivePill::GoLivePill(LiveGoLive* goLive, QWidget* parent) : QWidget(parent), goLive_(goLive), spin_(new QTimer(this))
{
    setObjectName(QStringLiteral("goLivePill"));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_TranslucentBackground);
    spin_->setInterval(40);
    connect(spin_, &QTimer::timeout, this, [this] {
        // Twelve degrees every 40 ms is 30 ticks a turn, so one turn takes 1.2 seconds.
        angle_ = (angle_ + 12) % 360;
        update();
    });
    if (goLive_)
        connect(goLive_, &LiveGoLive::changed, this, &GoLivePill::follow);
    follow();
}

QString GoLivePill::label() const
{
    return goLive_ ? goLive_->pillLabel() : QString();
}

bool GoLivePill::busy() const
{
    return goLive_ && goLive_->busy();
}

QSize GoLivePill::sizeHint() const
{
    const QFontMetrics fm(goLivePillFont());
    return {std::max(120, fm.horizontalAdvance(label()) + kPillIcon + 60), kPillHeight};
}

// Runs once from the constructor and then on every change. The timer is started only when it is
// idle, since starting a running QTimer begins its interval again and frequent changes would hold
// the spinner still.
void GoLivePill::follow()
{
    if (busy() && !spin_->isActive())
        spin_->start();
    else if (!busy())
        spin_->stop();
    setCursor(busy() ? Qt::ArrowCursor : Qt::PointingHandCursor);
    setMinimumWidth(sizeHint().width());
    updateGeometry();
    update();
}

void GoLivePill::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()) || !goLive_ || busy())
        return;
    // The task handle may be dropped: a QCoro task runs on by itself, and its progress comes back
    // through `changed`.
    auto toggling = goLive_->toggleLive();
    Q_UNUSED(toggling);
}

void GoLivePill::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool isBusy = busy();
    // The live look hangs on the label's exact text, so a new wording in `pillLabel()` has to be
    // matched here.
    const bool live = !isBusy && label() == QStringLiteral("stop");
    if (isBusy)
        p.setOpacity(0.85);
    const QRectF body = QRectF(rect()).adjusted(4, 2, -4, -2);
    const qreal radius = body.height() / 2;
    if (!isBusy && !live) {
        // The soft glow of the idle pill.
        QColor glow = QColor::fromRgba(kPillIdle);
        // Largest ring first, so the overlaps add up towards the pill: alpha 22 at 3 px, 44 at 2
        // px, 66 at 1 px.
        for (int i = 3; i >= 1; --i) {
            glow.setAlpha(22 * (4 - i));
            p.setPen(Qt::NoPen);
            p.setBrush(glow);
            p.drawRoundedRect(body.adjusted(-i, -i, i, i), radius + i, radius + i);
        }
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(isBusy ? kPillBusy : live ? kPillLive : kPillIdle));
    p.drawRoundedRect(body, radius, radius);

    const QRectF icon(body.left() + 14, body.center().y() - kPillIcon / 2.0, kPillIcon, kPillIcon);
    p.setBrush(Qt::white);
    if (isBusy) {
        const LiveSaveProgress* progress = goLive_->saveProgress();
        QPen ring(QColor(255, 255, 255, 70), 2.4);
        p.setPen(ring);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(icon.adjusted(1, 1, -1, -1));
        ring.setColor(Qt::white);
        ring.setCapStyle(Qt::RoundCap);
        p.setPen(ring);
        // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock. The arc
        // starts at the top and a negative span runs clockwise: a fraction of 0.25 gives -1440, a
        // quarter turn.
        if (progress && progress->value().fraction)
            p.drawArc(icon.adjusted(1, 1, -1, -1), 90 * 16, -int(*progress->value().fraction * 360 * 16));
        else
            p.drawArc(icon.adjusted(1, 1, -1, -1), -angle_ * 16, 100 * 16);
    } else if (live) {
        p.drawRoundedRect(icon.adjusted(2, 2, -2, -2), 2, 2);
    } else {
        QPainterPath play;
        play.moveTo(icon.left() + 3, icon.top() + 1);
        play.lineTo(icon.right() - 1, icon.center().y());
        play.lineTo(icon.left() + 3, icon.bottom() - 1);
        play.closeSubpath();
        p.drawPath(play);
    }
    p.setPen(Qt::white);
    p.setFont(goLivePillFont());
    const QRectF text(icon.right() + 10, body.top(), body.right() - icon.right() - 24, body.height());
    p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, label());
}
