#pragma once

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <utility>

namespace testsupport {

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

} // namespace testsupport
