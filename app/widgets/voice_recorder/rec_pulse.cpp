/*
 * Paints two small widgets, a pulsing dot and a bar meter, each driven by a QVariantAnimation that
 * it owns as a child. The animations draw nothing themselves: a value change only calls update(),
 * and the paint code then reads the animation's current value. The meter keeps the levels it
 * glides from and to, and takes its bar count and shape from FloatingRecorderBar.
 */
#include "app/widgets/voice_recorder/rec_pulse.h"

#include "app/widgets/voice_recorder/floating_recorder_bar.h"

#include <QPainter>
#include <QVariantAnimation>

namespace {
const QColor kPulseLight(0xE5, 0x73, 0x73);
const QColor kPulseDark(0xD3, 0x2F, 0x2F);
const QColor kPulseNeutral(0x9E, 0x9E, 0x9E);
} // namespace

RecPulse::RecPulse(QWidget* parent) : QWidget(parent), ctrl_(new QVariantAnimation(this))
{
    setFixedSize(10, 10);
    ctrl_->setStartValue(0.0);
    // Start and end are both 0 with the peak halfway, so the endless loop restarts without a
    // colour jump.
    ctrl_->setKeyValueAt(0.5, 1.0);
    ctrl_->setEndValue(0.0);
    ctrl_->setDuration(1800);
    ctrl_->setLoopCount(-1);
    connect(ctrl_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    ctrl_->start();
}

void RecPulse::setActive(bool active)
{
    active_ = active;
    update();
}

QColor RecPulse::colour() const
{
    if (!active_)
        return kPulseNeutral;
    // t mixes each channel linearly: at t = 0.5 red is halfway between 0xE5 and 0xD3, which is
    // 0xDC.
    const double t = ctrl_->currentValue().toDouble();
    return QColor::fromRgbF(kPulseLight.redF() + (kPulseDark.redF() - kPulseLight.redF()) * t,
                            kPulseLight.greenF() + (kPulseDark.greenF() - kPulseLight.greenF()) * t,
                            kPulseLight.blueF() + (kPulseDark.blueF() - kPulseLight.blueF()) * t);
}

void RecPulse::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour());
    p.drawEllipse(rect());
}

RecLevelMeter::RecLevelMeter(QWidget* parent)
    : QWidget(parent), from_(FloatingRecorderBar::kLevels, 0.0), to_(FloatingRecorderBar::kLevels, 0.0), glide_(new QVariantAnimation(this))
{
    setFixedSize(FloatingRecorderBar::kLevels * 6, 36);
    glide_->setStartValue(0.0);
    glide_->setEndValue(1.0);
    glide_->setDuration(80);
    connect(glide_, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void RecLevelMeter::setLevels(const double* levels, int count, bool paused)
{
    // New levels may arrive mid-glide, so each bar restarts from where it has got to: 0.2 going to
    // 0.6 at t = 0.5 gives a new from_ of 0.4. With no glide running t is 1 and from_ takes the
    // old target.
    const double t = glide_->state() == QAbstractAnimation::Running ? glide_->currentValue().toDouble() : 1.0;
    for (int i = 0; i < count && i < to_.size(); ++i) {
        from_[i] = from_[i] + (to_[i] - from_[i]) * t;
        to_[i] = levels[i];
    }
    paused_ = paused;
    glide_->stop();
    glide_->start();
    update();
}

void RecLevelMeter::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const double t = glide_->state() == QAbstractAnimation::Running ? glide_->currentValue().toDouble() : 1.0;
    for (int i = 0; i < to_.size(); ++i) {
        const double level = to_[i];
        const double h = FloatingRecorderBar::barHeightFor(from_[i]) +
                         (FloatingRecorderBar::barHeightFor(level) - FloatingRecorderBar::barHeightFor(from_[i])) * t;
        QColor c = paused_ ? kPulseNeutral : kPulseDark;
        if (!paused_)
            c.setAlpha(FloatingRecorderBar::barAlphaFor(level));
        p.setBrush(c);
        // Each bar is centred in a 6 px slot: bar 2 spans x 13.5 to 16.5.
        p.drawRoundedRect(QRectF(1.5 + i * 6, (height() - h) / 2, 3, h), 2, 2);
    }
}
