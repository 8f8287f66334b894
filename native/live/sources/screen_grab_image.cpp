/*
 * Reads a rectangle of a drawable into an XImage, through a shared memory segment that is reused
 * while size and depth stay the same, or through XGetImage when sharing is off. The object owns
 * the image it returns: a later grab may overwrite or destroy it, so the caller must finish with
 * the pixels before then and must not free them.
 */
#include "live/sources/screen_grab_image.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include "live/sources/x11_connection.h"

namespace tarnwicklive {

ScreenGrabImage::~ScreenGrabImage()
{
    reset();
}

XImage* ScreenGrabImage::grab(Drawable drawable, Visual* visual, int depth, int x, int y, int width, int height)
{
    if (!shm_) {
        reset();
        plain_ = XGetImage(d_, drawable, x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
        return plain_;
    }
    if (!image_ || image_->width != width || image_->height != height || depth_ != depth) {
        reset();
        // A refused attach switches sharing off and fails this grab; the next one takes the plain
        // path.
        if (!allocate(visual, depth, width, height))
            return nullptr;
    }
    if (!XShmGetImage(d_, drawable, image_, x, y, AllPlanes))
        return nullptr;
    XSync(d_, False);
    return image_;
}

bool ScreenGrabImage::allocate(Visual* visual, int depth, int width, int height)
{
    image_ = XShmCreateImage(d_, visual, unsigned(depth), ZPixmap, nullptr, &info_, unsigned(width),
                             unsigned(height));
    if (!image_)
        return false;
    info_.shmid = shmget(IPC_PRIVATE, size_t(image_->bytes_per_line) * size_t(height), IPC_CREAT | 0600);
    if (info_.shmid < 0) {
        XDestroyImage(image_);
        image_ = nullptr;
        return false;
    }
    info_.shmaddr = image_->data = static_cast<char*>(shmat(info_.shmid, nullptr, 0));
    info_.readOnly = False;
    // Marked for removal at once: the segment goes away with the last detach, even
    // when this process dies.
    const bool attached = info_.shmaddr != reinterpret_cast<char*>(-1) && XShmAttach(d_, &info_);
    // XShmAttach only queues its request. The sync lets the server attach before the segment is
    // marked for removal, and brings in any refusal before takeErrors looks.
    XSync(d_, False);
    shmctl(info_.shmid, IPC_RMID, nullptr);
    if (!attached || X11Connection::takeErrors() > 0) {
        if (info_.shmaddr != reinterpret_cast<char*>(-1))
            shmdt(info_.shmaddr);
        image_->data = nullptr;
        XDestroyImage(image_);
        image_ = nullptr;
        shm_ = false;
        return false;
    }
    depth_ = depth;
    return true;
}

void ScreenGrabImage::reset()
{
    if (plain_) {
        XDestroyImage(plain_);
        plain_ = nullptr;
    }
    if (image_) {
        // The server detaches first, and the sync waits for that, before this process unmaps the
        // memory.
        XShmDetach(d_, &info_);
        XSync(d_, False);
        shmdt(info_.shmaddr);
        image_->data = nullptr;
        XDestroyImage(image_);
        image_ = nullptr;
    }
}

} // namespace tarnwicklive
