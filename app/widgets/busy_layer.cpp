/*
 * Covers the parent widget while an action runs and stays hidden otherwise. No layout holds this
 * layer, so setBusy and the event filter on the parent copy the parent's size to it. The input
 * handlers accept their events, as an ignored one would travel on to the parent.
 */
#include "app/widgets/busy_layer.h"

#include "app/widgets/spinner.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QWheelEvent>

BusyLayer::BusyLayer(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("busyLayer"));
    setFocusPolicy(Qt::StrongFocus);
    auto* column = new QVBoxLayout(this);
    auto* spinner = new Spinner(40, 4, this);
    spinner->setColour(Qt::white);
    column->addWidget(spinner, 0, Qt::AlignCenter);
    parent->installEventFilter(this);
    setGeometry(parent->rect());
    hide();
}

// Calls are not counted: a single false hides the layer after any number of trues. Raising puts it
// over siblings made later, and the focus brings the keys here.
void BusyLayer::setBusy(bool busy)
{
    setGeometry(parentWidget()->rect());
    setVisible(busy);
    if (busy) {
        raise();
        setFocus();
    }
}

bool BusyLayer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return false;
}

void BusyLayer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 66)); // 26 % of 255
}

void BusyLayer::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void BusyLayer::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

void BusyLayer::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
}

void BusyLayer::wheelEvent(QWheelEvent* event)
{
    event->accept();
}

void BusyLayer::keyPressEvent(QKeyEvent* event)
{
    event->accept();
}
