#pragma once

#include <condition_variable>
#include <cstdint>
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
    explicit LiveTaskQueue(std::string name = "worker");
    ~LiveTaskQueue();
    LiveTaskQueue(const LiveTaskQueue&) = delete;
    LiveTaskQueue& operator=(const LiveTaskQueue&) = delete;

    const std::string& name() const { return name_; }

    // False when the task is empty, a stop is under way, or the worker could not be
    // started (the task is dropped with one log line; the next post tries again).
    bool post(std::function<void()> task);
    // Returns once no task is queued or running. Returns at once without a worker, and when
    // called from a task of this queue (it would wait for itself).
    void waitIdle();
    // Drops the tasks that have not started, lets the running one finish and joins the
    // worker. A later post starts a new worker.
    void clearAndStop();
    void stop() { clearAndStop(); }

private:
    void run(uint64_t generation);

    const std::string name_;
    std::mutex lock_;
    std::condition_variable workAvailable_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> tasks_;
    std::thread worker_;
    std::thread::id workerId_;
    // A worker serves one generation; clearAndStop ends it by moving to the next, so a
    // worker that outlives its stop (stopped from its own task) never serves a later one.
    uint64_t generation_ = 0;
    bool stopping_ = false;
    bool busy_ = false;
};

} // namespace tarnwicklive
