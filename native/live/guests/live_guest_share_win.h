#pragma once

#include <mutex>

namespace tarnwicklive {

class LiveVideoCall;

// The program engine's call controller as the preview engine reaches it: set at
// registration, cleared by the program engine's teardown, both under the lock.
struct LiveGuestShareWin {
    std::mutex mutex;
    LiveVideoCall* call = nullptr;
};

} // namespace tarnwicklive
