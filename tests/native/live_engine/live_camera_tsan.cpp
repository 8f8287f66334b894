// The camera cases once more under ThreadSanitizer (the plain target compiles their source
// inside a unity batch, so it cannot be named twice).
#include "live_camera_test.cpp"
