// The off-screen page host for real: browser_helper started by the native client,
// pages served by a server on 127.0.0.1, frames read from shared memory.
#include <gtest/gtest.h>
#include <signal.h>
#include <stb/stb_image_write.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "live/web/browser_helper_client.h"
#include "live/web/process_tree.h"
#include "support/fake_backend.h"
#include "support/test_paths.h"

using namespace std::chrono_literals;
using tarnwick::web::BrowserEvent;
using tarnwick::web::BrowserFrame;
using tarnwick::web::BrowserHelperClient;
using tarnwick::web::BrowserPageOptions;
using Kind = BrowserEvent::Kind;
namespace fs = std::filesystem;

namespace {

// Records every event and lets a test wait for one that matches.
class EventLog {
public:
    // The client's callback calls this while the test thread may be asleep in waitFor, so the list
    // is changed under the mutex. notify_all wakes the waiter for each event, and the waiter then
    // decides itself whether the event matters.
    void add(const BrowserEvent& e)
    {
        std::lock_guard lock(mutex_);
        events_.push_back(e);
        changed_.notify_all();
    }
    // Searches the whole log from its oldest event, so an event that came before the call matches
    // at once and found receives the earliest match. Nothing is consumed: a second wait with the
    // same test finds the same event again. The predicate runs with the mutex held and must not
    // call back into the log. On a timeout the result is false and found stays untouched.
    template <typename Pred>
    bool waitFor(Pred pred, std::chrono::milliseconds timeout, BrowserEvent* found = nullptr)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] {
            for (const auto& e : events_)
                if (pred(e)) {
                    if (found)
                        *found = e;
                    return true;
                }
            return false;
        });
    }
    size_t count(Kind kind, int64_t pageId)
    {
        std::lock_guard lock(mutex_);
        return size_t(std::count_if(events_.begin(), events_.end(),
                                    [&](const BrowserEvent& e) { return e.kind == kind && e.pageId == pageId; }));
    }
    // Because waitFor also looks at past events, a test that wants to see something happen again
    // must empty the log first.
    void clear()
    {
        std::lock_guard lock(mutex_);
        events_.clear();
    }
    std::string describe()
    {
        std::lock_guard lock(mutex_);
        std::ostringstream out;
        // FrameReady events are left out because a page painting many times a second would bury
        // the few lines that explain a failed wait.
        for (const auto& e : events_)
            if (e.kind != Kind::FrameReady)
                out << int(e.kind) << " page " << e.pageId << " " << e.state << e.text << e.request << "\n";
        return out.str();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<BrowserEvent> events_;
};

// The request is captured by value because the returned predicate outlives the parameter. It
// compares the whole text but neither page nor frame, so the tests give each query its own
// wording.
auto queryWith(const std::string& request)
{
    return [request](const BrowserEvent& e) { return e.kind == Kind::Query && e.request == request; };
}

// Signal 0 delivers nothing and only tests whether the process exists. The check for a positive
// pid matters because kill gives 0 and negative numbers a meaning of their own, namely groups of
// processes. A child that has ended but was not reaped still counts as alive.
bool alive(pid_t pid)
{
    return pid > 0 && ::kill(pid, 0) == 0;
}

// Leaves a picture in the build directory for a person to look at; no test reads it back. The row
// length given to the PNG writer is width * 4, so straightRgba has to return rows without padding,
// whatever the stride of the frame is.
void writePng(const BrowserFrame& frame, const std::string& name)
{
    const fs::path dir = testsupport::buildDir() / "test-output" / "browser_helper";
    fs::create_directories(dir);
    const auto rgba = tarnwick::web::straightRgba(frame);
    stbi_write_png((dir / name).c_str(), int(frame.width), int(frame.height), 4, rgba.data(), int(frame.width * 4));
}

