#pragma once
// A step asked for any number of times during one event-loop turn that runs once, after
// the current event. The context object drops a pending run when it goes away.

#include <QObject>
#include <QTimer>

#include <utility>

class TurnOnce {
public:
    template<typename Step>
    void request(QObject* context, Step step)
    {
        if (queued_)
            return;
        queued_ = true;
        QTimer::singleShot(0, context, [this, step = std::move(step)]() mutable {
            queued_ = false;
            step();
        });
    }
    bool queued() const { return queued_; }

private:
    bool queued_ = false;
};
