#include "app/widgets/glass_container.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

#include "app/config/app_theme.h"

namespace {
constexpr int kShadow = 6; // room below the panel for its shadow
} // namespace

GlassContainer::GlassContainer(QWidget* child, int padding, QMargins margin, int radius, QWidget* parent)
    : QWidget(parent), child_(child), radius_(radius), margin_(margin)
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(margin.left() + padding, margin.top() + padding, margin.right() + padding,
                               margin.bottom() + padding + kShadow);
    if (child_) {
        child_->setParent(this);
        layout->addWidget(child_);
    }
}

void GlassContainer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Children keep a transparent background inside the padding, so the rounded corners
    // stay visible; a child that fills the panel (no padding) is masked to them.
    if (child_ && child_->geometry().size() == rect().marginsRemoved(margin_).adjusted(0, 0, 0, -kShadow).size()) {
        QPainterPath path;
        path.addRoundedRect(QRectF(child_->rect()), radius_, radius_);
        child_->setMask(QRegion(path.toFillPolygon().toPolygon()));
    }
}

void GlassContainer::setDarkLook(std::optional<bool> dark)
{
    darkLook_ = dark;
    update();
}

void GlassContainer::paintEvent(QPaintEvent*)
{
    const bool dark = darkLook_.value_or(AppTheme::current().colors.dark);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF panel = QRectF(rect().marginsRemoved(margin_)).adjusted(0.5, 0.5, -0.5, -0.5 - kShadow);

    // Soft shadow 4 below the panel, blur 10: rings of the panel's outline, each adding
    // a share of the shadow's strength, widening to half the blur.
    constexpr double kShadowDown = 4, kShadowBlur = 10;
    const double shadowAlpha = dark ? 0.40 : 0.10;
    const int rings = int(kShadowBlur / 2);
    const QRectF shadow = panel.translated(0, kShadowDown);
    for (int i = rings; i >= 0; --i) {
        QPainterPath s;
        const double grow = kShadowBlur / 2 * double(i) / rings;
        s.addRoundedRect(shadow.adjusted(-grow, -grow, grow, grow), radius_ + grow, radius_ + grow);
        p.fillPath(s, QColor(0, 0, 0, int(255 * shadowAlpha / (rings + 1))));
    }

    QPainterPath path;
    path.addRoundedRect(panel, radius_, radius_);
    QLinearGradient g(panel.topLeft(), panel.bottomLeft());
    g.setColorAt(0, dark ? QColor(0xFF3A3A3Cu) : QColor(0xFFEEEEF0u));
    g.setColorAt(1, dark ? QColor(0xFF2C2C2Eu) : QColor(0xFFDCDCE0u));
    p.fillPath(path, g);
    p.setPen(QPen(QColor(255, 255, 255, int(255 * (dark ? 0.08 : 0.60))), 0.8));
    p.drawPath(path);
    // The light line along the top edge, 8 in from both ends, fading out towards them.
    const QRectF line(panel.left() + 8, panel.top(), std::max(0.0, panel.width() - 16), 1.2);
    QLinearGradient light(line.topLeft(), line.topRight());
    const std::array<double, 4> stops = dark ? std::array<double, 4>{0, .20, .25, 0} : std::array<double, 4>{0, .70, .80, 0};
    for (int i = 0; i < 4; ++i)
        light.setColorAt(i / 3.0, QColor(255, 255, 255, int(255 * stops[i])));
    p.fillRect(line, light);
}
