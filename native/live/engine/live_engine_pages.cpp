// Web pages around a switch: pages opened ahead for a prepared scene, the own window of a
// page the next scene leaves, the pages the program engine shares with the preview engine
// and the preview's wait for them.
#include "live/engine/live_engine_win.h"

#include <algorithm>
#include <cstdio>

#include "core/gl/gl_functions.h"
#include "live/common/live_numbers.h"

namespace tarnwicklive {

namespace {

// Keeps web pages loaded across a scene switch and shares their pictures between the two engines.
// PreparePages opens or resumes the next scene's pages and holds them in `preparedPages`, and
// AddSharedPages uploads their pictures and publishes them under pageSourceKey. When a window
// takes such a page over, TakePreparedPicture moves the texture to it. WaitForProgramPages lets
// the preview use the program's picture and opens a page of its own when none appears in time. A
// page opened ahead is also listed in `parkedPages`, so both lists have to be kept in step.
constexpr size_t kPagesPreparedMax = 3;
constexpr int64_t kPagesProgramWaitMs = 4000;

// Address and `raw` together identify a page; the size only matters when it has to be opened.
struct PageRequest {
    std::string url;
    bool raw = false;
    int32_t width = 0, height = 0;
};

// The size a page window's page renders at: the box on the canvas when it fits, else its
// own page size, within 160..3840 × 120..2160.
void pagesRenderSize(const LiveWindowSpec& w, const LivePreviewConfig& canvas, int32_t& width, int32_t& height)
{
    // On a canvas 1920 wide, a box of 0.5 renders 960 wide, while one of 0.05 would give 96 and is
    // raised to 160.
    width = std::clamp(w.browserFit ? saturatingInt(canvas.width * w.w) : w.browserW, 160, 3840);
    height = std::clamp(w.browserFit ? saturatingInt(canvas.height * w.h) : w.browserH, 120, 2160);
}

} // namespace

// The raw flag is part of the key, so the raw and the normal form of one address don't share a
// picture.
std::string pageSourceKey(const std::string& url, bool raw)
{
    return "page:" + url + (raw ? "#1" : "#0");
}

// Closes only the interactive window; the page itself goes on running. A page counts as staying
// when the next scene has its address, whatever the raw flag says.
void LiveEngineWin::ClosePagesLeaving(const LiveSceneSpec& next)
{
    for (LiveComposedWindow& w : sceneWindows) {
        if (!w.run.page || !w.run.page->interactiveOpen())
            continue;
        const bool stays = std::any_of(next.windows.begin(), next.windows.end(), [&](const LiveWindowSpec& n) {
            return n.kind == kLiveSourcePage && !n.browserUrl.empty() && n.browserUrl == w.spec.browserUrl;
        });
        if (!stays)
            w.run.page->setInteractive(false);
    }
}

// Compares the page object, not the address, so another page opened on the same address doesn't
// count.
bool LiveEngineWin::PagePrepared(const std::shared_ptr<LivePageSource>& page) const
{
    return page && std::any_of(preparedPages.begin(), preparedPages.end(),
                               [&](const PreparedPage& p) { return p.page == page; });
}

void LiveEngineWin::TakePreparedPicture(LiveComposedWindow& window)
{
    auto it = std::find_if(preparedPages.begin(), preparedPages.end(),
                           [&](const PreparedPage& p) { return p.page == window.run.page; });
    if (it == preparedPages.end())
        return;
    // A window without a picture takes over the prepared one and has something to draw at once.
    // One that already has a texture keeps it, and the prepared texture is retired.
    if (!window.picture.texture && it->texture && it->textureWidth >= 1) {
        window.picture.texture = it->texture;
        window.picture.width = it->textureWidth;
        window.picture.height = it->textureHeight;
        // Zeroed so that the texture has one owner; ReleasePages deletes whatever handle is left
        // in an entry.
        it->texture = 0;
    } else {
        RetireTexture(&it->texture);
    }
    if (window.run.pageWidth == 0) {
        window.run.pageWidth = it->width;
        window.run.pageHeight = it->height;
    }
    // Only the entry goes. The page isn't stopped, as the window now holds it.
    preparedPages.erase(it);
}

// Works in three passes: collect the pages asked for, drop entries no longer wanted, then open
// what is missing. Dropping first frees the pages of an abandoned request before new ones are
// opened.
void LiveEngineWin::PreparePages(const LiveSceneSpec& request)
{
    std::vector<PageRequest> asked;
    for (const LiveWindowSpec& w : request.windows) {
        // Counts distinct pages, since repeats are skipped below: four windows showing two
        // addresses use two of the three places.
        if (asked.size() >= kPagesPreparedMax)
            break;
        if (w.kind != kLiveSourcePage || w.browserUrl.empty())
            continue;
        // When two windows ask for the same page, the first one's size is used.
        if (std::any_of(asked.begin(), asked.end(),
                        [&](const PageRequest& r) { return r.url == w.browserUrl && r.raw == w.browserRaw; }))
            continue;
        PageRequest r{w.browserUrl, w.browserRaw};
        pagesRenderSize(w, canvas, r.width, r.height);
        asked.push_back(std::move(r));
    }

    // Entries no longer asked for.
    for (auto it = preparedPages.begin(); it != preparedPages.end();) {
        const bool wanted = std::any_of(asked.begin(), asked.end(),
                                        [&](const PageRequest& r) { return r.url == it->url && r.raw == it->raw; });
        if (wanted) {
            ++it;
            continue;
        }
        auto parked = std::find_if(parkedPages.begin(), parkedPages.end(),
                                   [&](const ParkedPage& p) { return p.page == it->page; });
        // A page opened by this method is stopped and taken out of the parked list. One that was
        // parked already is only paused again, and only if it's still parked; otherwise it has
        // another user and is left running.
        if (it->openedHere) {
            if (parked != parkedPages.end())
                parkedPages.erase(parked);
            if (it->page)
                it->page->stop();
        } else if (parked != parkedPages.end() && it->page) {
            it->page->setPaused(true);
        }
        RetireTexture(&it->texture);
        it = preparedPages.erase(it);
    }

    for (const PageRequest& r : asked) {
        if (std::any_of(preparedPages.begin(), preparedPages.end(),
                        [&](const PreparedPage& p) { return p.url == r.url && p.raw == r.raw; }))
            continue;
        // A page on show in the current scene is already loaded and needs no second copy.
        const bool shown = std::any_of(sceneWindows.begin(), sceneWindows.end(), [&](const LiveComposedWindow& w) {
            return w.run.page && w.spec.browserUrl == r.url && w.spec.browserRaw == r.raw;
        });
        if (shown)
            continue;
        PreparedPage entry;
        entry.url = r.url;
        entry.raw = r.raw;
        entry.width = r.width;
        entry.height = r.height;
        auto parked = std::find_if(parkedPages.begin(), parkedPages.end(), [&](const ParkedPage& p) {
            return p.page && p.url == r.url && p.raw == r.raw;
        });
        if (parked != parkedPages.end()) {
            // A parked page is resumed rather than loaded again. `openedHere` stays false, so
            // dropping the entry pauses the page instead of stopping it.
            parked->page->setPaused(false);
            entry.page = parked->page;
        } else {
            auto page = factory_ ? factory_->makePageSource() : nullptr;
            if (!page)
                continue;
            page->setRaw(r.raw);
            // A prepared page that does not open is not worth a message: the switch tries again.
            if (!page->start(r.url, r.width, r.height, canvas.fps))
                continue;
            // Registered as parked too, so a search of that list finds it. The push copies the
            // pointer and has to come before the move below.
            parkedPages.push_back({page, r.url, r.raw});
            entry.page = std::move(page);
            entry.openedHere = true;
        }
        preparedPages.push_back(std::move(entry));
    }
}

// Returns true when at least one page was opened here. A `pageWaitMs` of 0 means the window isn't
// waiting.
bool LiveEngineWin::WaitForProgramPages()
{
    if (!takesProgramPages())
        return false;
    const int64_t nowMs = nowNs() / 1000000;
    bool started = false;
    for (LiveComposedWindow& w : sceneWindows) {
        LiveWindowRuntime& run = w.run;
        if (w.spec.kind != kLiveSourcePage || run.page || run.pageWaitMs == 0 || w.spec.browserUrl.empty())
            continue;
        if (FindSharedPicture(pageSourceKey(w.spec.browserUrl, w.spec.browserRaw))) {
            // Each sighting of the shared picture restarts the wait: last seen at 10000 ms, the
            // window still waits at 14000 and opens its own page from 14001.
            run.pageWaitMs = nowMs;
            continue;
        }
        if (nowMs - run.pageWaitMs <= kPagesProgramWaitMs)
            continue;
        // The program does not show this page: the preview opens its own, once.
        run.pageWaitMs = 0;
        int32_t width = 0, height = 0;
        pagesRenderSize(w.spec, canvas, width, height);
        auto page = factory_ ? factory_->makePageSource() : nullptr;
        if (!page)
            continue;
        page->setRaw(w.spec.browserRaw);
        // The wait was ended above, so a page that fails to open isn't tried again on the next
        // call.
        if (!page->start(w.spec.browserUrl, width, height, canvas.fps)) {
            std::string error = page->errorText();
            std::lock_guard lock(outputLock);
            errorText = error.empty() ? "The page could not be opened." : error;
            continue;
        }
        page->setPaused(false);
        page->setMuted(false);
        run.page = std::move(page);
        run.pageWidth = width;
        run.pageHeight = height;
        started = true;
    }
    // One sync after the loop covers every page opened in it.
    if (started)
        SyncAudioDesk();
    return started;
}

// The map only lends the textures; windows and prepared entries go on owning them.
void LiveEngineWin::AddSharedPages(LiveSharedPictureMap& map)
{
    for (const LiveComposedWindow& w : sceneWindows)
        if (w.run.page && w.picture.texture && w.picture.width > 0)
            map[pageSourceKey(w.spec.browserUrl, w.spec.browserRaw)] = {w.picture.texture, w.picture.width,
                                                                        w.picture.height, false};
    LiveSourcePicture picture;
    for (PreparedPage& p : preparedPages) {
        if (!p.page)
            continue;
        // Without a new picture the texture keeps the last one, which is still published below.
        if (p.page->currentPicture(picture) && picture.present()) {
            UploadPicture(&p.texture, picture);
            p.textureWidth = picture.width;
            p.textureHeight = picture.height;
        }
        // `emplace` doesn't replace an existing key, so a page shown in a scene window wins over a
        // prepared one.
        if (p.texture && p.textureWidth > 0)
            map.emplace(pageSourceKey(p.url, p.raw), LiveSharedPicture{p.texture, p.textureWidth, p.textureHeight, false});
    }
}

// Deletes textures directly, so the GL context must be current. Pages that were only borrowed from
// the parked list are stopped by the first loop.
void LiveEngineWin::ReleasePages()
{
    for (ParkedPage& parked : parkedPages)
        if (parked.page)
            parked.page->stop();
    parkedPages.clear();
    for (PreparedPage& p : preparedPages) {
        if (p.texture)
            glDeleteTextures(1, &p.texture);
        if (p.openedHere && p.page)
            p.page->stop();
    }
    preparedPages.clear();
}

} // namespace tarnwicklive
