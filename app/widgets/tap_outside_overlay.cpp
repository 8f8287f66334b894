/*
 * Lays a dimmed sheet with a card over a whole window and closes it when the user clicks beside
 * the card or presses Escape. Both ways lead to dismiss, which mayDismiss can refuse;
 * dismissQuietly does not ask it. closing_ lets only the first of these calls through, so the
 * signals are sent once. fit places the card when the overlay is presented, when the window is
 * resized and when the card's layout changes.
 */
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
    card_->installEventFilter(this);
    if (parentWidget())
        parentWidget()->installEventFilter(this);
    // Lives on the window, so it must not outlive the screen that opened it.
    if (host && host != parentWidget())
        connect(host, &QObject::destroyed, this, [this] { dismissQuietly(); });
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
    // A width set with setCardWidth shows up as the card's maximum width; without one the size
    // hint counts.
    const int w = card_->maximumWidth() < QWIDGETSIZE_MAX ? card_->maximumWidth() : card_->sizeHint().width();
    // Wrapped texts need the height for the card's width, not the plain size hint.
    int h = card_->hasHeightForWidth() ? card_->heightForWidth(w) : card_->sizeHint().height();
    // Leaves 20 px above and below: in a 600 px window a card wanting 700 gets 560 and starts at
    // 20.
    h = qMin(qMax(h, card_->minimumSizeHint().height()), height() - 40);
    card_->setGeometry((width() - w) / 2, qMax(20, (height() - h) / 2), w, h);
}

bool TapOutsideOverlay::eventFilter(QObject* watched, QEvent* event)
{
    // The window resized, or the card's content changed (a list filled in).
    if ((watched == parentWidget() && event->type() == QEvent::Resize) || (watched == card_ && event->type() == QEvent::LayoutRequest))
        fit();
    return QWidget::eventFilter(watched, event);
}

void TapOutsideOverlay::mousePressEvent(QMouseEvent* event)
{
    // A press on the card's bare ground reaches this handler too, since QFrame leaves it to its
    // parent, hence the test.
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
    if (closing_ || !mayDismiss())
        return;
    // Set before the signals, so a slot that closes the overlay again finds nothing to do.
    closing_ = true;
    emit dismissed();
    emit closed();
    close();
}

void TapOutsideOverlay::dismissQuietly()
{
    if (closing_)
        return;
    closing_ = true;
    emit closed();
    close();
}
