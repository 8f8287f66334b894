#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

namespace tarnwicklive {

// An image of the X server shared through System V memory (one copy fewer than a plain
// GetImage); a plain GetImage when the server offers no shared memory. One thread's.
class ScreenGrabImage {
public:
    ScreenGrabImage(Display* d, bool shm) : d_(d), shm_(shm) {}
    ~ScreenGrabImage();
    ScreenGrabImage(const ScreenGrabImage&) = delete;
    ScreenGrabImage& operator=(const ScreenGrabImage&) = delete;

    // Reads width x height at (x, y) of the drawable; null on failure.
    XImage* grab(Drawable drawable, Visual* visual, int depth, int x, int y, int width, int height);

private:
    bool allocate(Visual* visual, int depth, int width, int height);
    void reset();

    Display* d_;
    bool shm_;
    XShmSegmentInfo info_{};
    XImage* image_ = nullptr;
    XImage* plain_ = nullptr;
    int depth_ = 0;
};

} // namespace tarnwicklive
