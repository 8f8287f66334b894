#pragma once

#include <sys/types.h>

#include <vector>

namespace tarnwick::web {

// One process below (or at) a root, as /proc shows it now.
struct ProcessInfo {
    pid_t pid = 0;
    pid_t parent = 0;
    double cpuSeconds = 0; // user + system time so far
};

// The root process and every process started below it (the page host and its page
// processes); empty when the root is gone.
std::vector<ProcessInfo> processTree(pid_t root);

} // namespace tarnwick::web
