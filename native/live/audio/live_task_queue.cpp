#include "live/audio/live_task_queue.h"

#include <cstdio>
#include <exception>
#include <system_error>

namespace tarnwicklive {

LiveTaskQueue::LiveTaskQueue(std::string name) : name_(std::move(name)) {}

LiveTaskQueue::~LiveTaskQueue()
{
    stop();
}

bool LiveTaskQueue::post(std::function<void()> task)
{
    if (!task)
        return false;
    std::lock_guard lock(mutex_);
    if (stopping_)
        return false;
    if (!worker_.joinable()) {
        try {
            worker_ = std::thread([this] { run(); });
        } catch (const std::system_error& e) {
            std::fprintf(stderr, "[live-win] queue %s could not start: %s\n", name_.c_str(), e.what());
            return false;
        }
    }
    tasks_.push_back(std::move(task));
    wake_.notify_one();
    return true;
}

void LiveTaskQueue::stop()
{
    std::thread worker;
    {
        std::lock_guard lock(mutex_);
        tasks_.clear();
        stopping_ = true;
        worker = std::move(worker_);
        wake_.notify_all();
    }
    if (worker.joinable() && worker.get_id() != std::this_thread::get_id())
        worker.join();
    else if (worker.joinable())
        worker.detach();
    std::lock_guard lock(mutex_);
    stopping_ = false;
}

void LiveTaskQueue::run()
{
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
            if (stopping_)
                return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        try {
            task();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "[live-win] task on queue %s failed: %s\n", name_.c_str(), e.what());
        } catch (...) {
            std::fprintf(stderr, "[live-win] task on queue %s failed\n", name_.c_str());
        }
    }
}

} // namespace tarnwicklive
