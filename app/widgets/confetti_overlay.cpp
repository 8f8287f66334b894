/*
 * Animates randomly made pieces over the parent view. start() draws the particles and runs one
 * clock value up to 1; each tick goes through setValue(), which asks for a repaint, and
 * paintEvent() computes every position from the particle's fixed starting values and the clock.
 * Particles therefore never change between frames, and at 1 nothing is painted.
 */
#include "app/widgets/confetti_overlay.h"

#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {
const QRgb kConfettiPalette[] = {0xFFFF6B6B, 0xFF4ECDC4, 0xFFFFE66D, 0xFF95E1D3, 0xFFF38181, 0xFFAA96DA,
                                 0xFFFCBF49, 0xFF45B7D1, 0xFFFF85A1, 0xFF7BF1A8, 0xFFFF9A76, 0xFF6C5CE7};
}

ConfettiOverlay::ConfettiOverlay(QWidget* parent) : QWidget(parent), animation_(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("confettiOverlay"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    animation_->setDuration(kDurationMs);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setValue(v.toDouble()); });
}

void ConfettiOverlay::start()
{
    QRandomGenerator* rng = QRandomGenerator::global();
    particles_.clear();
    for (int i = 0; i < kCount; ++i) {
        const auto u = [&] { return rng->generateDouble(); };
        Particle p;
        p.x = u();
        // Between 0.1 and 0.6 of the height above the top edge, so the pieces enter one after
        // another.
        p.y = -0.1 - 0.5 * u();
        p.drift = (u() - 0.5) * 0.4;
        p.fall = 0.3 + 0.5 * u();
        // The bound is the palette's length; change them together.
        p.color = QColor::fromRgba(kConfettiPalette[rng->bounded(12)]);
        p.size = 4 + 8 * u();
        p.aspect = 0.3 + 0.7 * u();
        p.rotation = 2 * M_PI * u();
        p.spin = (u() - 0.5) * 12;
        particles_.push_back(p);
    }
    animation_->stop();
    // A run interrupted at 0.4 goes on from there for 5000 * 0.6 = 3000 ms, which keeps the pace;
    // a finished one starts again at 0.
    animation_->setStartValue(t_ >= 1 ? 0.0 : t_);
    animation_->setDuration(int(kDurationMs * (1 - (t_ >= 1 ? 0.0 : t_))));
    animation_->start();
}

void ConfettiOverlay::reset()
{
    animation_->stop();
    particles_.clear();
    t_ = 0;
    update();
}

double ConfettiOverlay::opacityAt(double t)
{
    if (t < 0.7)
        return 1.0;
    // For example, t = 0.85 gives 0.15 / 0.3 = 0.5.
    return std::clamp((1.0 - t) / 0.3, 0.0, 1.0);
}

void ConfettiOverlay::setValue(double t)
{
    if (t == t_)
        return;
    t_ = t;
    update();
}

void ConfettiOverlay::paintEvent(QPaintEvent*)
{
    if (particles_.empty() || t_ >= 1)
        return;
    const double opacity = opacityAt(t_);
    if (opacity <= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const double w = width(), h = height();
    for (const Particle& c : particles_) {
        // Positions are fractions of the widget's size, and the squared term speeds up the fall: y
        // = -0.1 and fall = 0.5 at t = 0.5 give -0.1 + 0.25 + 0.15 = 0.3 of the height.
        const double y = (c.y + c.fall * t_ + 0.6 * t_ * t_) * h;
        // Pieces are at most 12 pixels long, so the margin of 20 skips only those wholly out of
        // view.
        if (y > h + 20)
            continue;
        const double x = (c.x + c.drift * t_) * w;
        if (x < -20 || x > w + 20)
            continue;
        QColor color = c.color;
        color.setAlphaF(opacity);
        p.save();
        p.translate(x, y);
        // The angle is kept in radians and QPainter takes degrees; the rectangle below is centred
        // on the origin, so each piece turns about its middle.
        p.rotate((c.rotation + c.spin * t_) * 180.0 / M_PI);
        QPainterPath path;
        path.addRoundedRect(QRectF(-c.size / 2, -c.size * c.aspect / 2, c.size, c.size * c.aspect), 1.5, 1.5);
        p.fillPath(path, color);
        p.restore();
    }
}
