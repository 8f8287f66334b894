/*
 * Shows a widget as a modal card inside a ZqOverlay and hands back its result through a coroutine.
 * run() suspends until the overlay finishes, and close() is the card's own way to finish it.
 */
#include "app/widgets/desk/zq_card.h"

#include "app/config/zq_colors.h"
#include "app/widgets/desk/zq_overlay.h"
#include "app/widgets/desk/zq_text.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <algorithm>

ZqCard::ZqCard(QWidget* parent)
    : QWidget(parent)
{
}

void ZqCard::close(std::optional<QVariant> result)
{
    if (overlay_)
        overlay_->finish(std::move(result));
}

void ZqCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), 16, 16);
    p.fillPath(card, ZqText::color(ZqColors::of(this).panel));
}

QCoro::Task<std::optional<QVariant>> ZqCard::run(QWidget* at, ZqCard* card, std::function<QSize(QSize window)> size)
{
    // The opener may be destroyed while the coroutine waits, so it is tracked and not kept as a
    // raw pointer.
    QPointer<QWidget> opener(at);
    auto placement = [size](const QSize& area, QWidget*) {
        const QSize want = size(area);
        // Leaves 16 px on each side: a 400 px wish in a 300 px window gives 268.
        const int w = std::min(want.width(), std::max(0, area.width() - 2 * 16));
        const int h = std::min(want.height(), std::max(0, area.height() - 2 * 16));
        return QRect((area.width() - w) / 2, (area.height() - h) / 2, w, h);
    };
    auto* overlay = new ZqOverlay(at, card, placement, QColor(0, 0, 0, 0x8A));
    // Set before the overlay runs, so close() works from the moment the card is up.
    card->overlay_ = overlay;
    QPointer<ZqCard> self(card);
    auto task = ZqOverlay::run(overlay);
    std::optional<QVariant> result = co_await task;
    // The card itself may be gone by now; if it lives on, isOpen() must turn false.
    if (self)
        self->overlay_ = nullptr;
    // Without the opener the result is dropped, even when the card closed with one.
    if (!opener)
        co_return std::nullopt;
    co_return result;
}
