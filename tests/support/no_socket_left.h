#pragma once

// Runs `start` while the process can open no further descriptor: every socket it tries
// fails at creation, as when the system refuses the app a port, whatever port is free.
#include <gtest/gtest.h>

#include <functional>

#include <sys/resource.h>
#include <unistd.h>

namespace testsupport {

inline void withNoSocketLeft(const std::function<void()>& start)
{
    rlimit was{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &was), 0);
    // The lowest free descriptor becomes the limit, so the next socket cannot be made.
    const int lowestFree = ::dup(0);
    ASSERT_GE(lowestFree, 0);
    ::close(lowestFree);
    rlimit tight = was;
    tight.rlim_cur = rlim_t(lowestFree);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    start();
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &was), 0);
}

} // namespace testsupport
