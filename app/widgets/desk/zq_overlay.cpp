/*
 * Covers a window with a painted backdrop and one card, and hands the answer to a coroutine. run()
 * places and shows the layer and waits for finished(); whatever closes the layer, its destructor
 * included, goes through finish(), which emits that signal once. The layer filters its window's
 * events to be placed again on each resize.
 */
#include "app/widgets/desk/zq_overlay.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

ZqOverlay::ZqOverlay(QWidget* context, QWidget* card, Placement placement, QColor backdrop)
    : QWidget(context ? context->window() : nullptr)
    , card_(card)
    , placement_(std::move(placement))
    , backdrop_(backdrop)
{
    setObjectName(QStringLiteral("zqOverlay"));
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    card_->setParent(this);
    if (parentWidget())
        parentWidget()->installEventFilter(this);
    hide();
}

ZqOverlay::~ZqOverlay()
{
    finish(std::nullopt);
}

void ZqOverlay::finish(std::optional<QVariant> result)
{
    if (finished_)
        return;
    // Set before hide() and the signal, so a nested call from either returns at once.
    finished_ = true;
    hide();
    emit finished(result);
}

void ZqOverlay::place()
{
    if (!parentWidget())
        return;
    setGeometry(parentWidget()->rect());
    card_->setGeometry(placement_(size(), card_));
}

QCoro::Task<std::optional<QVariant>> ZqOverlay::run(ZqOverlay* overlay)
{
    QPointer<ZqOverlay> guard(overlay);
    // Connected before the layer shows, so no way of closing is missed.
    QCoro::Task<std::optional<QVariant>> closed = [](ZqOverlay* o) -> QCoro::Task<std::optional<QVariant>> {
        // The layer comes in as a parameter, since a capture would die with the temporary lambda
        // while this coroutine is suspended.
        const std::optional<QVariant> result = co_await qCoro(o, &ZqOverlay::finished);
        co_return result;
    }(overlay);
    overlay->place();
    overlay->show();
    overlay->raise();
    overlay->card()->setFocus();
    // Without a focus widget in the card the layer takes the keys itself, so that Escape reaches
    // keyPressEvent().
    if (!overlay->card()->focusWidget())
        overlay->setFocus();
    const std::optional<QVariant> result = co_await std::move(closed);
    // The signal may resume this from inside finish(), so the layer is deleted later, not under
    // its own running method.
    if (guard)
        guard->deleteLater();
    co_return result;
}

ZqOverlay* ZqOverlay::topOf(QWidget* window)
{
    if (!window)
        return nullptr;
    const QObjectList& children = window->children();
    // raise() moves a widget to the end of its parent's children, so the search runs backwards.
    for (auto it = children.crbegin(); it != children.crend(); ++it)
        if (auto* o = qobject_cast<ZqOverlay*>(*it); o && !o->isFinished() && o->isVisible())
            return o;
    return nullptr;
}

bool ZqOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

void ZqOverlay::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), backdrop_);
    if (under_)
        under_(p);
}

void ZqOverlay::mousePressEvent(QMouseEvent* event)
{
    // Presses that the card's widgets ignore also arrive here, hence the geometry check.
    if (dismissable_ && !card_->geometry().contains(event->position().toPoint()))
        finish(std::nullopt);
}

void ZqOverlay::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        if (dismissable_)
            finish(std::nullopt);
        return;
    }
    QWidget::keyPressEvent(event);
}
