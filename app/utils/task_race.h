#pragma once
// Waiting for a task with a time limit, and running a list of jobs a few at a time.
// Include only where needed: it brings in the coroutine headers.

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Fires once when the task it watches has ended.
class TaskSettle : public QObject {
    Q_OBJECT
public:
    bool done = false;
    void finish()
    {
        if (done)
            return;
        done = true;
        Q_EMIT settled();
    }
Q_SIGNALS:
    void settled();
};

namespace task_race_detail {
template <typename T>
QCoro::Task<void> watch(QCoro::Task<T> task, std::shared_ptr<TaskSettle> settle, std::shared_ptr<std::optional<T>> value)
{
    try {
        *value = co_await std::move(task);
    } catch (...) {
    }
    settle->finish();
}
} // namespace task_race_detail

// The task's value, or nothing when it failed or did not end within `limit`. Running
// out of time ends only the waiting: the task goes on and its value is dropped, so a
// task that holds a process must end it on its own.
template <typename T>
QCoro::Task<std::optional<T>> awaitWithin(QCoro::Task<T> task, std::chrono::milliseconds limit)
{
    auto settle = std::make_shared<TaskSettle>();
    auto value = std::make_shared<std::optional<T>>();
    // Started eagerly; dropping the handle lets it finish on its own.
    task_race_detail::watch<T>(std::move(task), settle, value);
    if (!settle->done)
        co_await qCoro(settle.get(), &TaskSettle::settled, limit);
    std::optional<T> copy = *value;
    co_return copy;
}

// Runs jobs 0..count-1 with at most `width` of them in flight, and ends when all ended.
inline QCoro::Task<void> forEachBounded(int count, int width, std::function<QCoro::Task<void>(int index)> job)
{
    auto next = std::make_shared<int>(0);
    auto worker = [](std::shared_ptr<int> next, int count, std::function<QCoro::Task<void>(int)> job) -> QCoro::Task<void> {
        while (*next < count) {
            const int index = (*next)++;
            try {
                auto step = job(index);
                co_await step;
            } catch (...) {
            }
        }
    };
    std::vector<QCoro::Task<void>> workers;
    for (int i = 0; i < std::min(width, count); ++i)
        workers.push_back(worker(next, count, job));
    for (auto& w : workers)
        co_await w;
}