// BGRA of one pixel of a frame.
std::array<uint8_t, 4> pixel(const BrowserFrame& f, uint32_t x, uint32_t y)
{
    // Rows are stride bytes apart, which need not equal width * 4. With a stride of 1280, pixel
    // (5, 170) starts at byte 170 * 1280 + 20 = 217620. There is no range check, so x and y must
    // lie inside the frame.
    const uint8_t* p = f.pixels.data() + size_t(y) * f.stride + size_t(x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// Left edge of the opaque green box on row 80, or -1.
int boxLeftEdge(const BrowserFrame& f)
{
    // Row 80 runs through the box, which covers rows 60 to 99. In BGRA order p[1] is green and
    // p[2] red, and #00c000 gives a green of 192, above the limit of 150. Asking for an alpha of
    // 255 skips a half-covered edge pixel when the box stands at a fractional position. The frame
    // must be more than 80 rows high.
    for (uint32_t x = 0; x < f.width; ++x) {
        const auto p = pixel(f, x, 80);
        if (p[1] > 150 && p[3] == 255 && p[2] < 30 && p[0] < 30)
            return int(x);
    }
    return -1;
}

// The box moves one pixel every 10 ms and stops at 270, where its right edge is at 310 and still
// inside a page 320 wide. It starts with the first animation frame, not with the load, so early
// paints may show it at 0 or not at all.
const char* const kMovingBox = R"(<html><body style="margin:0;background:transparent">
<div id="box" style="position:absolute;left:0;top:60px;width:40px;height:40px;background:#00c000"></div>
<script>
var t0 = 0;
function step(t) { if (!t0) t0 = t; var x = Math.min((t - t0) / 10, 270);
  document.getElementById('box').style.left = x + 'px'; requestAnimationFrame(step); }
requestAnimationFrame(step);
</script></body></html>)";

// Each callback reports its outcome as a new query, which makes the page's side visible in the
// event log. The slow query is cancelled after 200 ms, and both of its callbacks raise the same
// counter, so the report at 1500 ms ends in 0 only if neither of them ran.
const char* const kQueryMain = R"(<html><body>
<script>
function ask(text) { cefQuery({request: text}); }
cefQuery({request: 'main', onSuccess: function (p) { ask('main got ' + p); },
          onFailure: function (c, m) { ask('main failed ' + c + ' ' + m); }});
var slowCalls = 0;
var slow = cefQuery({request: 'slow', onSuccess: function () { slowCalls++; },
                     onFailure: function () { slowCalls++; }});
setTimeout(function () { cefQueryCancel(slow); }, 200);
setTimeout(function () { ask('slow callbacks ' + slowCalls); }, 1500);
</script><iframe src="/child.html"></iframe></body></html>)";

// Loaded as the iframe of the main page, so its queries must carry the address of this document
// and not that of the page around it. Its failure callback sends back both code and message, which
// shows that the two arrive unchanged.
const char* const kQueryChild = R"(<html><body><script>
cefQuery({request: 'child', onSuccess: function (p) { cefQuery({request: 'child got ' + p}); },
          onFailure: function (c, m) { cefQuery({request: 'child failed ' + c + ' ' + m}); }});
</script></body></html>)";

// A 16 ms interval fires about 62 times in the second before the report. A page throttled to one
// call a second would report about 1, so the test's limit of 10 lies well away from both.
const char* const kTimers = R"(<html><body><script>
var calls = 0;
setInterval(function () { calls++; }, 16);
setTimeout(function () { cefQuery({request: 'timer calls ' + calls}); }, 1000);
</script></body></html>)";

// The report includes the muted flag because browsers commonly let a muted video start without a
// gesture; only "muted=false" shows that sound was allowed too.
const char* const kAutoplay = R"(<html><body>
<video id="v" src="/clip.webm" autoplay></video>
<script>
var v = document.getElementById('v');
v.addEventListener('playing', function () { cefQuery({request: 'playing muted=' + v.muted}); });
v.addEventListener('error', function () { cefQuery({request: 'error ' + (v.error && v.error.code)}); });
</script></body></html>)";

// Tries what a hostile page would: a pop-up, the location, notifications, a jump of the top frame to
// a document it did not fetch. Each outcome comes back as a query.
const char* const kGreedy = R"(<html><body><script>
var w = window.open('/popup.html');
setTimeout(function () { cefQuery({request: 'popup ' + (w === null || w.closed ? 'refused' : 'opened')}); }, 500);
navigator.geolocation.getCurrentPosition(
  function () { cefQuery({request: 'location granted'}); },
  function (e) { cefQuery({request: 'location error ' + e.code}); });
