/*
 * Shows a web page that runs in a separate helper process and hands its pictures and sound to a
 * caller that pulls them. start() checks the helper, creates an Impl and opens the page. From then
 * on the client's reader thread feeds events into onEvent(), which queues pictures, while sound
 * packets fill a sample buffer and set a page clock. currentPicture() picks the queued picture
 * that fits the sound already taken by pullAudio(), so both must be called regularly. Public calls
 * reach the Impl through a shared reference, which lets stop() run beside them.
 */
#include "live/web/live_cef_source_win.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <signal.h>

#include "browser_protocol.h"
#include "live/sources/live_clock.h"
#include "live/web/live_cef_source_win_impl.h"
#include "live/web/live_page_sound_server.h"

extern char** environ;

namespace tarnwicklive {

using tarnwick::web::BrowserEvent;
using tarnwick::web::BrowserHelperClient;

namespace {

std::mutex g_cefHelperPathLock;
std::string g_cefHelperPath; // empty: beside the program
std::once_flag g_cefStartOnce;
// Set only after the helper passed its check; isAvailable() reports it.
std::atomic<bool> g_cefStarted{false};

int64_t cefUnixMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Picture ages use the steady clock because setting the system time must not make them jump.
int64_t cefSteadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

const char* cefClockWord(PageClockMode mode)
{
    switch (mode) {
    case PageClockMode::Unix: return "unix";
    case PageClockMode::Tick: return "tick";
    default: return "neither";
    }
}

// Runs "<helper> --version" and checks its one line; empty when it answered as expected.
std::string cefCheckHelper(const std::string& path)
{
    if (::access(path.c_str(), X_OK) != 0)
        return "no page host at " + path;
    int out[2];
    // Close-on-exec keeps both pipe ends out of the new process; the dup2 action below gives it
    // just the copy on descriptor 1.
    if (::pipe2(out, O_CLOEXEC) != 0)
        return std::string("pipe: ") + std::strerror(errno);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    // argv needs writable character pointers, so the arguments live in local strings.
    std::string program = path, flag = "--version";
    char* argv[] = {program.data(), flag.data(), nullptr};
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    // posix_spawn returns its error number instead of setting errno, hence strerror(rc).
    if (rc != 0) {
        ::close(out[0]);
        return "cannot start " + path + ": " + std::strerror(rc);
    }
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // One ten-second deadline covers all reads together, so slow output in small pieces cannot
    // stretch the wait. The loop also ends at end of file, which can be seen only because the
    // parent closed its own write end above.
    while (text.size() < 256) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd p{out[0], POLLIN, 0};
        if (::poll(&p, 1, int(left.count())) <= 0)
            break;
        char buf[128];
        const ssize_t n = ::read(out[0], buf, sizeof buf);
        if (n <= 0)
            break;
        text.append(buf, size_t(n));
    }
    ::close(out[0]);
    int status = 0;
    // Zero means the child is still running. It is killed and waited for, so that no zombie
    // process stays behind.
    if (::waitpid(pid, &status, WNOHANG) == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    const std::string expected =
        "browser_helper protocol " + std::to_string(browser_protocol::kProtocolVersion) + "\n";
    // The whole output must match, newline included; an additional line or another protocol number
    // turns web pages off.
    if (text != expected)
        return "the page host at " + path + " did not answer as expected";
    return {};
}

// Runs under call_once, so the path set at that moment decides the result for the rest of the
// process.
void cefStartOnce()
{
    const std::string path = LiveCefSourceWin::helperPath();
    const std::string why = cefCheckHelper(path);
    if (!why.empty()) {
        std::fprintf(stderr, "[LiveCef] web pages are off: %s\n", why.c_str());
        return;
    }
    g_cefStarted = true;
    std::fprintf(stderr, "[LiveCef] page host ready (helper: %s)\n", path.c_str());
}

} // namespace

// ---- page client ----------------------------------------------------------------

LiveCefSourceWin::Impl::Impl(LiveCefSourceWin* owner, int32_t width, int32_t height)
    : viewWidth(width), viewHeight(height), owner_(owner)
{
}

// detach() may have run already through stop(); it zeroes soundRoute_, so the route is given back
// once.
LiveCefSourceWin::Impl::~Impl()
{
    detach();
}

namespace {
// The player page is not fetched: the page host shows its text under its address.
std::string cefPageText(const std::string& address)
{
    return playerpage::isPlayerPageUrl(address) ? playerpage::playerPageHtml() : std::string();
}
} // namespace

// Connects the sound before the client is made, because the route's environment has to be in the
// options the helper is started with. Both callbacks capture this, so detach() must run before the
// Impl goes away. On false the caller does the cleanup.
bool LiveCefSourceWin::Impl::open(const std::string& helperPath, const std::string& url, int32_t fps,
                                  std::string* error)
{
    BrowserHelperClient::Options options;
    options.helperPath = helperPath;
    LivePageSoundServer::Route route;
    std::string why;
    if (LivePageSoundServer::instance().attach(
            [this](const float* const* data, int channels, int frames, int64_t pts) {
                audioPacket(data, channels, frames, pts);
            },
            route, &why)) {
        soundRoute_ = route.id;
        options.environment = route.environment;
    } else {
        // Silent for real: the page must not reach the user's own speakers instead.
        std::fprintf(stderr, "[LiveCef] the page plays silently: %s\n", why.c_str());
        // The entry replaces the variable in the helper's environment, so flags the user has
        // already set are copied in front of the new one.
        const char* flags = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS");
        options.environment = {std::string("QTWEBENGINE_CHROMIUM_FLAGS=") + (flags ? flags : "") + " --mute-audio"};
    }
    client_ = std::make_unique<BrowserHelperClient>(options, [this](const BrowserEvent& e) { onEvent(e); });
    if (!client_->start(error))
        return false;
    tarnwick::web::BrowserPageOptions page;
    page.url = url;
    // Empty for ordinary addresses, which makes the helper fetch the url.
    page.html = cefPageText(url);
    page.width = viewWidth.load();
    page.height = viewHeight.load();
    page.fps = fps;
    page.transparent = false;
    if (!client_->open(kPageId, page)) {
        if (error)
            *error = "the page host did not take the page";
        return false;
    }
    return true;
}

// The owner is cleared first, so an event still arriving finds no owner to touch while the sound
// and the client are shut down. client_ is stopped but not destroyed: another thread may hold this
// Impl through implRef() and still call client().
void LiveCefSourceWin::Impl::detach()
{
    {
        std::lock_guard lock(ownerLock_);
        owner_ = nullptr;
    }
    if (soundRoute_) {
        LivePageSoundServer::instance().detach(soundRoute_);
        soundRoute_ = 0;
    }
    if (client_)
        client_->stop();
}

// Runs on the client's reader thread. scratch_ is used only here and therefore needs no lock;
// everything shared with callers goes through a lock or an atomic.
void LiveCefSourceWin::Impl::onEvent(const BrowserEvent& e)
{
    switch (e.kind) {
    case BrowserEvent::Kind::FrameReady:
        // The event only announces a picture; the pixels are copied out here, into a buffer kept
        // from one picture to the next.
        if (client_ && client_->latestFrame(kPageId, scratch_)) {
            paint(scratch_.pixels.data(), int32_t(scratch_.width), int32_t(scratch_.height), scratch_.stride);
            // Pictures that arrive during loading do not count, so pagePainted() turns true with
            // the first one after the load has ended.
            if (loaded.load())
                painted.store(true);
        }
        break;
    case BrowserEvent::Kind::LoadState:
        // A failed load counts as loaded: what it shows is all the page will show.
        if (e.state == "loading") {
            loaded.store(false);
            painted.store(false);
        } else {
            loaded.store(true);
        }
        break;
    case BrowserEvent::Kind::Title: {
        std::lock_guard lock(titleLock_);
        pageTitle_ = e.text;
        break;
    }
    case BrowserEvent::Kind::Query: {
        const bool handled = query(e.frameUrl, e.request);
        // Every query gets a reply, also a refused one, which carries code -1.
        if (client_)
            client_->queryReply(kPageId, e.queryId, handled, "", handled ? 0 : -1);
        break;
    }
    case BrowserEvent::Kind::Interactive:
        // The window is closed or was never made. Clearing the flag lets setInteractive(true) ask
        // again. setLastError() takes errorLock_ while ownerLock_ is held, so no code may take the
        // two in the opposite order.
        if (!e.ok) {
            std::lock_guard lock(ownerLock_);
            if (owner_) {
                owner_->interactiveOpen_ = false;
                if (e.state == "failed")
                    owner_->setLastError("The page could not be opened for editing.");
            }
        }
        break;
    case BrowserEvent::Kind::Crashed: {
        // The client starts a new page host and opens the page again by itself; a window
        // for working the page went with the old one.
        std::lock_guard lock(ownerLock_);
        if (owner_)
            owner_->interactiveOpen_ = false;
    }
        std::fprintf(stderr, "[LiveCef] page ended: %s\n", e.text.c_str());
        break;
    case BrowserEvent::Kind::Error:
        std::fprintf(stderr, "[LiveCef] page host: %s\n", e.text.c_str());
        break;
    default:
        break;
    }
}

// Turns BGRA rows, which may be padded, into tightly packed opaque RGBA and queues the result with
// the times takePicture() compares.
void LiveCefSourceWin::Impl::paint(const uint8_t* bgra, int32_t w, int32_t h, size_t stride)
{
    if (!bgra || w <= 0 || h <= 0 || stride < size_t(w) * 4)
        return;
    std::lock_guard lock(pictureLock_);
    const size_t bytes = size_t(w) * size_t(h) * 4;
    PageFrame frame;
    // After takePicture() has swapped, shownFrame_ holds the caller's previous buffer. Reusing it
    // when the size fits saves an allocation per picture; a resize falls through to a fresh
    // buffer.
    if (shownFrame_.pixels.size() == bytes) {
        frame.pixels = std::move(shownFrame_.pixels);
        // clear() is needed because a moved-from vector has no promised content, and takePicture()
        // tests it for empty. With a full queue the oldest picture would be dropped by the trim
        // below anyway, so its buffer is taken instead.
        shownFrame_.pixels.clear();
    } else if (pictureQueue_.size() >= kQueueFrames && pictureQueue_.front().pixels.size() == bytes) {
        frame.pixels = std::move(pictureQueue_.front().pixels);
        pictureQueue_.pop_front();
    } else {
        frame.pixels.resize(bytes);
    }
    uint8_t* dst = frame.pixels.data();
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* src = bgra + size_t(y) * stride;
        for (int32_t x = 0; x < w; ++x, src += 4, dst += 4) {
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
            dst[3] = 255;
        }
    }
    frame.width = w;
    frame.height = h;
    // Sound frames received up to now: this places the picture in the sound when there is no page
    // clock.
    frame.soundStamp = receivedFrames_.load();
    // The stamp must come from the same clock as the sound's pts, or comparing the two would mean
    // nothing. With no clock known it is 0, which counts as due as soon as a page clock target
    // exists.
    switch (clockMode_.load()) {
    case PageClockMode::Unix: frame.pageTimeMs = cefUnixMs(); break;
    case PageClockMode::Tick: frame.pageTimeMs = nowMs(); break;
    default: frame.pageTimeMs = 0; break;
    }
    frame.paintedAt = cefSteadyNs();
    pictureQueue_.push_back(std::move(frame));
    while (pictureQueue_.size() > kQueueFrames)
        pictureQueue_.pop_front();
}

