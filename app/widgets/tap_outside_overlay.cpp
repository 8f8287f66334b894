#include "app/widgets/tap_outside_overlay.h"

#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

TapOutsideOverlay::TapOutsideOverlay(QWidget* host)
    : QWidget(host ? host->window() : nullptr)
{
    setObjectName(QStringLiteral("tapOutsideOverlay"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    card_ = new QFrame(this);
    card_->setObjectName(QStringLiteral("overlayCard"));
    card_->setStyleSheet(QStringLiteral("#overlayCard{background:palette(window);border-radius:14px;}"));
    column_ = new QVBoxLayout(card_);
    column_->setContentsMargins(20, 18, 20, 14);
    column_->setSpacing(10);
    if (parentWidget())
        parentWidget()->installEventFilter(this);
    hide();
}

void TapOutsideOverlay::setCardWidth(int width)
{
    card_->setFixedWidth(width);
}

void TapOutsideOverlay::present()
{
    fit();
    show();
    raise();
    setFocus();
}

void TapOutsideOverlay::fit()
{
    if (parentWidget())
        setGeometry(parentWidget()->rect());
    card_->adjustSize();
    const QSize cardSize = card_->sizeHint().expandedTo(card_->minimumSize());
    const int w = card_->maximumWidth() < QWIDGETSIZE_MAX ? card_->maximumWidth() : cardSize.width();
    const int h = qMin(cardSize.height(), height() - 40);
    card_->setGeometry((width() - w) / 2, qMax(20, (height() - h) / 2), w, h);
}

bool TapOutsideOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        fit();
    return QWidget::eventFilter(watched, event);
}

void TapOutsideOverlay::mousePressEvent(QMouseEvent* event)
{
    if (!card_->geometry().contains(event->position().toPoint()))
        dismiss();
}

void TapOutsideOverlay::clickAt(const QPoint& windowPos)
{
    const QPoint local = mapFrom(window(), windowPos);
    if (!card_->geometry().contains(local))
        dismiss();
}

void TapOutsideOverlay::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TapOutsideOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 110));
}

void TapOutsideOverlay::dismiss()
{
    if (closing_)
        return;
    closing_ = true;
    emit dismissed();
    close();
}

void TapOutsideOverlay::dismissQuietly()
{
    if (closing_)
        return;
    closing_ = true;
    close();
}
