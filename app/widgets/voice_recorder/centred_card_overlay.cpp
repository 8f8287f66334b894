/*
 * Shows a dimmed layer over a whole window with a centred card that callers fill through its
 * layout. run() shows the layer and waits for the finished signal, which finish() emits once,
 * whether it is called by the card's content, by Escape or by a click outside the card. An event
 * filter on the window keeps the layer and card fitted when it is resized.
 */
#include "app/widgets/voice_recorder/centred_card_overlay.h"

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {
// The card paints its own rounded background so the dimmed window shows at its corners.
class CentredCard : public QWidget {
public:
    CentredCard(QWidget* parent, int radius) : QWidget(parent), radius_(radius) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), radius_, radius_);
        p.fillPath(path, palette().color(QPalette::Window));
    }

private:
    int radius_;
};
} // namespace

// The parent is the context's top-level window, not the context itself, so the dimming covers
// everything in it.
CentredCardOverlay::CentredCardOverlay(QWidget* context, QSize maxSize, int radius)
    : QWidget(context ? context->window() : nullptr), maxSize_(maxSize), radius_(radius)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    card_ = new CentredCard(this, radius);
    card_->setObjectName(QStringLiteral("centredCard"));
    body_ = new QVBoxLayout(card_);
    body_->setContentsMargins(0, 0, 0, 0);
    if (parentWidget())
        parentWidget()->installEventFilter(this);
    hide();
}

void CentredCardOverlay::place()
{
    if (!parentWidget())
        return;
    setGeometry(parentWidget()->rect());
    // Leaves at least 16 px on each side. With an 800x500 window and a maximum of 600x700, the
    // room is 768x468, so the card is 600x468 at (100, 16).
    const QSize room = size() - QSize(32, 32);
    const QSize cardSize(std::min(maxSize_.width(), room.width()), std::min(maxSize_.height(), room.height()));
    card_->setGeometry(QRect(QPoint((width() - cardSize.width()) / 2, (height() - cardSize.height()) / 2), cardSize));
}

void CentredCardOverlay::finish(int result)
{
    if (finished_)
        return;
    finished_ = true;
    hide();
    emit finished(result);
}

QCoro::Task<int> CentredCardOverlay::run(CentredCardOverlay* overlay)
{
    // The wait begins before the overlay is shown, so an early finish is not missed. The overlay
    // is a parameter, not a capture, because captures die with the temporary lambda while the
    // coroutine is still suspended.
    QCoro::Task<int> closed = [](CentredCardOverlay* o) -> QCoro::Task<int> {
        const int result = co_await qCoro(o, &CentredCardOverlay::finished);
        co_return result;
    }(overlay);
    overlay->place();
    overlay->show();
    overlay->raise();
    overlay->setFocus();
    const int result = co_await std::move(closed);
    // Deferred, since finish() may still be running on this object when the wait ends.
    overlay->deleteLater();
    co_return result;
}

bool CentredCardOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

void CentredCardOverlay::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 120));
}

void CentredCardOverlay::mousePressEvent(QMouseEvent* event)
{
    // Presses that the card's content ignores propagate up to here, so the position decides
    // whether the click was really outside.
    if (!card_->geometry().contains(event->position().toPoint()))
        finish(-1);
}

void CentredCardOverlay::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        finish(-1);
        return;
    }
    QWidget::keyPressEvent(event);
}