// Chooses the newest queued picture that is due and returns false, leaving the outputs alone, when
// nothing new is due. soundLock_ is released before pictureLock_ is taken.
bool LiveCefSourceWin::Impl::takePicture(std::vector<uint8_t>& pixels, int32_t& width, int32_t& height,
                                         int32_t frameIntervalMs, int32_t soundDelayMs)
{
    int64_t head = 0;
    {
        std::lock_guard lock(soundLock_);
        head = clockScore_.load() > 0 ? headPageMs_ : 0;
    }
    const int64_t consumed = consumedFrames_.load();
    // With a page clock the limit is a time: head 10000, interval 33 and delay 100 give 10000 + 16
    // - 100 = 9916. Half an interval is added to land on the nearest picture. Without one the
    // limit counts sound frames, 48 per millisecond: consumed 48000 and delay 100 give 43200.
    int64_t target = 0, soundLimit = 0;
    if (head > 0)
        target = head + frameIntervalMs / 2 - soundDelayMs;
    else
        soundLimit = consumed - int64_t(soundDelayMs) * 48;

    std::lock_guard lock(pictureLock_);
    bool took = false;
    while (!pictureQueue_.empty()) {
        const PageFrame& oldest = pictureQueue_.front();
        const bool due = target > 0 ? oldest.pageTimeMs <= target : oldest.soundStamp <= soundLimit;
        // A full queue gives up its oldest picture even before it is due, so pictures keep moving
        // when the sound stands still.
        if (!due && pictureQueue_.size() < kQueueFrames)
            break;
        shownFrame_ = std::move(pictureQueue_.front());
        pictureQueue_.pop_front();
        took = true;
    }
    if (!took || shownFrame_.width <= 0 || shownFrame_.height <= 0 || shownFrame_.pixels.empty())
        return false;
    // The swap avoids a copy and leaves the caller's old buffer in shownFrame_ for paint() to
    // refill.
    pixels.swap(shownFrame_.pixels);
    width = shownFrame_.width;
    height = shownFrame_.height;
    pictureAgeMs = int32_t((cefSteadyNs() - shownFrame_.paintedAt) / 1000000);
    if (target > 0)
        avSkewMs = int32_t(shownFrame_.pageTimeMs - target);
    return true;
}

