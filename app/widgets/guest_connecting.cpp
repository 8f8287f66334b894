/*
 * Paints two small animated widgets: a plate with a progress ring, a number and a stage text, and
 * a dot that fades in and out. In both, a QVariantAnimation writes its current value into a member
 * and requests a repaint, and paintEvent() draws with that value. The badge's setters may be
 * called before it is shown: the values are kept, and the ring starts moving with the first show.
 */
#include "app/widgets/guest_connecting.h"

#include <QEasingCurve>
#include <QFontMetrics>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>

namespace {

const QColor kGuestAmber(0xFF, 0xB3, 0x00);

struct BadgeLook {
    int ring, number, stage, stageWidth;
    double pen;
};

BadgeLook badgeLook(bool compact)
{
    return compact ? BadgeLook{26, 9, 8, 84, 2.5} : BadgeLook{40, 13, 11, 150, 4.0};
}

} // namespace

GuestConnectingBadge::GuestConnectingBadge(bool compact, QWidget* parent)
    : QWidget(parent)
    , compact_(compact)
    , ring_(new QVariantAnimation(this))
{
    ring_->setDuration(400);
    ring_->setEasingCurve(QEasingCurve::OutCubic);
    connect(ring_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        shown_ = v.toDouble();
        update();
    });
    setAttribute(Qt::WA_TranslucentBackground);
    // The plate hugs its ring and text; a tile centres it instead of stretching it.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void GuestConnectingBadge::setProgress(int progress)
{
    const int clamped = std::clamp(progress, 0, 100);
    // The same value again would restart a running glide with a fresh 400 ms, so it is dropped
    // once the ring has started.
    if (clamped == progress_ && started_)
        return;
    progress_ = clamped;
    // Before the first show the value is only stored. Afterwards the number changes at once, while
    // the arc takes 400 ms to catch up.
    if (started_)
        animateTo(progress_ / 100.0);
    update();
}

void GuestConnectingBadge::setStage(const QString& stage)
{
    if (stage == stage_)
        return;
    stage_ = stage;
    updateGeometry();
    update();
}

void GuestConnectingBadge::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (started_)
        return;
    // The arc grows from nothing the first time the badge shows.
    started_ = true;
    shown_ = 0;
    animateTo(progress_ / 100.0);
}

// Starts from the fraction drawn now, so a glide cut short goes on without a jump: at 0.4 on the
// way to 0.5, setProgress(80) leads from 0.4 to 0.8.
void GuestConnectingBadge::animateTo(double fraction)
{
    ring_->stop();
    ring_->setStartValue(shown_);
    ring_->setEndValue(fraction);
    ring_->start();
}

QSize GuestConnectingBadge::sizeHint() const
{
    const BadgeLook look = badgeLook(compact_);
    QFont f = font();
    f.setPixelSize(look.stage);
    const QFontMetrics fm(f);
    const int pad = compact_ ? 6 : 10;
    // Two stage lines are reserved whatever the text, so the plate keeps its size as stages
    // change. Widths are 150 + 2 * 10 = 170 px, or 84 + 2 * 6 = 96 when compact. Of the three pads
    // in height, one lies above the ring, half of one between ring and text, and the rest below.
    return {look.stageWidth + 2 * pad, look.ring + 2 * fm.height() + 3 * pad};
}

