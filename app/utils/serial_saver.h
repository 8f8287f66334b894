#pragma once

#include <qcoro/qcorofwd.h>

#include <functional>
#include <memory>

// Runs saves one after another, never two at once: a save asked for while one runs
// waits, and of several such waiting saves only the last is kept, since it holds the
// newest state. So two drops made during a hanging save give two saves in all, and
// the order stored last is the order shown last. The queue outlives its owner, so a
// save that ends after the owner went touches nothing freed.
class SerialSaver {
public:
    using Job = std::function<QCoro::Task<void>()>;

    SerialSaver();
    void save(Job job);
    bool running() const;
    bool waiting() const;

private:
    struct Queue;
    static QCoro::Task<void> drain(std::shared_ptr<Queue> queue, Job first);

    std::shared_ptr<Queue> queue_;
};
