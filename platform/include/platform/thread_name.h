#pragma once

#include <string>

namespace platform {

// Names the calling thread as `top`, /proc and perf show it (at most 15 characters kept):
// the threads it starts afterwards (a decoder's or an encoder's own) carry the same name,
// so a process's CPU can be told apart by what its threads do. Answers the name it had.
std::string nameThisThread(const char* name);

} // namespace platform
