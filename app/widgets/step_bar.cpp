/*
 * Paints a row of progress segments and fades those whose colour changes when the step moves.
 * setStep keeps the old step beside the new one, and paintEvent blends between the two states with
 * the animation's value.
 */
#include "app/widgets/step_bar.h"

#include <QPainter>
#include <QVariantAnimation>

#include "app/config/app_theme.h"

StepBar::StepBar(int count, QWidget* parent)
    : QWidget(parent)
    , count_(count)
    , fade_(new QVariantAnimation(this))
{
    setFixedHeight(5);
    fade_->setDuration(250);
    fade_->setStartValue(0.0);
    fade_->setEndValue(1.0);
    connect(fade_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void StepBar::setStep(int step)
{
    if (step == step_)
        return;
    previous_ = step_;
    step_ = step;
    // start() does nothing on a running animation, so it is stopped first to begin again at 0.
    fade_->stop();
    fade_->start();
}

void StepBar::paintEvent(QPaintEvent*)
{
    const ThemeColors& c = AppTheme::current().colors;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // With no fade running, the new step's colours are shown in full.
    const double t = fade_->state() == QAbstractAnimation::Running ? fade_->currentValue().toDouble() : 1.0;
    const double gap = 6;
    // Four segments in 318 px leave 300 px after three gaps, so 75 px each.
    const double w = (width() - gap * (count_ - 1)) / count_;
    for (int i = 0; i < count_; ++i) {
        // Going from step 1 to 2, only segment 2 has differing ends and fades; going back, it
        // fades the other way.
        const QColor from = i <= previous_ ? c.primary : c.outlineVariant;
        const QColor to = i <= step_ ? c.primary : c.outlineVariant;
        const QColor mixed = QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * t, from.greenF() + (to.greenF() - from.greenF()) * t,
                                              from.blueF() + (to.blueF() - from.blueF()) * t);
        p.setBrush(mixed);
        p.drawRoundedRect(QRectF(i * (w + gap), 0, w, height()), 2.5, 2.5);
    }
}
