#include "platform/thread_name.h"

#include <pthread.h>

#include <cstring>

namespace platform {

std::string nameThisThread(const char* name)
{
    char was[16] = {};
    pthread_getname_np(pthread_self(), was, sizeof was);
    if (!name || !*name)
        return was;
    // The kernel refuses names of 16 bytes or more instead of cutting them.
    const std::string kept(name, strnlen(name, 15));
    pthread_setname_np(pthread_self(), kept.c_str());
    return was;
}

} // namespace platform
