/*
 * Judges a link by the time since something last arrived. onState and onMedia record events, and
 * check turns the silence into a level and reports only changes.
 */
#include "live/guests/gst/live_link_watch.h"

namespace tarnwicklive {

void LiveLinkWatch::onState(const std::string& state, int64_t nowMs)
{
    std::lock_guard guard(lock_);
    connected_ = state == "connected";
    // A new state from webrtcbin restarts the judgement, so later reports are relative to it.
    level_ = Level::Live;
    if (connected_)
        lastMs_ = nowMs;
}

void LiveLinkWatch::onMedia(int64_t nowMs, bool picturesOrSound)
{
    std::lock_guard guard(lock_);
    if (picturesOrSound)
        hadMedia_ = true;
    lastMs_ = nowMs;
}

std::string LiveLinkWatch::check(int64_t nowMs, int64_t& silentMs)
{
    std::lock_guard guard(lock_);
    silentMs = nowMs - lastMs_;
    if (!connected_ || !hadMedia_)
        return {};
    // With the default limit, 599 ms is Live, 600 ms Quiet and 5000 ms Dead.
    const Level now = silentMs >= deadMs_ ? Level::Dead : silentMs >= kQuietMs ? Level::Quiet : Level::Live;
    // A failed link stays failed until media comes back; it never drops to "disconnected".
    if (now == level_ || (level_ == Level::Dead && now == Level::Quiet))
        return {};
    level_ = now;
    return now == Level::Dead ? "failed" : now == Level::Quiet ? "disconnected" : "connected";
}

} // namespace tarnwicklive