Notification.requestPermission().then(function (p) { cefQuery({request: 'notifications ' + p}); });
setTimeout(function () { location.href = 'data:text/html,<title>swapped</title>'; }, 100);
setTimeout(function () { cefQuery({request: 'still here ' + location.protocol}); }, 1500);
</script></body></html>)";

class BrowserHelperTest : public ::testing::Test {
protected:
    // The cache directory is set before any helper starts, since a child process takes its
    // environment over at its start. It lies in this test's own temporary home, so no browser data
    // carries over from one test to the next. A fatal failure here keeps the test body from
    // running.
    void SetUp() override
    {
        ::setenv("XDG_CACHE_HOME", (home_ / "cache").c_str(), 1);
        ASSERT_TRUE(server_.start());
        server_.on("GET", "/box.html", testsupport::FakeResponse::text(kMovingBox, 200, "text/html"));
        server_.on("GET", "/main.html", testsupport::FakeResponse::text(kQueryMain, 200, "text/html"));
        server_.on("GET", "/child.html", testsupport::FakeResponse::text(kQueryChild, 200, "text/html"));
        server_.on("GET", "/timers.html", testsupport::FakeResponse::text(kTimers, 200, "text/html"));
        server_.on("GET", "/autoplay.html", testsupport::FakeResponse::text(kAutoplay, 200, "text/html"));
        server_.on("GET", "/greedy.html", testsupport::FakeResponse::text(kGreedy, 200, "text/html"));
    }

    void startClient(const std::string& helper = testsupport::builtProgram(REAL_BROWSER_HELPER), bool respawn = true)
    {
        BrowserHelperClient::Options options;
        options.helperPath = helper;
        options.respawn = respawn;
        options.firstBackoff = 100ms;
        // The event is logged before onEvent_ sees it, so whatever a reply sets off comes after
        // its cause in the log. onEvent_ is read here without a lock, therefore a test must set it
        // before it calls startClient.
        client_ = std::make_unique<BrowserHelperClient>(options, [this](const BrowserEvent& e) {
            log_.add(e);
            if (onEvent_)
                onEvent_(e);
        });
        std::string error;
        ASSERT_TRUE(client_->start(&error)) << error;
    }

    std::string url(const std::string& path) const { return server_.baseUrl() + path; }

    // A LoadState with ok false does not match, so a page that fails to load uses up the full 30
    // s. For a page that has already loaded the call returns at once, because the earlier event is
    // still in the log.
    bool waitLoaded(int64_t page)
    {
        return log_.waitFor([&](const BrowserEvent& e) { return e.kind == Kind::LoadState && e.pageId == page && e.ok; },
                            30s);
    }

