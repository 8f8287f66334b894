#pragma once

#include <QApplication>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <string>

#include "support/isolated_home.h"

namespace sessiontest {

using testsupport::IsolatedHome;

namespace detail {
template <typename T>
QCoro::Task<std::optional<T>> catching(QCoro::Task<T> task, std::exception_ptr* error)
{
    try {
        co_return co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
    co_return std::nullopt;
}

inline QCoro::Task<bool> catchingVoid(QCoro::Task<void> task, std::exception_ptr* error)
{
    try {
        co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
    co_return true;
}
} // namespace detail

// Runs a task to its end on a nested event loop and passes its failure on. (waitFor
// alone never returns when the task fails.)
template <typename T>
T run(QCoro::Task<T>&& task)
{
    std::exception_ptr error;
    QCoro::Task<std::optional<T>> wrapped = detail::catching<T>(std::move(task), &error);
    std::optional<T> result = QCoro::waitFor(std::move(wrapped));
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}

inline void run(QCoro::Task<void>&& task)
{
    std::exception_ptr error;
    QCoro::Task<bool> wrapped = detail::catchingVoid(std::move(task), &error);
    QCoro::waitFor(std::move(wrapped));
    if (error)
        std::rethrow_exception(error);
}

// Runs `action` on the first visible top-level widget of type T with that object name,
// as soon as one appears (checked every 10 ms, for at most 10 s).
template <typename T>
void whenShown(const char* objectName, std::function<void(T*)> action)
{
    auto* timer = new QTimer(QCoreApplication::instance());
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [=]() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* d = qobject_cast<T*>(w);
            if (d && d->objectName() == QLatin1String(objectName) && d->isVisible()) {
                timer->stop();
                timer->deleteLater();
                action(d);
                return;
            }
        }
        if (++*tries > 1000) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(10);
}

} // namespace sessiontest
