/*
 * Tasks pass from post() through a deque guarded by mutex_ to loop(), on a thread that the first
 * post() starts; close() sets the flag, lets the loop drain the deque and joins the thread.
 */
#include "plugins/frame_forge/job_queue.h"

#include <cstdio>
#include <exception>

namespace tarnwick {

JobQueue::~JobQueue()
{
    close();
}

void JobQueue::post(std::function<void()> task)
{
    {
        std::lock_guard lock(mutex_);
        if (!closed_) {
            tasks_.push_back(std::move(task));
            if (!thread_.joinable())
                thread_ = std::thread([this] { loop(); });
            wake_.notify_one();
            return;
        }
    }
    // Closed: the task goes away here, outside the lock.
}

void JobQueue::close()
{
    std::thread thread;
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        // Taken out under the lock but joined after it, because loop() needs mutex_ to fetch the
        // tasks that remain.
        thread = std::move(thread_);
    }
    wake_.notify_all();
    if (thread.joinable())
        thread.join();
}

void JobQueue::loop()
{
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return closed_ || !tasks_.empty(); });
            // An empty queue here means closed, so tasks queued before close() still run first.
            if (tasks_.empty())
                return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        try {
            task();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "[FrameForge] job task threw: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "[FrameForge] job task threw\n");
        }
    }
}

} // namespace tarnwick
