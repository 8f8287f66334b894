/*
 * Drives a pulse from one animation per loader and lets the placeholder boxes apply it themselves.
 * Each animation step stores an opacity in the loader and schedules a repaint; the boxes inside
 * then look up their loader and paint with that value. The animation is created on show and
 * deleted on hide.
 */
#include "app/widgets/skeleton_loader.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "app/config/app_theme.h"

SkeletonLoader::SkeletonLoader(QWidget* child, QWidget* parent)
    : QWidget(parent), child_(child)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child_);
}

double SkeletonLoader::opacity() const
{
    return opacity_;
}

void SkeletonLoader::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A second show event without a hide in between must not start another animation.
    if (anim_)
        return;
    anim_ = new QVariantAnimation(this);
    anim_->setStartValue(0.0);
    anim_->setEndValue(1.0);
    anim_->setDuration(1200);
    anim_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        // The boxes read the loader's opacity when they paint; no effect per loader.
        opacity_ = 0.35 + 0.65 * v.toDouble();
        // Updating the loader also repaints the see-through children on top of it, so the boxes
        // need no signal of their own.
        update();
    });
    // Forth and back: reverse the direction at each end.
    connect(anim_, &QVariantAnimation::finished, this, [this] {
        // A backward run starts from the end value, so each restart continues from where the last
        // run stopped, without a jump.
        anim_->setDirection(anim_->direction() == QAbstractAnimation::Forward ? QAbstractAnimation::Backward
                                                                              : QAbstractAnimation::Forward);
        anim_->start();
    });
    anim_->start();
}

void SkeletonLoader::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Clearing the pointer lets the next showEvent() build a new animation, which starts again at
    // 35%.
    delete anim_;
    anim_ = nullptr;
}

void SkeletonLoader::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
}

SkeletonBox::SkeletonBox(int width, int height, int radius, std::optional<QColor> colour, QWidget* parent)
    : QWidget(parent), radius_(radius), colour_(colour)
{
    if (width > 0)
        setFixedWidth(width);
    if (height > 0)
        setFixedHeight(height);
}

void SkeletonBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), radius_, radius_);
    // The nearest loader above wins; a box outside any loader is painted at full opacity.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* loader = qobject_cast<SkeletonLoader*>(w)) {
            p.setOpacity(loader->opacity());
            break;
        }
    p.fillPath(path, colour_.value_or(AppTheme::current().colors.outlineVariant));
}
