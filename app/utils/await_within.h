#pragma once
// Include only from sources: it brings in QCoro and QFuture.

#include <QFuture>
#include <QPromise>
#include <QTimer>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>

// Awaits `task` for at most `ms` milliseconds: its value, or nothing when the time ran
// out first. The task itself goes on; what it gives later is dropped. Its failure
// reaches the caller when it comes in time.
template <typename T>
QCoro::Task<std::optional<T>> awaitWithin(QCoro::Task<T> task, int ms)
{
    struct State {
        std::optional<T> value;
        std::exception_ptr error;
        QPromise<void> promise;
        bool over = false;
        void end()
        {
            if (!over) {
                over = true;
                promise.finish();
            }
        }
    };
    auto state = std::make_shared<State>();
    state->promise.start();
    QFuture<void> done = state->promise.future();
    [](std::shared_ptr<State> s, QCoro::Task<T> t) -> QCoro::Task<void> {
        try {
            T value = co_await std::move(t);
            if (!s->over)
                s->value = std::move(value);
        } catch (...) {
            if (!s->over)
                s->error = std::current_exception();
        }
        s->end();
    }(state, std::move(task));
    QTimer::singleShot(ms, [state] { state->end(); });
    if (!done.isFinished())
        co_await done;
    if (state->error)
        std::rethrow_exception(state->error);
    std::optional<T> value = state->value;
    co_return value;
}