// Judges the packet's time stamp first, then stores the samples as interleaved stereo. Clock and
// score are updated even when the first channel is missing.
void LiveCefSourceWin::Impl::audioPacket(const float* const* data, int channels, int frames, int64_t pts)
{
    if (!data || channels < 1 || frames <= 0)
        return;
    const int64_t unix = cefUnixMs();
    const int64_t tick = nowMs();
    bool trusted = false;
    int64_t lead = 0;
    if (pts > 0) {
        PageClockMode mode = clockMode_.load();
        if (mode == PageClockMode::None) {
            // The page's clock is recognised by closeness: a pts 800 ms away from unix time
            // selects Unix. Once a mode is chosen it is not detected again.
            if (std::llabs(pts - unix) < 5000)
                mode = PageClockMode::Unix;
            else if (std::llabs(pts - tick) < 5000)
                mode = PageClockMode::Tick;
            clockMode_ = mode;
        }
        if (mode != PageClockMode::None) {
            lead = pts - (mode == PageClockMode::Unix ? unix : tick);
            if (lead >= -4999 && lead <= 4999) {
                trusted = true;
                const int32_t old = clockLeadMs_.load();
                // The first lead is taken as it is, later ones are smoothed: old 80 and new 160
                // give (560 + 160) / 8 = 90.
                clockLeadMs_ = old == kNoLead ? int32_t(lead) : (7 * old + int32_t(lead)) / 8;
            }
        }
    }
    // Bad stamps weigh four times as much as good ones. From the top, ten bad packets bring 40
    // down to 0 and switch takePicture() to counting frames; from -40 it takes 41 good ones to
    // reach 1.
    clockScore_ = std::clamp(clockScore_.load() + (trusted ? 1 : -4), -40, 40);
    if (!clockLogged_.exchange(true))
        std::fprintf(stderr, "[LiveCef] page clock: pts=%lld unix=%lld tick=%lld -> %s, lead=%lldms\n",
                     (long long)pts, (long long)unix, (long long)tick, cefClockWord(clockMode_.load()),
                     (long long)lead);
    if (!data[0])
        return;
    const float* left = data[0];
    // Mono sound is played on both sides; channels beyond the second are ignored.
    const float* right = channels > 1 && data[1] ? data[1] : data[0];
    std::lock_guard lock(soundLock_);
    for (int i = 0; i < frames; ++i) {
        samples_.push_back(left[i]);
        samples_.push_back(right[i]);
    }
    // A mark ties a run of frames to its page time. The first one also sets the head, where 0
    // means no time is known yet.
    if (trusted) {
        soundMarks_.push_back({uint64_t(frames), pts});
        if (headPageMs_ == 0)
            headPageMs_ = pts;
    }
    receivedFrames_ += frames;
    // On overflow the oldest sound goes. Clock and consumed count must move with it, or pictures
    // would lag behind: 960 extra floats are 480 frames, or 10 ms.
    if (samples_.size() > kMaxSoundFloats) {
        const size_t extra = samples_.size() - kMaxSoundFloats;
        samples_.erase(samples_.begin(), samples_.begin() + ptrdiff_t(extra));
        advanceSoundClock(int64_t(extra / 2));
        consumedFrames_ += int64_t(extra / 2);
    }
}

