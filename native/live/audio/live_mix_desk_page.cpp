// Web pages on the desk. Their pull goes through the entry, so that the desk thread needs
// the page source only where pages are attached.
#include "live/audio/live_mix_desk.h"

#include <cstdio>

#include "live/web/live_cef_source_win.h"

namespace tarnwicklive {

namespace {

const char* deskPageOnOff(bool on) { return on ? "ON" : "off"; }

template<typename T>
void deskPageTake(std::vector<std::shared_ptr<void>>& into, std::shared_ptr<T>& ref)
{
    if (ref)
        into.push_back(std::move(ref));
    ref.reset();
}

void deskPullPage(LiveCefSourceWin* page, float* samples, int32_t frames) { page->pullAudio(samples, frames); }

} // namespace

void LiveMixDesk::attachWebPage(int32_t window, std::shared_ptr<LiveCefSourceWin> page, bool stream, bool monitor)
{
    Released after;
    {
        std::lock_guard lock(windowsLock_);
        WindowEntry& e = entryFor(window);
        const bool changed = e.page != page;
        deskPageTake(after.refs, e.source);
        deskPageTake(after.refs, e.card);
        if (page)
            deskPageTake(after.refs, e.sound);
        e.guest.reset();
        e.page = std::move(page);
        e.pagePull = e.page ? &deskPullPage : nullptr;
        e.stream = stream;
        e.monitor = monitor;
        if (changed)
            std::fprintf(stderr, "[LiveMix] window %d: web page on the desk (stream %s, monitor %s)\n", window,
                         deskPageOnOff(stream), deskPageOnOff(monitor));
    }
    after.finish();
}

} // namespace tarnwicklive
