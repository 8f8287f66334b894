/*
 * Runs posted closures one after another on a worker thread started on demand. post appends under
 * lock_ and signals workAvailable_; run takes tasks out, executes them unlocked and signals idle_,
 * on which waitIdle sleeps. clearAndStop retires a worker by raising generation_, which run
 * compares with its own number on every pass.
 */
#include "live/audio/live_task_queue.h"

#include <cstdio>
#include <exception>
#include <system_error>

namespace tarnwicklive {

LiveTaskQueue::LiveTaskQueue(std::string name) : name_(name.empty() ? std::string("worker") : std::move(name)) {}

LiveTaskQueue::~LiveTaskQueue()
{
    clearAndStop();
    std::lock_guard guard(lock_);
    tasks_.clear();
}

bool LiveTaskQueue::post(std::function<void()> task)
{
    if (!task)
        return false;
    {
        std::lock_guard guard(lock_);
        // During a stop worker_ has been moved away and looks unstarted; without this check a post
        // would start a second worker beside the one still finishing its task.
        if (stopping_)
            return false;
        if (!worker_.joinable()) {
            try {
                // Read under lock_, which the new worker also needs before its first check, so
                // workerId_ and the first task are in place by the time it looks.
                const uint64_t generation = generation_;
                worker_ = std::thread([this, generation] {
                    try {
                        run(generation);
                    } catch (const std::exception& e) {
                        std::fprintf(stderr, "[LiveTask] %s: worker failed: %s\n", name_.c_str(), e.what());
                    } catch (...) {
                        std::fprintf(stderr, "[LiveTask] %s: worker failed\n", name_.c_str());
                    }
                });
                workerId_ = worker_.get_id();
            } catch (const std::system_error& e) {
                std::fprintf(stderr, "[LiveTask] %s: worker could not start, task dropped: %s\n", name_.c_str(),
                             e.what());
                return false;
            }
        }
        tasks_.push_back(std::move(task));
    }
    workAvailable_.notify_one();
    return true;
}

void LiveTaskQueue::waitIdle()
{
    std::unique_lock guard(lock_);
    if (!worker_.joinable())
        return;
    if (workerId_ == std::this_thread::get_id()) {
        std::fprintf(stderr, "[LiveTask] %s: waitIdle from its own task ignored\n", name_.c_str());
        return;
    }
    // The last condition releases waiters when clearAndStop has taken worker_ away. busy_ is
    // needed because the queue is already empty while its final task runs.
    idle_.wait(guard, [this] { return (tasks_.empty() && !busy_) || !worker_.joinable(); });
}

void LiveTaskQueue::clearAndStop()
{
    // The thread is moved out so that the join happens without lock_; run needs that lock to see
    // the new generation and would otherwise never finish.
    std::thread worker;
    {
        std::lock_guard guard(lock_);
        if (!worker_.joinable())
            return;
        stopping_ = true;
        tasks_.clear();
        ++generation_;
        worker = std::move(worker_);
    }
    workAvailable_.notify_all();
    if (worker.get_id() == std::this_thread::get_id()) {
        // Stopped from its own task: the worker ends when that task returns.
        std::fprintf(stderr, "[LiveTask] %s: stopped from its own task\n", name_.c_str());
        worker.detach();
    } else {
        worker.join();
    }
    {
        std::lock_guard guard(lock_);
        stopping_ = false;
    }
    idle_.notify_all();
}

void LiveTaskQueue::run(uint64_t generation)
{
    std::unique_lock guard(lock_);
    for (;;) {
        // Checked before the tasks, so an outdated worker leaves without taking work meant for its
        // successor.
        if (generation != generation_) {
            busy_ = false;
            guard.unlock();
            idle_.notify_all();
            return;
        }
        if (tasks_.empty()) {
            // Waits without a predicate; after any wake-up, spurious or not, the loop checks the
            // generation and the queue again.
            workAvailable_.wait(guard);
            continue;
        }
        std::function<void()> task = std::move(tasks_.front());
        tasks_.pop_front();
        busy_ = true;
        // Unlocked while the task runs, so the task itself may post to this queue.
        guard.unlock();
        try {
            task();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "[LiveTask] %s: task failed: %s\n", name_.c_str(), e.what());
        } catch (...) {
            std::fprintf(stderr, "[LiveTask] %s: task failed: unknown error\n", name_.c_str());
        }
        task = nullptr; // captured state is released before the queue counts as idle
        guard.lock();
        busy_ = false;
        guard.unlock();
        idle_.notify_all();
        guard.lock();
    }
}

} // namespace tarnwicklive
