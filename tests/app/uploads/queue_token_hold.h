#pragma once
// Keeps the queue's tasks at their start: the fake backend answers the Drive token only
// once the test lets it go, so a case sees a running task for as long as it looks at it
// and its end costs no more than the cancel takes.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "support/fake_backend.h"

namespace uploadtest {

class QueueTokenHold {
public:
    // A held answer goes anyway after this, so a case that fails before releasing
    // still ends instead of leaving a server thread blocked.
    static constexpr std::chrono::seconds kBound{15};

    // Token requests from now on wait for release().
    void hold()
    {
        std::lock_guard lock(mutex_);
        open_ = false;
    }
    // Lets the waiting token requests (and every later one until hold()) through.
    void release()
    {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }
    // Called on the server's thread by the held route.
    void waitForRelease()
    {
        std::unique_lock lock(mutex_);
        opened_.wait_for(lock, kBound, [this] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

} // namespace uploadtest
