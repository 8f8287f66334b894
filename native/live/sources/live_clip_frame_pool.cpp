/*
 * Recycles the pixel buffers of clip frames between the thread that fills them and the readers
 * that show them. A frame from take is filled, then passed to share, whose deleter moves its
 * contents back to the idle list when the last reader lets go. The list is the only shared state,
 * guarded by lock_.
 */
#include "live/sources/live_clip_frame_pool.h"

#include <utility>

namespace tarnwicklive {

LiveClipFrame LiveClipFramePool::take()
{
    LiveClipFrame used;
    {
        std::lock_guard guard(lock_);
        if (idle_.empty())
            return used;
        used = std::move(idle_.back());
        idle_.pop_back();
    }
    // Only the buffers carry over.
    LiveClipFrame fresh;
    // Moving single buffers into a fresh frame resets the remaining fields, so no stamp, size or
    // plane pointer of an old picture survives.
    fresh.rgba = std::move(used.rgba);
    fresh.y = std::move(used.y);
    fresh.u = std::move(used.u);
    fresh.v = std::move(used.v);
    fresh.shown = std::move(used.shown);
    return fresh;
}

std::shared_ptr<const LiveClipFrame> LiveClipFramePool::share(LiveClipFrame&& frame)
{
    // Weak, so frames still being read do not keep the pool alive. The pool itself must be owned
    // by a shared_ptr, otherwise nothing is ever given back.
    std::weak_ptr<LiveClipFramePool> pool = weak_from_this();
    auto* held = new LiveClipFrame(std::move(frame));
    return std::shared_ptr<const LiveClipFrame>(held, [pool](const LiveClipFrame* f) {
        auto* owned = const_cast<LiveClipFrame*>(f);
        if (const auto back = pool.lock())
            back->giveBack(std::move(*owned));
        // Frees the emptied shell, or the whole frame if the pool is gone.
        delete owned;
    });
}

size_t LiveClipFramePool::idle() const
{
    std::lock_guard guard(lock_);
    return idle_.size();
}

void LiveClipFramePool::giveBack(LiveClipFrame&& frame)
{
    // The decoder's own planes go back to the decoder at once.
    frame.held.reset();
    {
        std::lock_guard guard(lock_);
        if (idle_.size() < kKept) {
            idle_.push_back(std::move(frame));
            return;
        }
    }
    // Freed here, outside the lock.
    LiveClipFrame surplus = std::move(frame);
}

} // namespace tarnwicklive