void LiveCefSourceWin::Impl::audioStreamStopped()
{
    std::lock_guard lock(soundLock_);
    samples_.clear();
    // Counting everything received as consumed brings bufferedAudioMs() down to 0.
    consumedFrames_ = receivedFrames_.load();
}

// Moves the page time of the next sample forward by n frames; the caller holds soundLock_. With
// marks of 480 frames at 1000 and at 1010, n = 720 uses up the first, takes 240 from the second
// and leaves the head at 1015.
void LiveCefSourceWin::Impl::advanceSoundClock(int64_t n)
{
    while (n > 0) {
        // Past the last mark the head runs on by the length of the sound, provided it was ever
        // set.
        if (soundMarks_.empty()) {
            if (headPageMs_ > 0)
                headPageMs_ += n * 1000 / 48000;
            return;
        }
        SoundMark& mark = soundMarks_.front();
        const uint64_t m = std::min<uint64_t>(mark.frames, uint64_t(n));
        mark.frames -= m;
        mark.pageMs += int64_t(m) * 1000 / 48000;
        headPageMs_ = mark.pageMs;
        if (mark.frames == 0)
            soundMarks_.pop_front();
        n -= int64_t(m);
    }
    // When a mark ends exactly here, the head takes the next mark's own time, so gaps between
    // packets are followed.
    if (!soundMarks_.empty())
        headPageMs_ = soundMarks_.front().pageMs;
}

