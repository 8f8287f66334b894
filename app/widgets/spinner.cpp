/*
 * Draws a three-quarter arc that a timer turns by 12 degrees every 30 ms, so a full turn takes 30
 * ticks or about 0.9 s. The timer runs only between the show and hide events, so a hidden spinner
 * causes no repaints.
 */
#include "app/widgets/spinner.h"

#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include "app/config/app_theme.h"

Spinner::Spinner(int size, qreal stroke, QWidget* parent)
    : QWidget(parent)
    , timer_(new QTimer(this))
    , stroke_(stroke)
    , colour_(palette().color(QPalette::WindowText))
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    timer_->setInterval(30);
    connect(timer_, &QTimer::timeout, this, [this]() {
        angle_ = (angle_ + 12) % 360;
        update();
    });
}

void Spinner::setColour(const QColor& colour)
{
    colour_ = colour;
    update();
}

void Spinner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour_, stroke_, Qt::SolidLine, Qt::RoundCap));
    // Half the pen width plus a little slack keeps the stroke inside the widget.
    const qreal inset = stroke_ / 2 + 0.5;
    // drawArc counts in sixteenths of a degree, anticlockwise when positive; the negated start
    // angle makes the arc turn clockwise.
    p.drawArc(QRectF(rect()).adjusted(inset, inset, -inset, -inset), -angle_ * 16, 270 * 16);
}

void Spinner::showEvent(QShowEvent*)
{
    timer_->start();
}

void Spinner::hideEvent(QHideEvent*)
{
    timer_->stop();
}

QWidget* Spinner::centredPage(QWidget* parent)
{
    auto* page = new QWidget(parent);
    auto* v = new QVBoxLayout(page);
    auto* spinner = new Spinner(36, 3, page);
    spinner->setColour(AppTheme::current().colors.primary);
    v->addStretch(1);
    v->addWidget(spinner, 0, Qt::AlignCenter);
    v->addStretch(1);
    return page;
}
