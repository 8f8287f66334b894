/*
 * Each start() puts its work on a new thread and lists it in workers_ with a flag that the thread
 * sets last. The next start() moves flagged entries out and joins them, so the list does not grow
 * with every call; joinAll() takes the whole list.
 */
#include "plugins/frame_forge/worker_threads.h"

#include <cstdio>
#include <exception>

namespace tarnwick {

WorkerThreads::~WorkerThreads()
{
    joinAll();
}

void WorkerThreads::start(std::function<void()> work)
{
    std::list<Worker> finished;
    auto done = std::make_shared<std::atomic<bool>>(false);
    {
        std::lock_guard lock(mutex_);
        for (auto it = workers_.begin(); it != workers_.end();) {
            // Fetched before the splice, after which the iterator belongs to the finished list.
            auto next = std::next(it);
            if (it->done->load())
                finished.splice(finished.end(), workers_, it);
            it = next;
        }
        workers_.push_back(Worker{std::thread([work = std::move(work), done] {
                                      try {
                                          work();
                                      } catch (const std::exception& e) {
                                          std::fprintf(stderr, "[FrameForge] worker threw: %s\n",
                                                       e.what());
                                      } catch (...) {
                                          std::fprintf(stderr, "[FrameForge] worker threw\n");
                                      }
                                      done->store(true);
                                  }),
                                  done});
    }
    // These threads have already set their flag, so the joins are short, and the lock is free
    // meanwhile.
    for (Worker& w : finished)
        w.thread.join();
}

void WorkerThreads::joinAll()
{
    std::list<Worker> all;
    {
        std::lock_guard lock(mutex_);
        // Emptied under the lock and joined outside it, so a long wait does not block start().
        all.swap(workers_);
    }
    for (Worker& w : all)
        if (w.thread.joinable())
            w.thread.join();
}

} // namespace tarnwick
