/*
 * Runs bodies on threads kept in one shared list, so they can be joined later without their owners
 * waiting. Each thread sets its finished flag under the list's lock as its last step; reap takes
 * the flagged entries out and joins them, and spawn calls it first so ended threads do not pile
 * up. shutdown waits on the same flags, then detaches what is left.
 */
#include "live/sources/live_thread_reaper.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <list>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace tarnwicklive {

namespace {
struct ReapedThread {
    std::string name;
    std::thread thread;
    // Shared with the thread itself, which may still set it after shutdown has dropped this entry.
    std::shared_ptr<std::atomic<bool>> finished;
};
} // namespace

struct LiveThreadReaper::State {
    std::mutex lock;
    std::condition_variable ended;
    std::list<ReapedThread> threads;
};

LiveThreadReaper::State& LiveThreadReaper::state()
{
    // Lives as long as the process: a thread that outlived shutdown may still signal it.
    static auto* s = new State;
    return *s;
}

LiveThreadReaper& LiveThreadReaper::instance()
{
    static LiveThreadReaper reaper;
    return reaper;
}

LiveThreadReaper::~LiveThreadReaper()
{
    shutdown(std::chrono::milliseconds(3000));
}

bool LiveThreadReaper::spawn(const std::string& name, std::function<void()> body)
{
    reap();
    State& s = state();
    auto finished = std::make_shared<std::atomic<bool>>(false);
    // Held until the entry is in the list: a body that ends at once waits for this lock before it
    // reports, so its flag is never raised for an unlisted thread.
    std::lock_guard guard(s.lock);
    try {
        std::thread thread([&s, name, finished, body = std::move(body)] {
            try {
                body();
            } catch (const std::exception& e) {
                std::fprintf(stderr, "[LiveReaper] %s: thread failed: %s\n", name.c_str(), e.what());
            } catch (...) {
                std::fprintf(stderr, "[LiveReaper] %s: thread failed\n", name.c_str());
            }
            // Setting the flag under the lock keeps shutdown from missing the wake-up between its
            // check and its wait.
            std::lock_guard done(s.lock);
            finished->store(true);
            s.ended.notify_all();
        });
        s.threads.push_back({name, std::move(thread), finished});
    } catch (const std::system_error& e) {
        std::fprintf(stderr, "[LiveReaper] %s: thread could not start: %s\n", name.c_str(), e.what());
        return false;
    }
    return true;
}

size_t LiveThreadReaper::reap()
{
    State& s = state();
    std::list<ReapedThread> done;
    size_t left = 0;
    {
        std::lock_guard guard(s.lock);
        for (auto it = s.threads.begin(); it != s.threads.end();) {
            // Taken before the splice, which moves the node to the other list; stepping on from it
            // afterwards would walk that list instead.
            auto next = std::next(it);
            if (it->finished->load())
                done.splice(done.end(), s.threads, it);
            it = next;
        }
        left = s.threads.size();
    }
    // Joined outside the lock, so other callers are not held up while a thread winds down and
    // destroys what its body captured.
    for (auto& t : done)
        if (t.thread.joinable())
            t.thread.join();
    return left;
}

std::vector<std::string> LiveThreadReaper::shutdown(std::chrono::milliseconds timeout)
{
    State& s = state();
    {
        std::unique_lock guard(s.lock);
        // An empty list passes at once; otherwise each ending thread wakes this check until all
        // flags are set or the timeout runs out.
        s.ended.wait_for(guard, timeout, [&s] {
            for (const auto& t : s.threads)
                if (!t.finished->load())
                    return false;
            return true;
        });
    }
    reap();
    std::vector<std::string> left;
    std::lock_guard guard(s.lock);
    for (auto& t : s.threads) {
        left.push_back(t.name);
        std::fprintf(stderr, "[LiveReaper] %s: still running at shutdown, left behind\n", t.name.c_str());
        // Joining would hang the process's end; the thread keeps its own state alive.
        t.thread.detach();
    }
    s.threads.clear();
    return left;
}

} // namespace tarnwicklive
