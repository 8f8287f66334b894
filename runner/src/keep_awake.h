#pragma once

#include <cstdint>

namespace runner {

// Keeps the screen and the system awake while the program runs, through the
// desktop's screensaver inhibitor on the session bus; does nothing without one.
class KeepAwake {
public:
    KeepAwake();
    ~KeepAwake();
    bool active() const { return cookie_ != 0; }

private:
    uint32_t cookie_ = 0;
};

} // namespace runner