void GuestConnectingBadge::paintEvent(QPaintEvent*)
{
    const BadgeLook look = badgeLook(compact_);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 150));
    p.drawRoundedRect(rect(), compact_ ? 8 : 12, compact_ ? 8 : 12);

    const int pad = compact_ ? 6 : 10;
    const QRectF ring((width() - look.ring) / 2.0, pad, look.ring, look.ring);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 255, 255, 50), look.pen));
    // A pen is centred on its path, so the path moves in by half the pen's width: with a 4 px pen
    // the 40 px ring follows a 36 px circle and stays inside its square.
    p.drawEllipse(ring.adjusted(look.pen / 2, look.pen / 2, -look.pen / 2, -look.pen / 2));
    p.setPen(QPen(kGuestAmber, look.pen, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock: 90 * 16 is
    // the top, and a negative span runs clockwise. A shown_ of 0.25 spans -1440, a quarter turn.
    p.drawArc(ring.adjusted(look.pen / 2, look.pen / 2, -look.pen / 2, -look.pen / 2), 90 * 16, -int(shown_ * 360 * 16));

    QFont number = font();
    number.setPixelSize(look.number);
    number.setBold(true);
    p.setFont(number);
    p.setPen(kGuestAmber);
    p.drawText(ring, Qt::AlignCenter, QString::number(progress_));

    QFont stage = font();
    stage.setPixelSize(look.stage);
    p.setFont(stage);
    const QFontMetrics fm(stage);
    const QRectF textBox((width() - look.stageWidth) / 2.0, ring.bottom() + pad / 2.0, look.stageWidth, 2 * fm.height());
    // Two lines at most, the second cut with an ellipsis.
    const QString text = stage_;
    const QStringList words = text.split(QLatin1Char(' '));
    QString line1, rest;
    // Once one word has gone to rest, the later ones follow even if they would still fit, which
    // keeps the word order.
    for (const QString& w : words) {
        const QString trial = line1.isEmpty() ? w : line1 + QLatin1Char(' ') + w;
        if (rest.isEmpty() && fm.horizontalAdvance(trial) <= look.stageWidth)
            line1 = trial;
        else
            rest += (rest.isEmpty() ? QString() : QStringLiteral(" ")) + w;
    }
    // The first word alone is wider than the line, or there is no text. The whole text is then cut
    // to one line, and rest is emptied so that it is not drawn twice.
    if (line1.isEmpty()) {
        line1 = fm.elidedText(text, Qt::ElideRight, look.stageWidth);
        rest.clear();
    }
    const QString line2 = fm.elidedText(rest, Qt::ElideRight, look.stageWidth);
    p.drawText(QRectF(textBox.left(), textBox.top(), textBox.width(), fm.height()), Qt::AlignHCenter | Qt::AlignVCenter, line1);
    if (!line2.isEmpty())
        p.drawText(QRectF(textBox.left(), textBox.top() + fm.height(), textBox.width(), fm.height()),
                   Qt::AlignHCenter | Qt::AlignVCenter, line2);
}

GuestPulsingDot::GuestPulsingDot(int diameter, QWidget* parent)
    : QWidget(parent)
    , diameter_(diameter)
    , pulse_(new QVariantAnimation(this))
{
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TranslucentBackground);
    // 700 ms from faint to full, eased, and 700 ms back the same way.
    pulse_->setDuration(700);
    pulse_->setStartValue(0.2);
    pulse_->setEndValue(1.0);
    pulse_->setEasingCurve(QEasingCurve::InOutSine);
    connect(pulse_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        alpha_ = v.toDouble();
        update();
    });
    // Turning round after each run makes an endless cycle of 1400 ms. A backward start begins at
    // the end value, so the fade has no jump.
    connect(pulse_, &QVariantAnimation::finished, this, [this] {
        pulse_->setDirection(pulse_->direction() == QAbstractAnimation::Forward ? QAbstractAnimation::Backward
                                                                                : QAbstractAnimation::Forward);
        pulse_->start();
    });
}

void GuestPulsingDot::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Hiding does not stop the pulse, so a later show leaves a running one in its phase.
    if (pulse_->state() != QAbstractAnimation::Running)
        pulse_->start();
}

void GuestPulsingDot::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    QColor c = kGuestAmber;
    c.setAlphaF(float(std::clamp(alpha_, 0.0, 1.0)));
    p.setBrush(c);
    p.drawEllipse(QRectF(0, 0, diameter_, diameter_));
}
