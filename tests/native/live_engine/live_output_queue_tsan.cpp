// The serial queue, reaper and log cases once more under ThreadSanitizer (the plain
// target compiles their source inside a unity batch, so it cannot be named twice).
#include "live_output_queue_test.cpp"
