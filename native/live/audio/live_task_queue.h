#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace tarnwicklive {

// A serial queue: posted tasks run one at a time, in order, on one worker thread that the
// first post starts. A task that throws is logged and the queue goes on; an exception
// leaving the worker would end the process.
class LiveTaskQueue {
public:
    explicit LiveTaskQueue(std::string name);
    ~LiveTaskQueue();
    LiveTaskQueue(const LiveTaskQueue&) = delete;
    LiveTaskQueue& operator=(const LiveTaskQueue&) = delete;

    const std::string& name() const { return name_; }

    // False when the worker could not be started (the task is dropped).
    bool post(std::function<void()> task);
    // Drops the tasks that have not started, lets the running one finish and joins the
    // worker. A later post starts a new worker.
    void stop();

private:
    void run();

    const std::string name_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    bool stopping_ = false;
    std::thread worker_;
};

} // namespace tarnwicklive
