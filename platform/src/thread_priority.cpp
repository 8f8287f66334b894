#include "platform/thread_priority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace platform {

bool runThisThreadBehindOthers(int steps)
{
    // On Linux a nice value is per thread: PRIO_PROCESS with the thread's own id.
    const auto tid = static_cast<id_t>(syscall(SYS_gettid));
    errno = 0;
    const int now = getpriority(PRIO_PROCESS, tid);
    if (now == -1 && errno != 0)
        return false;
    return setpriority(PRIO_PROCESS, tid, std::min(now + std::max(steps, 0), 19)) == 0;
}

} // namespace platform
