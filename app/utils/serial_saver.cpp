/*
 * Runs save jobs through one coroutine that loops until the single pending slot is empty.
 */
#include "app/utils/serial_saver.h"

#include <qcoro/qcorotask.h>

#include <utility>

struct SerialSaver::Queue {
    bool running = false;
    Job pending;
};

SerialSaver::SerialSaver()
    : queue_(std::make_shared<Queue>())
{
}

bool SerialSaver::running() const
{
    return queue_->running;
}

bool SerialSaver::waiting() const
{
    return static_cast<bool>(queue_->pending);
}

void SerialSaver::save(Job job)
{
    if (queue_->running) {
        queue_->pending = std::move(job);
        return;
    }
    drain(queue_, std::move(job));
}

QCoro::Task<void> SerialSaver::drain(std::shared_ptr<Queue> queue, Job first)
{
    // The task starts eagerly, so this is set before save() returns and a second save sees it.
    queue->running = true;
    Job job = std::move(first);
    while (job) {
        // A job reports its own failures; one that throws still lets the next one run.
        try {
            auto saving = job();
            co_await saving;
        } catch (...) {
        }
        // Taking the job empties the slot, so a save requested during its run can fill it again.
        job = std::exchange(queue->pending, Job());
    }
    queue->running = false;
}
