#pragma once
// The heap this test binary holds, counted by its own operator new and delete: the bytes
// in use now and the most in use since the last reset. Memory bounds are checked on
// these counts, never on time or on the whole process's resident size.

#include <cstddef>

namespace heappeak {

std::size_t inUse();
// Starts a new peak from what is in use now.
void resetPeak();
std::size_t peak();

} // namespace heappeak
