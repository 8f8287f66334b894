#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace tarnwick {

// One worker thread that runs posted tasks one after another, in the order they were
// posted. Posting never waits for a running task, so the platform thread can queue a new
// job behind a running one. The thread starts with the first task.
class JobQueue {
public:
    JobQueue() = default;
    ~JobQueue();
    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    void post(std::function<void()> task);

    // Runs the tasks still queued, then ends the thread. Tasks posted later are dropped.
    void close();

private:
    void loop();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    bool closed_ = false;
    std::thread thread_;
};

} // namespace tarnwick