// dst must already be zeroed, since a shortage or silence leaves the rest untouched. Silent sound
// is still removed, so the clock and the pictures keep going.
void LiveCefSourceWin::Impl::pull(float* dst, int32_t frames, bool silent)
{
    std::lock_guard lock(soundLock_);
    const size_t n = std::min(samples_.size(), size_t(frames) * 2);
    if (!silent)
        std::copy_n(samples_.begin(), n, dst);
    samples_.erase(samples_.begin(), samples_.begin() + ptrdiff_t(n));
    // Moves by the frames asked for, not by those found, so the clock keeps running through a
    // shortage until the next mark sets it again.
    advanceSoundClock(frames);
    const int64_t consumed = consumedFrames_ += frames;
    // Consumed must not pass received, or pictures stamped with later sound would be released too
    // early.
    if (consumed > receivedFrames_.load())
        consumedFrames_ = receivedFrames_.load();
}

// 4800 frames waiting give 100 ms. The two counters are read one after the other without a lock,
// so a negative difference is reported as 0.
int64_t LiveCefSourceWin::Impl::bufferedAudioMs() const
{
    const int64_t frames = receivedFrames_.load() - consumedFrames_.load();
    return frames > 0 ? frames * 1000 / 48000 : 0;
}

int32_t LiveCefSourceWin::Impl::pageClockValue() const
{
    return clockScore_.load() > 0 ? clockLeadMs_.load() : INT32_MIN;
}

