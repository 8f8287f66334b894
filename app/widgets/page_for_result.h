#pragma once

#include "app/widgets/navigator.h"

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <optional>

// Shows a full-window page that answers with a file path (or nothing) and waits for it:
// pushed on the context's page stack when there is one, else laid over the context's
// window. `Page` has a `finished` signal and `std::optional<QString> result()`.
template <typename Page>
QCoro::Task<std::optional<QString>> openPageForResult(Page* page, QWidget* context)
{
    QPointer<Page> watch(page);
    if (Navigator* nav = context ? Navigator::of(Navigator::pageOf(context)) : nullptr) {
        auto pushed = nav->pushForResult(page);
        const QVariant answer = co_await pushed;
        if (answer.typeId() == QMetaType::QString && !answer.toString().isEmpty())
            co_return answer.toString();
        co_return std::nullopt;
    }
    QWidget* window = context ? context->window() : nullptr;
    page->setParent(window);
    if (window)
        page->setGeometry(window->rect());
    page->show();
    page->raise();
    page->setFocus();
    co_await qCoro(page, &Page::finished);
    std::optional<QString> result = watch ? watch->result() : std::nullopt;
    if (watch)
        watch->deleteLater();
    co_return result;
}
