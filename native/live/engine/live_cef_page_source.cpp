/*
 * Adapts the LivePageSource interface to a LiveCefSourceWin page and puts an address check in
 * front of it. A new address passes that check in both start() and navigate() before the page
 * hears of it. Pictures, sound, player commands and input switches are then handed straight to the
 * page. The state kept here is one refusal text: start() clears or sets it, and errorText()
 * reports it ahead of the page's own error.
 */
#include "live/engine/live_cef_page_source.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "live/common/live_numbers.h"
#include "live/web/live_cef_source_win.h"
#include "live/web/live_player_page.h"

namespace tarnwicklive {

namespace {

constexpr const char* kPageNotOpened = "The page could not be opened.";

// Titles come from pages: a line break would split whatever text they are written into.
std::string pageOneLine(std::string text)
{
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::replace(text.begin(), text.end(), '\r', ' ');
    return text;
}

// The cast goes through unsigned char because tolower is undefined for negative values, which
// bytes above 127 would be where char is signed.
std::string pageLower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

} // namespace

LiveCefPageSource::LiveCefPageSource() : page_(std::make_unique<LiveCefSourceWin>()) {}

// Defined here and not in the header, where LiveCefSourceWin is incomplete and unique_ptr could
// not delete it.
LiveCefPageSource::~LiveCefPageSource()
{
    page_->stop();
}

bool LiveCefPageSource::addressAllowed(const std::string& url)
{
    const std::string lower = pageLower(url);
    if (lower == "about:blank")
        return true;
    const size_t colon = lower.find("://");
    if (colon == std::string::npos)
        return false;
    const std::string scheme = lower.substr(0, colon);
    return (scheme == "http" || scheme == "https") && lower.size() > colon + 3;
}

bool LiveCefPageSource::start(const std::string& url, int32_t width, int32_t height, int32_t fps)
{
    refused_.clear();
    if (!addressAllowed(url)) {
        std::fprintf(stderr, "[LiveCef] address refused: %s\n", LiveCefSourceWin::loggedAddress(url).c_str());
        refused_ = kPageNotOpened;
        return false;
    }
    return page_->start(url, width, height, fps);
}

void LiveCefPageSource::stop()
{
    page_->stop();
}

bool LiveCefPageSource::currentPicture(LiveSourcePicture& out)
{
    int32_t w = 0, h = 0;
    if (!page_->currentPicture(out.rgba, w, h))
        return false;
    // Set for each picture, so values left in a reused `out` do not apply to it. On failure above,
    // these fields stay untouched.
    out.yuv = false;
    out.width = w;
    out.height = h;
    out.rotation = 0;
    return true;
}

bool LiveCefPageSource::pagePainted() const
{
    return page_->pagePainted();
}

void LiveCefPageSource::setPaused(bool paused)
{
    page_->setPaused(paused);
}

void LiveCefPageSource::setMuted(bool muted)
{
    page_->setSoundMuted(muted);
}

void LiveCefPageSource::setRaw(bool raw)
{
    page_->setRaw(raw);
}

void LiveCefPageSource::resize(int32_t width, int32_t height)
{
    page_->resize(width, height);
}

std::string LiveCefPageSource::errorText() const
{
    if (!refused_.empty())
        return refused_;
    return page_->lastError();
}

void LiveCefPageSource::navigate(const std::string& url)
{
    // Unlike start(), a refusal here is logged without setting refused_, and the page is not told
    // to leave its current address.
    if (!addressAllowed(url)) {
        std::fprintf(stderr, "[LiveCef] address refused: %s\n", LiveCefSourceWin::loggedAddress(url).c_str());
        return;
    }
    page_->navigate(url);
}

void LiveCefPageSource::setInteractive(bool open)
{
    page_->setInteractive(open);
}

bool LiveCefPageSource::interactiveOpen() const
{
    return page_->interactiveOpen();
}

std::string LiveCefPageSource::title() const
{
    return pageOneLine(page_->pageTitle());
}

bool LiveCefPageSource::playerState(std::string& text) const
{
    const PagePlayerState state = page_->playerState();
    // `text` keeps its old content when the state is unknown, so callers must look at the result
    // first.
    if (!state.known)
        return false;
    text = writeFixed(state.timeSec, 2) + "|" + writeFixed(state.durationSec, 2) + "|" + (state.paused ? "1" : "0") +
           "|" + (state.live ? "1" : "0") + "|" + writeFixed(state.volume, 3);
    return true;
}

void LiveCefPageSource::reload()
{
    page_->reload();
}

void LiveCefPageSource::playerPlay(bool play)
{
    page_->playerPlay(play);
}

void LiveCefPageSource::playerSeek(double seconds)
{
    page_->playerSeek(seconds);
}

void LiveCefPageSource::playerVolume(double volume)
{
    page_->playerVolume(volume);
}

void LiveCefPageSource::pullAudio(float* samples, int32_t frames)
{
    page_->pullAudio(samples, frames);
}

} // namespace tarnwicklive