int64_t LiveCefSourceWin::Impl::headPageMs() const
{
    std::lock_guard lock(soundLock_);
    return headPageMs_;
}

// True means the request was meant for the player, even if it is then ignored because the frame is
// not the player page. False makes onEvent() send a failure reply.
bool LiveCefSourceWin::Impl::query(const std::string& frameUrl, const std::string& request)
{
    if (request.size() <= 8 || request.rfind("tkestate:", 0) != 0)
        return false;
    if (!playerpage::isPlayerPageUrl(frameUrl))
        return true;
    // Parsing works on a copy, so a line that cannot be read leaves media_ as it was.
    PagePlayerState next = media();
    if (playerpage::readStateLine(request, next)) {
        std::lock_guard lock(mediaLock_);
        media_ = next;
    }
    return true;
}

PagePlayerState LiveCefSourceWin::Impl::media() const
{
    std::lock_guard lock(mediaLock_);
    return media_;
}

// change runs with mediaLock_ held and must not call media(). Nothing happens until the player's
// state is known, so no state is made up before the page has reported one.
void LiveCefSourceWin::Impl::updateMedia(const std::function<void(PagePlayerState&)>& change)
{
    std::lock_guard lock(mediaLock_);
    if (media_.known)
        change(media_);
}

std::string LiveCefSourceWin::Impl::title() const
{
    std::lock_guard lock(titleLock_);
    return pageTitle_;
}

// ---- source -----------------------------------------------------------------------

LiveCefSourceWin::LiveCefSourceWin() = default;

LiveCefSourceWin::~LiveCefSourceWin()
{
    stop();
}

void LiveCefSourceWin::useHelperPath(const std::string& path)
{
    std::lock_guard lock(g_cefHelperPathLock);
    g_cefHelperPath = path;
}

std::string LiveCefSourceWin::helperPath()
{
    std::lock_guard lock(g_cefHelperPathLock);
    return g_cefHelperPath.empty() ? BrowserHelperClient::defaultHelperPath() : g_cefHelperPath;
}

// Shortens an address for the log by dropping login, query and fragment: after the scheme,
// me:pw@host/a/b?x=1#y becomes host/a/b.
std::string LiveCefSourceWin::loggedAddress(const std::string& url)
{
    std::string shown;
    const size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos) {
        shown = url.substr(0, url.find_first_of("?#"));
    } else {
        const size_t hostStart = schemeEnd + 3;
        size_t authorityEnd = url.find_first_of("/?#", hostStart);
        if (authorityEnd == std::string::npos)
            authorityEnd = url.size();
        std::string authority = url.substr(hostStart, authorityEnd - hostStart);
        // The last @ is used, because a password may itself contain one.
        if (const size_t at = authority.rfind('@'); at != std::string::npos)
            authority = authority.substr(at + 1);
        std::string path = authorityEnd < url.size() && url[authorityEnd] == '/' ? url.substr(authorityEnd) : "";
        shown = url.substr(0, hostStart) + authority + path.substr(0, path.find_first_of("?#"));
    }
    // Line breaks become blanks so that an address cannot spread over several log lines.
    std::replace(shown.begin(), shown.end(), '\n', ' ');
    std::replace(shown.begin(), shown.end(), '\r', ' ');
    return shown;
}

// The first call runs the helper check and may block for about ten seconds; calls made meanwhile
// on other threads wait for the same result.
bool LiveCefSourceWin::isAvailable()
{
    std::call_once(g_cefStartOnce, cefStartOnce);
    return g_cefStarted.load();
}

// Also called from the client's reader thread through onEvent(), hence the lock.
void LiveCefSourceWin::setLastError(const std::string& text)
{
    std::lock_guard lock(errorLock_);
    lastError_ = text;
}

std::string LiveCefSourceWin::lastError() const
{
    std::lock_guard lock(errorLock_);
    return lastError_;
}

