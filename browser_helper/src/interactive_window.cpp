/*
 * Paints the last picture it was given over its whole area and sends copies of its input events to
 * another widget. setPicture only stores the picture; a timer asks for the repaints. Mouse and
 * wheel positions are rescaled from window to page on the way. The target is asked for anew at
 * each event, so it may change or be missing, in which case the event is dropped.
 */
#include "interactive_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>
#include <cmath>

InteractiveWindow::InteractiveWindow(std::function<QWidget*()> target, QSize pageSize, std::function<void()> onClosed)
    : target_(std::move(target)), pageSize_(pageSize), onClosed_(std::move(onClosed))
{
    setWindowTitle(QStringLiteral("Browser source"));
    // Promises Qt that paintEvent covers the whole area, as both of its branches do; Qt then does
    // not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    resize(pageSize);
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this] { update(); });
    // Asks for about 25 repaints a second (1000 / 40), whatever the page's frame rate.
    timer->start(40);
}

void InteractiveWindow::setPicture(const QImage& picture)
{
    picture_ = picture;
}

void InteractiveWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (picture_.isNull()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect(), picture_);
}

QPointF InteractiveWindow::toPage(QPointF pos) const
{
    if (width() <= 0 || height() <= 0)
        return pos;
    // In a 400 wide window on an 800 wide page, x 100 becomes 100 * 800 / 400 = 200; each axis
    // scales on its own.
    return QPointF(std::round(pos.x() * pageSize_.width() / width()), std::round(pos.y() * pageSize_.height() / height()));
}

void InteractiveWindow::forwardMouse(QMouseEvent* event)
{
    QWidget* target = target_();
    if (!target)
        return;
    const QPointF pos = toPage(event->position());
    QMouseEvent forwarded(event->type(), pos, target->mapToGlobal(pos), event->button(), event->buttons(),
                          event->modifiers());
    QApplication::sendEvent(target, &forwarded);
}

void InteractiveWindow::mousePressEvent(QMouseEvent* event)
{
    setFocus();
    forwardMouse(event);
}

void InteractiveWindow::mouseReleaseEvent(QMouseEvent* event)
{
    forwardMouse(event);
}

void InteractiveWindow::mouseMoveEvent(QMouseEvent* event)
{
    forwardMouse(event);
}

void InteractiveWindow::wheelEvent(QWheelEvent* event)
{
    QWidget* target = target_();
    if (!target)
        return;
    const QPointF pos = toPage(event->position());
    QWheelEvent forwarded(pos, target->mapToGlobal(pos), event->pixelDelta(), event->angleDelta(), event->buttons(),
                          event->modifiers(), event->phase(), event->inverted());
    QApplication::sendEvent(target, &forwarded);
}

void InteractiveWindow::keyPressEvent(QKeyEvent* event)
{
    if (QWidget* target = target_()) {
        QKeyEvent forwarded(event->type(), event->key(), event->modifiers(), event->text(), event->isAutoRepeat(),
                            ushort(event->count()));
        QApplication::sendEvent(target, &forwarded);
    }
}

void InteractiveWindow::keyReleaseEvent(QKeyEvent* event)
{
    // The copy takes its type from the event, so a release stays a release.
    keyPressEvent(event);
}

void InteractiveWindow::closeEvent(QCloseEvent* event)
{
    event->accept();
    // The callback may take this window out of its owner's hands, so nothing here touches it
    // afterwards.
    if (onClosed_)
        onClosed_();
}
