#pragma once
// Aborts the test process when a threaded call test has not ended within its limit, so a
// hang fails the run with a line saying which test hung instead of waiting for CTest.

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace livetest {

class CallWatchdog {
public:
    CallWatchdog(std::chrono::seconds limit, const char* what)
        : thread_([this, limit, what] {
              std::unique_lock guard(lock_);
              if (!doneCv_.wait_for(guard, limit, [&] { return done_; })) {
                  std::fprintf(stderr, "%s: hung for %lld s\n", what, static_cast<long long>(limit.count()));
                  std::abort();
              }
          })
    {
    }
    ~CallWatchdog()
    {
        {
            std::lock_guard guard(lock_);
            done_ = true;
        }
        doneCv_.notify_all();
        thread_.join();
    }

private:
    std::mutex lock_;
    std::condition_variable doneCv_;
    bool done_ = false;
    std::thread thread_;
};

} // namespace livetest