// Returns a copy, so the Impl stays alive for the length of a call even if stop() clears impl_
// meanwhile, and sourceLock_ is not held during that call.
std::shared_ptr<LiveCefSourceWin::Impl> LiveCefSourceWin::implRef() const
{
    std::lock_guard lock(sourceLock_);
    return impl_;
}

// When already open it returns true and ignores the new arguments; use navigate() or resize()
// instead.
bool LiveCefSourceWin::start(const std::string& url, int32_t width, int32_t height, int32_t fps)
{
    if (isOpen_)
        return true;
    if (!isAvailable()) {
        setLastError("Web pages cannot be shown on this PC.");
        return false;
    }
    url_ = url;
    width_ = width < 1 ? 1280 : width;
    height_ = height < 1 ? 720 : height;
    auto impl = std::make_shared<Impl>(this, width_.load(), height_.load());
    {
        // Published before open() has made the client, which is why other methods test client() as
        // well as the Impl.
        std::lock_guard lock(sourceLock_);
        impl_ = impl;
    }
    if (fps < 1)
        fps = 30;
    // Whole milliseconds: 30 fps gives 33, 60 gives 16.
    frameIntervalMs_ = 1000 / fps;
    const std::string address = playerpage::playerPageUrl(url, raw_);
    std::string error;
    if (!impl->open(helperPath(), address, fps, &error)) {
        std::fprintf(stderr, "[LiveCef] page host did not start: %s\n", error.c_str());
        setLastError("The page could not be opened.");
        impl->detach();
        std::lock_guard lock(sourceLock_);
        impl_.reset();
        return false;
    }
    // A pause requested before start() had no page to act on and is applied now.
    if (paused_)
        impl->client()->setPaused(Impl::kPageId, true);
    isOpen_ = true;
    std::fprintf(stderr, "[LiveCef] open: %dx%d @%dfps  %s\n", width_.load(), height_.load(), fps,
                 loggedAddress(address).c_str());
    return true;
}

// Takes the Impl out under the lock but detaches it outside, because stopping the client waits for
// the helper and its thread. A second call finds no Impl and does nothing more.
void LiveCefSourceWin::stop()
{
    std::shared_ptr<Impl> impl;
    {
        std::lock_guard lock(sourceLock_);
        impl = std::move(impl_);
        impl_.reset();
    }
    interactiveOpen_ = false;
    if (impl)
        impl->detach();
    isOpen_ = false;
}

void LiveCefSourceWin::navigate(const std::string& url)
{
    // Keeps the address as given, not the player page made from it, so setRaw() can derive the
    // other form later.
    url_ = url;
    if (auto impl = implRef(); impl && impl->client())
    {
        const std::string address = playerpage::playerPageUrl(url, raw_);
        impl->client()->navigate(Impl::kPageId, address, cefPageText(address));
    }
}

void LiveCefSourceWin::resize(int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0)
        return;
    width_ = width;
    height_ = height;
    if (auto impl = implRef()) {
        impl->viewWidth = width;
        impl->viewHeight = height;
        if (impl->client())
            impl->client()->resize(Impl::kPageId, width, height);
    }
}

void LiveCefSourceWin::setRaw(bool flag)
{
    if (raw_.exchange(flag) != flag && isOpen_ && !url_.empty())
        navigate(url_);
}

// The exchanges make sure a message goes out only on a change, not on a repeated call.
void LiveCefSourceWin::setInteractive(bool on)
{
    auto impl = implRef();
    if (!on) {
        if (interactiveOpen_.exchange(false) && impl && impl->client())
            impl->client()->setInteractive(Impl::kPageId, false);
        return;
    }
    // The exchange stands last so the flag is set only when there is a client to open the window.
    if (!impl || !impl->client() || interactiveOpen_.exchange(true))
        return;
    impl->client()->setInteractive(Impl::kPageId, true);
}

