#include "app/widgets/glass_container.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QVBoxLayout>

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

    // Soft shadow: a few widening, fading rounded rectangles below the panel.
    for (int i = kShadow; i >= 1; --i) {
        QPainterPath s;
        s.addRoundedRect(panel.adjusted(-i * 0.5, i * 0.8, i * 0.5, i * 0.8), radius_ + i * 0.5, radius_ + i * 0.5);
        p.fillPath(s, QColor(0, 0, 0, dark ? 14 : 8));
    }

    QPainterPath path;
    path.addRoundedRect(panel, radius_, radius_);
    QLinearGradient g(panel.topLeft(), panel.bottomLeft());
    g.setColorAt(0, dark ? QColor(0xFF3A3A3Cu) : QColor(0xFFEEEEF0u));
    g.setColorAt(1, dark ? QColor(0xFF2C2C2Eu) : QColor(0xFFDCDCE0u));
    p.fillPath(path, g);
    p.setPen(QPen(QColor(255, 255, 255, dark ? 38 : 140), 1));
    p.drawPath(path);
    // The faint light line along the top edge.
    p.setPen(QPen(QColor(255, 255, 255, dark ? 46 : 200), 1));
    p.drawLine(QPointF(panel.left() + radius_, panel.top() + 1), QPointF(panel.right() - radius_, panel.top() + 1));
}