    // A frame with a sequence number at least minSeq.
    bool frameAtLeast(int64_t page, uint64_t minSeq, BrowserFrame& out)
    {
        // Only the latest frame can be fetched, so frames that come and go between two polls are
        // missed and out.seq may be higher than minSeq. After a false result out may hold an older
        // frame.
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < deadline) {
            if (client_->latestFrame(page, out) && out.seq >= minSeq)
                return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    testsupport::TempDir home_;
    testsupport::FakeBackend server_;
    EventLog log_;
    std::function<void(const BrowserEvent&)> onEvent_;
    // Declared last and therefore destroyed first, while the log and onEvent_, which its callback
    // uses, still exist.
    std::unique_ptr<BrowserHelperClient> client_;
};

TEST_F(BrowserHelperTest, FramesOfAMovingBoxDifferAndATransparentPageKeepsAlpha)
{
    startClient();
    ASSERT_TRUE(client_->open(1, {url("/box.html"), 320, 180, 30, true}));
    ASSERT_TRUE(waitLoaded(1)) << log_.describe();

    // Frame 1 is the first that shows the box; frame 30 comes 29 pictures later.
    BrowserFrame first, later;
    // Skips the paints made before the box is visible. Each turn asks for a frame newer than the
    // last one seen: if frame 4 has no box, the next call waits for frame 5 or later. A page that
    // stops painting ends the loop through the assertion.
    uint64_t seq = 1;
    do {
        ASSERT_TRUE(frameAtLeast(1, seq, first)) << log_.describe();
        seq = first.seq + 1;
    } while (boxLeftEdge(first) < 0);
    // At 30 pictures a second, 29 pictures take about 0.97 s, in which the box moves roughly 97
    // pixels. That is far more than any rounding in boxLeftEdge.
    ASSERT_TRUE(frameAtLeast(1, first.seq + 29, later));
    writePng(first, "moving_box_frame1.png");
    writePng(later, "moving_box_frame30.png");

    EXPECT_EQ(first.width, 320u);
    EXPECT_EQ(first.height, 180u);
    EXPECT_GT(later.ptsNs, first.ptsNs);
    EXPECT_EQ(pixel(later, 5, 5)[3], 0) << "outside the content the page stays transparent";
    EXPECT_EQ(pixel(later, 5, 170)[3], 0);
    const int from = boxLeftEdge(first), to = boxLeftEdge(later);
    ASSERT_GE(to, 0) << "the opaque green box is in frame 30";
    EXPECT_GT(to, from) << "the box moved right between frames 1 and 30";
}

TEST_F(BrowserHelperTest, QueriesFromEveryFrameCarryTheirFrameUrlAndRepliesReachTheirCallbacks)
{
    onEvent_ = [this](const BrowserEvent& e) {
        // The replies are sent from inside the event callback, so this also shows that queryReply
        // may be called there. The slow query gets no answer here, which leaves it open until the
        // page cancels it.
        if (e.kind != Kind::Query)
            return;
        if (e.request == "main")
            client_->queryReply(e.pageId, e.queryId, true, "yes");
        else if (e.request == "child")
            client_->queryReply(e.pageId, e.queryId, false, "no", 7);
    };
    startClient();
    ASSERT_TRUE(client_->open(1, {url("/main.html"), 320, 240, 10, false}));

    BrowserEvent main, child, slow;
    ASSERT_TRUE(log_.waitFor(queryWith("main"), 30s, &main)) << log_.describe();
    EXPECT_EQ(main.frameUrl, url("/main.html"));
    ASSERT_TRUE(log_.waitFor(queryWith("child"), 30s, &child)) << log_.describe();
    EXPECT_EQ(child.frameUrl, url("/child.html"));

    EXPECT_TRUE(log_.waitFor(queryWith("main got yes"), 10s)) << log_.describe();
    EXPECT_TRUE(log_.waitFor(queryWith("child failed 7 no"), 10s)) << log_.describe();

    // The slow query is cancelled by the page; a reply that comes afterwards is dropped.
    ASSERT_TRUE(log_.waitFor(queryWith("slow"), 10s, &slow));
    // The reply below must not leave before this event: an answer to a query that is still open
    // would reach onSuccess and raise the page's counter to 1.
    ASSERT_TRUE(log_.waitFor([&](const BrowserEvent& e) {
        return e.kind == Kind::QueryCancelled && e.queryId == slow.queryId;
    }, 10s)) << log_.describe();
    client_->queryReply(1, slow.queryId, true, "too late");
    EXPECT_TRUE(log_.waitFor(queryWith("slow callbacks 0"), 10s)) << log_.describe();
}

TEST_F(BrowserHelperTest, TimersKeepTheirRateWithNoWindowMapped)
{
    startClient();
    ASSERT_TRUE(client_->open(1, {url("/timers.html"), 200, 100, 10, false}));
    BrowserEvent report;
    // rfind with position 0 compares only at the start of the text, so this is a test for a
    // prefix.
    ASSERT_TRUE(log_.waitFor([](const BrowserEvent& e) {
        return e.kind == Kind::Query && e.request.rfind("timer calls ", 0) == 0;
    }, 30s, &report)) << log_.describe();
    // The prefix "timer calls " is 12 characters long, so "timer calls 61" leaves "61" for stoi.
    EXPECT_GT(std::stoi(report.request.substr(12)), 10) << "a throttled page fires about once a second";
}

TEST_F(BrowserHelperTest, AClipWithSoundStartsPlayingWithoutAGesture)
{
    testsupport::TempDir dir;
    const std::string clip = (dir / "clip.webm").string();
    // Two seconds of a test picture with a 440 Hz tone. The sound track is what the test is about,
    // since a clip without one would not show that audible playback may start. The machine needs
    // an ffmpeg with the VP8 and Vorbis encoders.
    const std::string make = "ffmpeg -v error -y -f lavfi -i testsrc=size=160x90:rate=25:duration=2 "
                             "-f lavfi -i sine=frequency=440:duration=2 -c:v libvpx -threads 1 -b:v 200k -c:a libvorbis -shortest " +
                             clip;
    // Stops here if ffmpeg is missing or fails, so that this is not mistaken for a playback error
    // of the page.
    ASSERT_EQ(std::system(make.c_str()), 0);
    std::ifstream in(clip, std::ios::binary);
    // The extra parentheses around the first argument keep the compiler from reading this line as
    // the declaration of a function.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    server_.on("GET", "/clip.webm", testsupport::FakeResponse::text(bytes, 200, "video/webm"));

    startClient();
    ASSERT_TRUE(client_->open(1, {url("/autoplay.html"), 320, 180, 10, false}));
    BrowserEvent report;
    // An error report ends the wait as well, so a clip that cannot be played fails at the
    // comparison below, with its error code, and not after 30 s of silence.
    ASSERT_TRUE(log_.waitFor([](const BrowserEvent& e) {
        return e.kind == Kind::Query && (e.request.rfind("playing", 0) == 0 || e.request.rfind("error", 0) == 0);
    }, 30s, &report)) << log_.describe();
    EXPECT_EQ(report.request, "playing muted=false");
}

TEST_F(BrowserHelperTest, AKilledHelperIsReportedForEveryPageAndReplaced)
{
    startClient();
    ASSERT_TRUE(client_->open(1, {url("/box.html"), 160, 90, 20, true}));
    ASSERT_TRUE(client_->open(2, {url("/timers.html"), 160, 90, 20, false}));
    ASSERT_TRUE(waitLoaded(1));
    ASSERT_TRUE(waitLoaded(2));
    const pid_t first = client_->helperPid();
    ASSERT_TRUE(alive(first));

    // The log is emptied before the kill. Emptied afterwards, it could lose a Crashed event that
    // had already arrived.
    log_.clear();
    ASSERT_EQ(::kill(first, SIGKILL), 0);
    for (int64_t page : {1, 2})
        EXPECT_TRUE(log_.waitFor([page](const BrowserEvent& e) { return e.kind == Kind::Crashed && e.pageId == page; },
                                 10s)) << log_.describe();

    // A new helper serves both pages again.
    for (int64_t page : {1, 2})
        EXPECT_TRUE(log_.waitFor([page](const BrowserEvent& e) { return e.kind == Kind::FrameReady && e.pageId == page; },
                                 30s)) << log_.describe();
    const pid_t second = client_->helperPid();
    EXPECT_NE(second, first);
    ASSERT_TRUE(alive(second));
    // The list is taken while the helper lives. Once it has ended, its children are no longer
    // linked to it and could not be found from its pid.
    const auto renderers = tarnwick::web::processTree(second);

    client_->stop();
    EXPECT_FALSE(alive(second)) << "closing the client ends the helper";
    // Its renderers end on their own once their browser is gone; on a loaded machine that
    // can take a while.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    // One deadline covers the whole list, so several slow processes do not add up to several waits
    // of 30 s. The separate loop below then reports each process that is left.
    for (const auto& process : renderers)
        while (alive(process.pid) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(50ms);
    for (const auto& process : renderers)
        EXPECT_FALSE(alive(process.pid)) << "no process of the helper is left behind";
}

TEST_F(BrowserHelperTest, AResizedPageGetsANewFrameRegionOfItsNewSize)
{
    startClient();
    ASSERT_TRUE(client_->open(1, {url("/box.html"), 320, 180, 30, true}));
    ASSERT_TRUE(waitLoaded(1));
    BrowserFrame frame;
    ASSERT_TRUE(frameAtLeast(1, 1, frame));
    ASSERT_TRUE(client_->resize(1, 200, 100));
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    // Frames of the old size, 320 by 180, may still be the latest for a moment after the resize,
    // so this polls until the width changes. On a timeout the loop ends quietly and the checks
    // below fail with the size last seen.
    while (!(client_->latestFrame(1, frame) && frame.width == 200) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    EXPECT_EQ(frame.width, 200u);
    EXPECT_EQ(frame.height, 100u);
    // 200 * 100 * 4 = 80000 bytes: the pixels of the new frame have no padding at the end of a
    // row.
    EXPECT_EQ(frame.pixels.size(), size_t(200) * 100 * 4);
}

TEST_F(BrowserHelperTest, PagesGetNoPopUpsNoDevicesAndNoLocalOrInlineDocuments)
{
    startClient();
    // Local files and inline documents are refused outright.
    const std::vector<std::string> refused = {"file:///etc/hostname", "data:text/html,<title>x</title>",
                                              "about:config", "javascript:alert(1)"};
    // Each address gets a page number of its own, 10 to 13, so that a refusal logged for one
    // cannot satisfy the wait for the next.
    for (size_t i = 0; i < refused.size(); ++i) {
        const int64_t page = int64_t(10 + i);
        ASSERT_TRUE(client_->open(page, {refused[i], 64, 64, 10, true}));
        EXPECT_TRUE(log_.waitFor(
            [&](const BrowserEvent& e) { return e.kind == Kind::LoadState && e.pageId == page && e.state == "refused"; },
            20s))
            << refused[i];
    }
    ASSERT_TRUE(client_->open(1, {url("/greedy.html"), 320, 180, 30, true}));
    EXPECT_TRUE(log_.waitFor(queryWith("popup refused"), 30s)) << log_.describe();
    EXPECT_TRUE(log_.waitFor(queryWith("location error 1"), 30s)) << log_.describe(); // PERMISSION_DENIED
    EXPECT_TRUE(log_.waitFor(queryWith("notifications denied"), 30s)) << log_.describe();
    // The page tries to leave for a data: address after 100 ms. Had that worked, the timer set for
    // 1500 ms would have gone with its document, so the arrival of this query is proof in itself.
    EXPECT_TRUE(log_.waitFor(queryWith("still here http:"), 30s)) << log_.describe();
    // Checked last on purpose: by the time of the 1500 ms report a pop-up that had opened would
    // have asked the server for its page.
    EXPECT_TRUE(server_.requestsTo("/popup.html").empty()) << "no pop-up was loaded";
}

// mode tells the fake helper through its environment which rule to break; reason is a piece of the
// error text the client must then give.
struct HostileCase {
    const char* mode;
    const char* reason;
};

class HostileHelperTest : public BrowserHelperTest, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileHelperTest, IsReportedAndNeverTrusted)
{
    ::setenv("FAKE_HELPER_MODE", GetParam().mode, 1);
    // Without respawn there is one helper and one fault. A replacement would inherit the same mode
    // and break the same rule again.
    startClient(testsupport::builtProgram(FAKE_BROWSER_HELPER), false);
    // The address is never fetched, because the fake reads only the page number from the open
    // message.
    ASSERT_TRUE(client_->open(1, {"http://127.0.0.1:9/", 64, 64, 10, true}));
    BrowserEvent error;
    ASSERT_TRUE(log_.waitFor([](const BrowserEvent& e) { return e.kind == Kind::Error; }, 10s, &error))
        << log_.describe();
    EXPECT_NE(error.text.find(GetParam().reason), std::string::npos) << error.text;
    EXPECT_TRUE(log_.waitFor([](const BrowserEvent& e) { return e.kind == Kind::Crashed && e.pageId == 1; }, 10s));
    BrowserFrame frame;
    // Holds for "bad-slot" too, where the region itself is well formed and only the announced slot
    // is wrong: no picture of such a helper is handed out.
    EXPECT_FALSE(client_->latestFrame(1, frame));
    client_->stop();
    ::unsetenv("FAKE_HELPER_MODE");
}

INSTANTIATE_TEST_SUITE_P(Protocol, HostileHelperTest,
                         ::testing::Values(HostileCase{"short-header", "too short"},
                                           HostileCase{"bad-slot", "outside its region"},
                                           HostileCase{"wrong-protocol", "protocol 99"},
                                           HostileCase{"garbage", "bad message"},
                                           HostileCase{"other-toolkit", "toolkit 5.15.0"}),
                         [](const auto& info) {
                             // Names of parameterised tests may hold only letters, digits and
                             // underscores, so "short-header" becomes "short_header".
                             std::string name = info.param.mode;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

} // namespace
