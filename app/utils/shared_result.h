#pragma once
// One result awaited by several callers: the first caller starts the work, the others
// wait for the same outcome, and all are completed together. Include only from sources.

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <QObject>

#include <memory>
#include <optional>

class SharedResultSignal : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void done();
};

template <typename T>
class SharedResult {
public:
    // Starts `work` and keeps its result for every waiter.
    explicit SharedResult(QCoro::Task<T> work) : state_(std::make_shared<State>())
    {
        run(state_, std::move(work));
    }
    bool finished() const { return state_->value.has_value(); }

    QCoro::Task<T> wait() const
    {
        auto state = state_;
        if (!state->value) {
            auto ending = qCoro(&state->signal, &SharedResultSignal::done);
            co_await ending;
        }
        T copy = *state->value;
        co_return copy;
    }

private:
    struct State {
        std::optional<T> value;
        SharedResultSignal signal;
    };
    static QCoro::Task<void> run(std::shared_ptr<State> state, QCoro::Task<T> work)
    {
        T value = co_await std::move(work);
        state->value = std::move(value);
        Q_EMIT state->signal.done();
    }
    std::shared_ptr<State> state_;
};