void LiveCefSourceWin::setPaused(bool flag)
{
    if (paused_.exchange(flag) == flag)
        return;
    // A paused page is hidden, so its window is closed first.
    if (flag && interactiveOpen_)
        setInteractive(false);
    if (auto impl = implRef(); impl && impl->client())
        impl->client()->setPaused(Impl::kPageId, flag);
}

void LiveCefSourceWin::reload()
{
    if (auto impl = implRef(); impl && impl->client())
        impl->client()->reload(Impl::kPageId);
}

// False means no new picture; the caller's buffer is unchanged and can be shown again.
bool LiveCefSourceWin::currentPicture(std::vector<uint8_t>& pixels, int32_t& width, int32_t& height)
{
    auto impl = implRef();
    return impl && impl->takePicture(pixels, width, height, frameIntervalMs_.load(), soundDelayMs.load());
}

std::string LiveCefSourceWin::pageTitle() const
{
    auto impl = implRef();
    return impl ? impl->title() : std::string();
}

bool LiveCefSourceWin::pagePainted() const
{
    auto impl = implRef();
    return impl && impl->painted.load();
}

int32_t LiveCefSourceWin::pictureAgeMs() const
{
    auto impl = implRef();
    return impl ? impl->pictureAgeMs.load() : -1;
}

int32_t LiveCefSourceWin::avSkewMs() const
{
    auto impl = implRef();
    return impl ? impl->avSkewMs.load() : 0;
}

void LiveCefSourceWin::pullAudio(float* dst, int32_t frames)
{
    if (!dst || frames <= 0)
        return;
    // Zeroing comes first so that a missing page or too little sound plays as silence. dst holds
    // two floats per frame.
    std::fill_n(dst, size_t(frames) * 2, 0.0f);
    if (auto impl = implRef())
        impl->pull(dst, frames, paused_ || muted_);
}

int64_t LiveCefSourceWin::bufferedAudioMs() const
{
    auto impl = implRef();
    return impl ? impl->bufferedAudioMs() : 0;
}

int32_t LiveCefSourceWin::pageClockValue() const
{
    auto impl = implRef();
    return impl ? impl->pageClockValue() : INT32_MIN;
}

void LiveCefSourceWin::runPageScript(const std::string& script)
{
    if (auto impl = implRef(); impl && impl->client())
        impl->client()->evalJs(Impl::kPageId, script);
}

void LiveCefSourceWin::playerPlay(bool play)
{
    auto impl = implRef();
    if (!impl)
        return;
    // The stored state changes at once, so playerState() does not show the old value until the
    // page's next report replaces it.
    impl->updateMedia([play](PagePlayerState& m) { m.paused = !play; });
    runPageScript(playerpage::playScript(play));
}

void LiveCefSourceWin::playerSeek(double seconds)
{
    auto impl = implRef();
    if (!impl)
        return;
    // NaN and infinity become 0 and negative times are raised to 0 before the value goes into a
    // script.
    seconds = std::isfinite(seconds) ? std::max(seconds, 0.0) : 0.0;
    impl->updateMedia([seconds](PagePlayerState& m) { m.timeSec = seconds; });
    runPageScript(playerpage::seekScript(seconds));
}

void LiveCefSourceWin::playerVolume(double volume)
{
    auto impl = implRef();
    if (!impl)
        return;
    // 1.5 becomes 1 and -0.2 becomes 0; a value that is not finite means full volume.
    volume = std::isfinite(volume) ? std::clamp(volume, 0.0, 1.0) : 1.0;
    impl->updateMedia([volume](PagePlayerState& m) { m.volume = volume; });
    runPageScript(playerpage::volumeScript(volume));
}

PagePlayerState LiveCefSourceWin::playerState() const
{
    auto impl = implRef();
    return impl ? impl->media() : PagePlayerState{};
}

void LiveCefSourceWin::setSoundMuted(bool flag)
{
    // Read at the next pullAudio(); the page is not told and its sound keeps being consumed, so
    // unmuting continues in step with the picture.
    muted_ = flag;
}

} // namespace tarnwicklive
