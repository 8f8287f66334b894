#pragma once

#include <QApplication>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

#include <cstdlib>
#include <exception>
#include <optional>
#include <string>

#include "support/test_paths.h"

namespace sessiontest {

// Points the data, cache and config roots of the application at a fresh folder, so
// stores, the token file and the per-user key of this test are its own.
class IsolatedHome {
public:
    IsolatedHome()
    {
        const std::string root = dir_.path().string();
        ::setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    }
    const testsupport::TempDir& dir() const { return dir_; }
    QString path(const std::string& name) const { return QString::fromStdString((dir_ / name).string()); }

private:
    testsupport::TempDir dir_;
};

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
