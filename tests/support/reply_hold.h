#pragma once
// Keeps fake-backend answers back until the test lets them go: a case that looks at a
// page while its reply is on the way sees it there for as long as it looks, and pays
// no more than the look takes (a fixed `delayMs` is waited out in full, and on a loaded
// machine may run out before the look is done).

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "support/fake_backend.h"

namespace testsupport {

class ReplyHold {
public:
    // A held answer goes anyway after this, so a case that fails before releasing
    // still ends instead of leaving a server thread blocked.
    static constexpr std::chrono::seconds kBound{15};

    // Answers from now on wait for release() again.
    void hold()
    {
        std::lock_guard lock(mutex_);
        open_ = false;
    }
    // Lets the waiting answers (and every later one until hold()) through.
    void release()
    {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }
    // Called on the server's thread by a held route.
    void waitForRelease()
    {
        std::unique_lock lock(mutex_);
        opened_.wait_for(lock, kBound, [this] { return open_; });
    }

    // A route that answers `answer` once the hold is released.
    static FakeBackend::Handler held(std::shared_ptr<ReplyHold> hold, FakeResponse answer)
    {
        return [hold = std::move(hold), answer = std::move(answer)](const RecordedRequest&) {
            hold->waitForRelease();
            return answer;
        };
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

} // namespace testsupport
