// The live web page source: its picture queue and sound rules fed by hand, and a real
// page from a server on 127.0.0.1 drawn by its own page host.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <thread>

#include "live/engine/live_engine_win.h"
#include "live/sources/live_clock.h"
#include "live/web/live_cef_source_win.h"
#include "live/web/live_cef_source_win_impl.h"
#include "live/web/live_page_sound_server.h"
#include "live/web/live_player_page.h"
#include "support/fake_backend.h"
#include "support/test_paths.h"

using namespace std::chrono_literals;
using tarnwicklive::LiveCefSourceWin;
using tarnwicklive::PageClockMode;
using Impl = LiveCefSourceWin::Impl;

namespace {

// Wall clock time in milliseconds since 1970. The sound tests stamp packets with it to look like a
// page that counts in Unix time, while tarnwicklive::nowMs() serves for the tick clock.
int64_t webUnixMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A BGRA paint of one colour.
std::vector<uint8_t> solidPaint(int w, int h, uint8_t b, uint8_t g, uint8_t r, uint8_t a)
{
    std::vector<uint8_t> px(size_t(w) * h * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = b;
        px[i + 1] = g;
        px[i + 2] = r;
        px[i + 3] = a;
    }
    return px;
}

// Feeds one packet of stereo sound. The right channel is the negated left one, so channels that
// are swapped or wrongly interleaved show up as a wrong sign. A pts of 0 means a packet without a
// stamp.
void packet(Impl& impl, int frames, int64_t pts, float value = 0.25f)
{
    std::vector<float> left(size_t(frames), value), right(size_t(frames), -value);
    const float* data[] = {left.data(), right.data()};
    impl.audioPacket(data, 2, frames, pts);
}

} // namespace

TEST(LiveCefPictures, APaintBecomesOpaqueRgbaAndHandsOverByExchange)
{
    // No page host runs in these tests: paints and sound packets are handed straight to the Impl,
    // which makes the order of events exact.
    Impl impl(nullptr, 640, 360);
    // The alpha is 0 on purpose. The BGRA paint 10, 20, 30, 0 must come out as RGBA 30, 20, 10,
    // 255, so both the swap of red and blue and the forced opacity are seen.
    const auto paint = solidPaint(640, 360, 10, 20, 30, 0);
    impl.paint(paint.data(), 640, 360, 640 * 4);
    // Starts with a size and content that fit no picture, to show that takePicture replaces the
    // buffer as a whole. Afterwards it holds 640 * 360 * 4 = 921600 bytes.
    std::vector<uint8_t> mine(7, 9);
    int32_t w = 0, h = 0;
    ASSERT_TRUE(impl.takePicture(mine, w, h, 33, 0));
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 360);
    ASSERT_EQ(mine.size(), 921600u);
    bool allOpaque = true, swapped = true;
    for (size_t i = 0; i < mine.size(); i += 4) {
        allOpaque = allOpaque && mine[i + 3] == 255;
        swapped = swapped && mine[i] == 30 && mine[i + 1] == 20 && mine[i + 2] == 10;
    }
    EXPECT_TRUE(allOpaque);
    EXPECT_TRUE(swapped);
    EXPECT_GE(impl.pictureAgeMs.load(), 0);
    // Nothing new: false, and the measurements stay.
    impl.pictureAgeMs = 77;
    // The 77 set above is a marker: a call without a new picture that measured anyway would
    // overwrite it.
    EXPECT_FALSE(impl.takePicture(mine, w, h, 33, 0));
    EXPECT_EQ(impl.pictureAgeMs.load(), 77);
}

TEST(LiveCefPictures, WithoutSoundTheNewestIsDueAndADelayWaitsForAFullQueue)
{
    Impl impl(nullptr, 4, 2);
    std::vector<uint8_t> out;
    int32_t w = 0, h = 0;
    // No sound, no delay: every paint is due; the newest wins.
    for (uint8_t shade = 1; shade <= 5; ++shade) {
        const auto paint = solidPaint(4, 2, shade, shade, shade, 255);
        impl.paint(paint.data(), 4, 2, 16);
    }
    // Five paints are waiting. The call hands out shade 5 and drops the four older ones with it,
    // which is why the next call finds nothing.
    ASSERT_TRUE(impl.takePicture(out, w, h, 33, 0));
    EXPECT_EQ(out[0], 5);
    EXPECT_FALSE(impl.takePicture(out, w, h, 33, 0));

    // A sound delay of 100 ms with no sound: pictures wait until 12 are queued, then
    // each call takes the oldest.
    for (uint8_t shade = 10; shade < 21; ++shade) {
        const auto paint = solidPaint(4, 2, shade, shade, shade, 255);
        impl.paint(paint.data(), 4, 2, 16);
        EXPECT_FALSE(impl.takePicture(out, w, h, 33, 100)) << int(shade);
    }
    // Shades 10 to 20 are eleven pictures, one short of the limit, and each call so far returned
    // false. This one makes twelve, so the oldest, shade 10, is released and eleven are left.
    const auto twelfth = solidPaint(4, 2, 21, 21, 21, 255);
    impl.paint(twelfth.data(), 4, 2, 16);
    ASSERT_TRUE(impl.takePicture(out, w, h, 33, 100));
    EXPECT_EQ(out[0], 10);
    EXPECT_FALSE(impl.takePicture(out, w, h, 33, 100)); // 11 wait now
    const auto more = solidPaint(4, 2, 22, 22, 22, 255);
    // Brings the queue from eleven back to twelve, which releases exactly one more picture, shade
    // 11. In this state the queue moves one picture for each new paint.
    impl.paint(more.data(), 4, 2, 16);
    ASSERT_TRUE(impl.takePicture(out, w, h, 33, 100));
    EXPECT_EQ(out[0], 11);
}

TEST(LiveCefPictures, ThePageClockHoldsAPictureUntilItsSoundIsDue)
{
    Impl impl(nullptr, 4, 2);
    const int64_t tick = tarnwicklive::nowMs();
    // At 48 kHz, 4800 frames last 100 ms. The stamp is the current tick, so the source recognises
    // the tick clock and the head of the sound stands at tick.
    packet(impl, 4800, tick); // 100 ms of sound on the tick clock
    ASSERT_EQ(impl.clockMode(), PageClockMode::Tick);
    const auto paint = solidPaint(4, 2, 1, 2, 3, 255);
    impl.paint(paint.data(), 4, 2, 16); // painted with the sound at the head
    std::vector<uint8_t> out;
    int32_t w = 0, h = 0;
    ASSERT_TRUE(impl.takePicture(out, w, h, 33, 0));
    // Painted well after the sound at the head: held back.
    std::this_thread::sleep_for(40ms);
    // This paint is at least 40 ms younger than the sound at the head. It must wait although it is
    // the only picture queued, since showing it now would put it ahead of its sound.
    impl.paint(paint.data(), 4, 2, 16);
    EXPECT_FALSE(impl.takePicture(out, w, h, 33, 0));
    // The desk plays the 100 ms: the head passes the picture's time.
    std::vector<float> block(4800 * 2);
    // Takes all 4800 frames, so the head moves from tick to tick + 100. The picture, painted about
    // 40 ms after tick, is now behind the head and due.
    impl.pull(block.data(), 4800, false);
    EXPECT_EQ(impl.headPageMs(), tick + 100);
    ASSERT_TRUE(impl.takePicture(out, w, h, 33, 0));
    // With the picture at about tick + 40 and the head at tick + 100, the difference is around -60
    // ms.
    EXPECT_LT(impl.avSkewMs.load(), 0); // shown after its time, never before
}

TEST(LiveCefSound, ThePageClockFollowsTheRulesOfLeadAndTrust)
{
    {
        Impl impl(nullptr, 4, 2);
        // INT32_MIN is the answer for "no usable page clock", which sets it apart from a real
        // difference of 0.
        EXPECT_EQ(impl.pageClockValue(), INT32_MIN);
        // A stamp 3 s ahead of the wall clock is still accepted as Unix time. The first accepted
        // packet sets the lead to its full value and raises the score to 1.
        packet(impl, 480, webUnixMs() + 3000);
        EXPECT_EQ(impl.clockMode(), PageClockMode::Unix);
        EXPECT_NEAR(impl.clockLeadMs(), 3000, 1);
        EXPECT_EQ(impl.clockScore(), 1);
        packet(impl, 480, webUnixMs() + 3080);
        // Later packets move the lead only part of the way. The new stamp is 80 ms beyond the old
        // lead and the lead follows by an eighth of that: 3000 + 80 / 8 = 3010. One late packet
        // therefore shifts the clock only a little.
        EXPECT_NEAR(impl.clockLeadMs(), 3010, 1);
        EXPECT_NEAR(impl.pageClockValue(), 3010, 1);
        // 5000 ms off: not trusted, the mode stays.
        packet(impl, 480, webUnixMs() + 5000);
        EXPECT_EQ(impl.clockMode(), PageClockMode::Unix);
        // The two accepted packets brought the score to 2 and the refused one takes off 4, which
        // leaves -2. With the score below zero the clock value is withheld, although the mode is
        // still Unix.
        EXPECT_EQ(impl.clockScore(), -2);
        EXPECT_EQ(impl.pageClockValue(), INT32_MIN);
    }
    {
        Impl impl(nullptr, 4, 2);
        // None of these stamps fits a known clock, so no mode is ever chosen. Ten refusals at 4
        // points each give the score of -40.
        for (int i = 0; i < 10; ++i)
            packet(impl, 48, webUnixMs() + 6000);
        EXPECT_EQ(impl.clockMode(), PageClockMode::None);
        EXPECT_EQ(impl.clockLeadMs(), Impl::kNoLead);
        EXPECT_EQ(impl.clockScore(), -40);
        // Packets without a stamp still bring their sound.
        packet(impl, 480, 0);
        // 10 * 48 + 480 = 960 frames: distrust of the stamps has no influence on the sound itself,
        // which is buffered in full.
        EXPECT_EQ(impl.receivedFrames(), 10 * 48 + 480);
    }
}

TEST(LiveCefSound, TheBufferKeepsHalfASecondAndPullsTakeWhatTheyAskFor)
{
    Impl impl(nullptr, 4, 2);
    // Half a second at 48 kHz is 24000 frames, so this packet is one frame too long. The oldest
    // frame is dropped and counted as consumed, which keeps received minus consumed equal to what
    // is buffered.
    packet(impl, 24001, 0);
    EXPECT_EQ(impl.receivedFrames(), 24001);
    EXPECT_EQ(impl.consumedFrames(), 1);
    EXPECT_EQ(impl.bufferedAudioMs(), 500);

    Impl shortOne(nullptr, 4, 2);
    // 100 frames of two interleaved samples fill block[0] to block[199], left on the even places
    // and right on the odd ones. The pull asks for 480 frames, and from block[200] on there is
    // silence.
    packet(shortOne, 100, 0, 0.5f);
    std::vector<float> block(960, 9.0f);
    std::fill(block.begin(), block.end(), 0.0f);
    shortOne.pull(block.data(), 480, false);
    EXPECT_EQ(block[0], 0.5f);
    EXPECT_EQ(block[1], -0.5f);
    EXPECT_EQ(block[199], -0.5f);
    EXPECT_EQ(block[200], 0.0f);
    EXPECT_EQ(block[959], 0.0f);
    EXPECT_EQ(shortOne.bufferedAudioMs(), 0);
    // Only the 100 frames that existed count as consumed, not the 480 asked for. Otherwise the
    // sound head would run ahead of the page after every short pull.
    EXPECT_EQ(shortOne.consumedFrames(), shortOne.receivedFrames());

    Impl muted(nullptr, 4, 2);
    packet(muted, 960, 0, 0.5f);
    std::fill(block.begin(), block.end(), 0.0f);
    // A muted pull takes its 480 frames out of the buffer like any other but leaves the block
    // silent. So the sound keeps its place in time and is not stale when the muting ends.
    muted.pull(block.data(), 480, true);
    EXPECT_TRUE(std::all_of(block.begin(), block.end(), [](float v) { return v == 0.0f; }));
    EXPECT_EQ(muted.bufferedAudioMs(), 10); // 480 of 960 frames left

    // A stopped stream empties the buffer.
    muted.audioStreamStopped();
    EXPECT_EQ(muted.bufferedAudioMs(), 0);
}

TEST(LiveCefSound, MarksMoveTheSoundHeadByWhatLeftTheBuffer)
{
    Impl impl(nullptr, 4, 2);
    const int64_t first = tarnwicklive::nowMs();
    packet(impl, 1024, first);
    // 1024 frames last 21.33 ms, so a second stamp 21 ms later is what a page with whole
    // milliseconds would send.
    const int64_t second = first + 21;
    packet(impl, 1024, second);
    ASSERT_EQ(impl.headPageMs(), first);
    std::vector<float> block(960);
    impl.pull(block.data(), 480, false);
    // 480 frames are 10 ms at 48 kHz. The head is the stamp of the packet being played plus the
    // time already taken from it.
    EXPECT_EQ(impl.headPageMs(), first + 10);
    impl.pull(block.data(), 480, false);
    EXPECT_EQ(impl.headPageMs(), first + 20);
    impl.pull(block.data(), 480, false);
    // After 1440 frames the first packet of 1024 is used up and 416 frames of the second are gone.
    // 416 / 48 is 8.67, cut to 8 whole milliseconds, and it is counted from the second stamp and
    // no longer from the first.
    EXPECT_EQ(impl.headPageMs(), second + 8);
}

// ---- player page -----------------------------------------------------------------

namespace pp = tarnwicklive::playerpage;

TEST(LivePlayerText, EncodingDecodingAndQueryParameters)
{
    // The text is encoded byte by byte, so the two UTF-8 bytes of the accented letter become two
    // escapes. The slash is escaped too, because the result has to fit inside a query parameter.
    EXPECT_EQ(pp::percentEncode("a b/\xC3\xA9"), "a%20b%2F%C3%A9");
    EXPECT_EQ(pp::percentEncode("Az09-._~"), "Az09-._~");
    // Hex digits are read in either case: %41 gives A and %4a gives J. An escape that is not hex
    // stays as it is, and a plus stays a plus and does not become a blank.
    EXPECT_EQ(pp::percentDecode("%41%4a%zz+"), "AJ%zz+");
    EXPECT_EQ(pp::percentDecode("%4"), "%4");
    EXPECT_EQ(pp::percentDecode("%"), "%");
    struct Case {
        const char* url;
        const char* key;
        const char* want;
    };
    // The parameters start at the question mark, and a fragment is not cut off, so b yields "2#f".
    // Without a question mark there is nothing to find, and the key has to match in full: "ab=1"
    // is no answer for "a".
    for (const Case& c : {Case{"x?a=1&b=2#f", "b", "2#f"}, Case{"x?a=1&b=2#f", "c", ""}, Case{"x?a=1&b=2#f", "a", "1"},
                          Case{"x#a=1", "a", ""}, Case{"x?ab=1&a=2", "a", "2"}})
        EXPECT_EQ(pp::queryParam(c.url, c.key), c.want) << c.url << " " << c.key;
}

TEST(LivePlayerText, TheAddressToLoad)
{
    // An embed address is normally not opened directly but handed to the player page as its src
    // parameter, percent-encoded as a whole so that its own ? and = do not mix with those of the
    // player page.
    const std::string player = "https://" + std::string(pp::kPlayerHost) + "/play.html?src=";
    struct Case {
        std::string url;
        bool raw;
        std::string want;
    };
    const std::string embed = "https://www.youtube.com/embed/abc123?start=5";
    const std::string fb = "https://www.facebook.com/plugins/video.php?href=https%3A%2F%2Fwww.facebook.com%2Fv%2F1";
    // With raw set, an embed address is turned back into the site's normal page:
    // /embed/abc123?start=5 becomes watch?v=abc123 and loses its parameters. If the needed part is
    // missing, such as the video id, the list of a series or a full address in href, the address
    // stays unchanged. Addresses that are not embeds pass through either way.
    const std::vector<Case> cases = {
        {"https://www.youtube.com/watch?v=abc123", false, "https://www.youtube.com/watch?v=abc123"},
        {"https://www.youtube.com/watch?v=abc123", true, "https://www.youtube.com/watch?v=abc123"},
        {embed, false, player + pp::percentEncode(embed)},
        {embed, true, "https://www.youtube.com/watch?v=abc123"},
        {"https://www.youtube-nocookie.com/embed/xyz#t", true, "https://www.youtube.com/watch?v=xyz"},
        {"https://www.youtube.com/embed/videoseries?list=PL9", true, "https://www.youtube.com/playlist?list=PL9"},
        {"https://www.youtube.com/embed/videoseries", true, "https://www.youtube.com/embed/videoseries"},
        {"https://www.youtube.com/embed/?x", true, "https://www.youtube.com/embed/?x"},
        {fb, false, player + pp::percentEncode(fb)},
        {fb, true, "https://www.facebook.com/v/1"},
        {"https://www.facebook.com/plugins/video.php?href=abc", true,
         "https://www.facebook.com/plugins/video.php?href=abc"},
        {"https://example.org/page", false, "https://example.org/page"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pp::playerPageUrl(c.url, c.raw), c.want) << c.url << " raw " << c.raw;
    EXPECT_TRUE(pp::isPlayerPageUrl(player + "x"));
    // Both the scheme and the whole host must match. Plain http is not enough, nor is a longer
    // host name that merely begins with the player's, since state lines are accepted on the
    // strength of this check.
    EXPECT_FALSE(pp::isPlayerPageUrl("http://" + std::string(pp::kPlayerHost) + "/play.html"));
    EXPECT_FALSE(pp::isPlayerPageUrl("https://" + std::string(pp::kPlayerHost) + ".evil.example/"));
}

TEST(LivePlayerText, StateLinesAndCommandScripts)
{
    Impl impl(nullptr, 4, 2);
    // query receives the address of the asking frame first. A state line changes something only
    // when that address is the player page.
    const std::string player = "https://" + std::string(pp::kPlayerHost) + "/play.html?src=x";
    // From an iframe or another page: answered, nothing changes.
    EXPECT_TRUE(impl.query("http://127.0.0.1:1/embed/x", "tkestate:12.50,300.00,0,0,0.800"));
    EXPECT_FALSE(impl.media().known);
    EXPECT_TRUE(impl.query(player, "tkestate:12.50,300.00,0,0,0.800"));
    // The line gives the time, the duration, two flags and the volume, in this order. The first
    // one accepted also sets known.
    auto m = impl.media();
    EXPECT_TRUE(m.known);
    EXPECT_DOUBLE_EQ(m.timeSec, 12.5);
    EXPECT_DOUBLE_EQ(m.durationSec, 300);
    EXPECT_FALSE(m.paused);
    EXPECT_FALSE(m.live);
    EXPECT_DOUBLE_EQ(m.volume, 0.8);
    // Unreadable values: answered, ignored.
    EXPECT_TRUE(impl.query(player, "tkestate:1.0,x,1,1,0.1"));
    // The time in that line was readable and the duration was not. The time is still 12.5 and not
    // 1.0, so a line counts as a whole or not at all.
    EXPECT_DOUBLE_EQ(impl.media().timeSec, 12.5);
    // False means the text is not a state line and was not handled here, which is different from a
    // state line that was recognised and then ignored.
    EXPECT_FALSE(impl.query(player, "hello"));
    EXPECT_TRUE(impl.query(player, "tkestate:")); // answered, nothing read
    EXPECT_DOUBLE_EQ(impl.media().timeSec, 12.5);

    // Values are brought into range before they are written: a seek to -3 becomes 0.000 and a
    // volume of 1.7 becomes 1.000. The script tests for the function and catches errors, so it
    // does no harm on a page that does not define it.
    EXPECT_EQ(pp::seekScript(-3), "try{window.tkeSeek&&tkeSeek(0.000)}catch(e){}");
    EXPECT_EQ(pp::volumeScript(1.7), "try{window.tkeVol&&tkeVol(1.000)}catch(e){}");
    EXPECT_EQ(pp::playScript(false), "try{window.tkePause&&tkePause()}catch(e){}");
    // Printed in full, 1e300 would have 301 digits before the point. The script stays short
    // because the number is limited first.
    EXPECT_LT(pp::seekScript(1e300).size(), 96u);

    // Before the first state line a command leaves the defaults.
    Impl fresh(nullptr, 4, 2);
    // The change is not applied, because there is no known state yet that it could correct; paused
    // keeps its default of true.
    fresh.updateMedia([](tarnwicklive::PagePlayerState& s) { s.paused = false; });
    EXPECT_TRUE(fresh.media().paused);
    EXPECT_FALSE(fresh.media().known);
}

// ---- a real page ---------------------------------------------------------------

namespace {

// A bar that moves with time; its colour changes every frame.
const char* const kColourBar = R"(<html><head><title>bar</title></head>
<body style="margin:0;background:#000">
<div id="bar" style="position:absolute;left:0;top:0;width:100px;height:720px"></div>
<script>
function step(t) { var b = document.getElementById('bar');
  b.style.left = Math.floor(t / 5) % 1180 + 'px';
  b.style.background = 'hsl(' + Math.floor(t / 3) % 360 + ',90%,50%)';
  requestAnimationFrame(step); }
requestAnimationFrame(step);
</script></body></html>)";

// A 1 kHz tone, started without a gesture.
const char* const kTone = R"(<html><head><title>tone</title></head><body><script>
var ctx = new AudioContext({sampleRate: 48000});
var osc = ctx.createOscillator();
osc.frequency.value = 1000;
var gain = ctx.createGain();
gain.gain.value = 0.5;
osc.connect(gain); gain.connect(ctx.destination);
osc.start();
ctx.resume();
</script></body></html>)";

const char* const kQuiet = R"(<html><head><title>quiet</title></head><body>quiet</body></html>)";

// Pulls 20 ms blocks as the desk would, each once that much is buffered.
struct ToneCheck {
    int blocks = 0;
    int loudBlocks = 0;
    int crossings = 0;
};

// Gives up after 30 s and then returns fewer blocks than asked for, so callers check blocks as
// well as loudBlocks. The silence or tone it reports comes from the page, since it does not pull
// before a whole block is there.
ToneCheck pullBlocks(LiveCefSourceWin& source, int blocks)
{
    ToneCheck out;
    std::vector<float> block(960 * 2);
    float last = 0;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (out.blocks < blocks && std::chrono::steady_clock::now() < deadline) {
        // One block is 960 frames, which is 20 ms at 48 kHz. Pulling earlier would fill the end of
        // the block with silence and add false zero crossings.
        if (source.bufferedAudioMs() < 20) {
            std::this_thread::sleep_for(2ms);
            continue;
        }
        source.pullAudio(block.data(), 960);
        double energy = 0;
        for (int i = 0; i < 960; ++i) {
            const float v = block[size_t(2 * i)];
            energy += double(v) * v;
            // Counts changes of sign in the left channel. last is kept from one block to the next,
            // so a crossing on the border between two blocks is counted too.
            if ((last < 0) != (v < 0))
                ++out.crossings;
            last = v;
        }
        // Energy is the mean square of the block, so the limit of 0.01 means an effective level of
        // 0.1. The test tone, a sine with gain 0.5, has 0.5 * 0.5 / 2 = 0.125 and lies well above
        // it.
        out.loudBlocks += energy / 960 > 0.01 ? 1 : 0;
        ++out.blocks;
    }
    return out;
}

class LiveCefPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("XDG_CACHE_HOME", (home_ / "cache").c_str(), 1);
        ASSERT_TRUE(server_.start());
        server_.on("GET", "/bar.html", testsupport::FakeResponse::text(kColourBar, 200, "text/html"));
        server_.on("GET", "/tone.html", testsupport::FakeResponse::text(kTone, 200, "text/html"));
        server_.on("GET", "/quiet.html", testsupport::FakeResponse::text(kQuiet, 200, "text/html"));
        // Has to come before the first source is started: whether pages can be shown is checked
        // once with the path set at that time, and the answer is kept.
        LiveCefSourceWin::useHelperPath(testsupport::builtProgram(REAL_BROWSER_HELPER));
    }

    bool pictureWithin(LiveCefSourceWin& source, std::vector<uint8_t>& out, int32_t& w, int32_t& h)
    {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < deadline) {
            if (source.currentPicture(out, w, h))
                return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    testsupport::TempDir home_;
    testsupport::FakeBackend server_;
};

} // namespace

TEST_F(LiveCefPageTest, APageOpensAtItsDefaultsAndHandsOverMovingPictures)
{
    ASSERT_TRUE(LiveCefSourceWin::isAvailable());
    LiveCefSourceWin source;
    const std::string url = server_.baseUrl() + "/bar.html";
    // Sizes and rates of zero or less select the defaults, 1280 by 720 at 30 pictures a second.
    // The interval is cut to whole milliseconds: 1000 / 30 gives 33.
    ASSERT_TRUE(source.start(url, 0, -5, 0));
    EXPECT_EQ(source.width(), 1280);
    EXPECT_EQ(source.height(), 720);
    EXPECT_EQ(source.frameIntervalMs(), 33);
    // A second start changes nothing.
    EXPECT_TRUE(source.start(server_.baseUrl() + "/other.html", 640, 360, 10));
    EXPECT_EQ(source.url(), url);
    EXPECT_EQ(source.width(), 1280);
    EXPECT_EQ(source.frameIntervalMs(), 33);

    std::vector<uint8_t> first, second;
    int32_t w = 0, h = 0;
    ASSERT_TRUE(pictureWithin(source, first, w, h));
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 720);
    ASSERT_EQ(first.size(), size_t(1280) * 720 * 4);
    // Starts at the first alpha byte and then tests one pixel in 997. That is enough to notice a
    // transparent area without checking all 921600 pixels.
    for (size_t i = 3; i < first.size(); i += 4 * 997)
        ASSERT_EQ(first[i], 255) << i;
    // The bar moves: a later picture differs.
    bool moved = false;
    for (int i = 0; i < 50 && !moved; ++i) {
        if (pictureWithin(source, second, w, h))
            moved = second != first;
    }
    EXPECT_TRUE(moved);
    EXPECT_GE(source.pictureAgeMs(), 0);
    // The title is reported once the page has loaded, which may come after its first paints.
    for (int i = 0; i < 200 && source.pageTitle() != "bar"; ++i)
        std::this_thread::sleep_for(50ms);
    EXPECT_EQ(source.pageTitle(), "bar");

    // A paused page stops painting; resumed, it paints again.
    source.setPaused(true);
    // Gives paints that were under way at the moment of the pause time to arrive. Only then is the
    // sequence number noted and compared again after 500 ms.
    std::this_thread::sleep_for(300ms);
    tarnwick::web::BrowserFrame painted;
    // Asks the page host's client directly, past the source's own picture queue, because the
    // frame's sequence number tells exactly whether something was painted.
    ASSERT_TRUE(source.implRef()->client()->latestFrame(Impl::kPageId, painted));
    const uint64_t pausedAt = painted.seq;
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(source.implRef()->client()->latestFrame(Impl::kPageId, painted));
    EXPECT_EQ(painted.seq, pausedAt) << "a paused page paints nothing";
    source.setPaused(false);
    const auto resumeBy = std::chrono::steady_clock::now() + 30s;
    while (painted.seq == pausedAt && std::chrono::steady_clock::now() < resumeBy) {
        std::this_thread::sleep_for(20ms);
        source.implRef()->client()->latestFrame(Impl::kPageId, painted);
    }
    EXPECT_GT(painted.seq, pausedAt);

    source.stop();
    // After a stop each reading returns to its idle value: -1 for the age, 0 for the skew,
    // INT32_MIN for the clock. Nothing of the old page may show in the next one started on the
    // same source.
    EXPECT_FALSE(source.isOpen());
    EXPECT_EQ(source.pictureAgeMs(), -1);
    EXPECT_EQ(source.avSkewMs(), 0);
    EXPECT_EQ(source.pageTitle(), "");
    EXPECT_FALSE(source.currentPicture(second, w, h));
    EXPECT_EQ(source.bufferedAudioMs(), 0);
    EXPECT_EQ(source.pageClockValue(), INT32_MIN);
    // Closed sources start again.
    EXPECT_TRUE(source.start(url, 320, 240, 10));
    EXPECT_EQ(source.width(), 320);
    EXPECT_EQ(source.frameIntervalMs(), 100);
}

TEST_F(LiveCefPageTest, APagesToneReachesItsOwnSourceOnlyAndComesBackAfterItsHostDied)
{
    LiveCefSourceWin tone, quiet;
    ASSERT_TRUE(tone.start(server_.baseUrl() + "/tone.html", 320, 180, 30));
    ASSERT_TRUE(quiet.start(server_.baseUrl() + "/quiet.html", 320, 180, 30));
    // Wait for the tone to begin, then take 2 s of 20 ms blocks.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    // Takes single blocks until one is loud, which uses up the silence from before the tone. The
    // 100 blocks counted next therefore start within the tone.
    while (pullBlocks(tone, 1).loudBlocks == 0 && std::chrono::steady_clock::now() < deadline) {
    }
    const ToneCheck heard = pullBlocks(tone, 100);
    EXPECT_EQ(heard.blocks, 100);
    // A page plays in real time: on a loaded machine one block may come late and silent,
    // a gap in the tone would leave many.
    EXPECT_GE(heard.loudBlocks, 98) << "the tone is continuous";
    // 1000 Hz: two zero crossings per period, 2000 periods in 2 s.
    EXPECT_NEAR(heard.crossings, 4000, 100);
    // The page clock is the monotonic tick and it is trusted.
    EXPECT_NE(tone.pageClockValue(), INT32_MIN);
    // The value is a difference in milliseconds; less than a second either way shows that the
    // stamps and the local tick run on the same clock.
    EXPECT_LT(std::abs(tone.pageClockValue()), 1000);

    // The silent page must still deliver its 50 blocks. pullBlocks waits for buffered sound, so a
    // page that sent nothing at all would fail on the number of blocks.
    const ToneCheck silent = pullBlocks(quiet, 50);
    EXPECT_EQ(silent.blocks, 50);
    EXPECT_EQ(silent.loudBlocks, 0) << "the other page's sink stays silent";

    // Muted: still drained, silence to the desk.
    tone.setSoundMuted(true);
    // That these blocks arrive at all shows the buffer is still being filled and emptied during
    // the muting.
    EXPECT_EQ(pullBlocks(tone, 10).loudBlocks, 0);
    tone.setSoundMuted(false);

    // A killed page host is replaced; its page plays into the same sink again.
    const pid_t host = tone.implRef()->client()->helperPid();
    ASSERT_GT(host, 0);
    ::kill(host, SIGKILL);
    const auto again = std::chrono::steady_clock::now() + 60s;
    bool back = false;
    // The pid is compared first, so no sound is pulled while the old host is still on record. Five
    // loud blocks in a row are asked for, as a single one could be left over in the buffer from
    // before the kill.
    while (!back && std::chrono::steady_clock::now() < again)
        back = tone.implRef()->client()->helperPid() != host && pullBlocks(tone, 5).loudBlocks == 5;
    EXPECT_TRUE(back);

    // The sound server belongs to this process and goes with its last page.
    const pid_t soundServer = tarnwicklive::LivePageSoundServer::instance().serverPid();
    ASSERT_GT(soundServer, 0);
    tone.stop();
    // The server is shared by the sources. Stopping one of two must leave it running, with the
    // same pid, and only the second stop ends it.
    EXPECT_EQ(tarnwicklive::LivePageSoundServer::instance().serverPid(), soundServer);
    quiet.stop();
    EXPECT_EQ(tarnwicklive::LivePageSoundServer::instance().serverPid(), -1);
    // kill with signal 0 still succeeds for a child that has ended but was not waited for, so its
    // failure shows that the process was reaped as well.
    EXPECT_NE(::kill(soundServer, 0), 0) << "stopped, and reaped";
}

// A stand-in for a video site's embed player: answers the player page's messages with
// reports, tells its server which commands arrived, and tries to pass a state line of
// its own.
const char* const kFakeEmbed = R"(<html><body><script>
function report() {
  window.parent.postMessage(JSON.stringify({event: 'infoDelivery',
    info: {currentTime: 12.5, duration: 300, playerState: 1, volume: 80}}), '*');
}
window.addEventListener('message', function (e) {
  if (e.source !== window.parent) return;
  var m = JSON.parse(e.data);
  if (m.event === 'command') fetch('/saw?func=' + m.func);
  report();
});
setInterval(function () {
  if (window.cefQuery) cefQuery({request: 'tkestate:99.00,1.00,1,1,0.100'});
}, 100);
</script></body></html>)";

TEST_F(LiveCefPageTest, ThePlayerPageFollowsTheEmbedPlayerAndSendsItCommands)
{
    testsupport::FakeBackend site;
    ASSERT_TRUE(site.start());
    site.on("GET", "/embed/vid1", testsupport::FakeResponse::text(kFakeEmbed, 200, "text/html"));
    site.on("GET", "/saw", testsupport::FakeResponse::text("ok", 200, "text/plain"));
    // Makes the local server pass for the video site, port included. Its /embed/ address is then
    // treated like a real embed and opened inside the player page, without any access to the
    // network.
    tarnwicklive::PlayerSiteNames names;
    names.youtube = "127.0.0.1:" + std::to_string(site.port());
    names.youtubeNoCookie = "";
    names.facebook = "";
    names.scheme = "http";
    pp::useSiteNames(names);

    LiveCefSourceWin source;
    ASSERT_TRUE(source.start(site.baseUrl() + "/embed/vid1", 320, 180, 30));
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    // The state becomes known when the embed's first report has travelled through the player page
    // as a state line. The embed reports a volume of 80 on a scale of 100, which arrives as 0.8.
    while (!source.playerState().known && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    auto state = source.playerState();
    ASSERT_TRUE(state.known);
    EXPECT_DOUBLE_EQ(state.durationSec, 300);
    EXPECT_DOUBLE_EQ(state.volume, 0.8);
    EXPECT_FALSE(state.paused);

    source.playerPlay(false);
    EXPECT_TRUE(source.playerState().paused) << "the known state follows the command at once";
    bool sawPause = false;
    while (!sawPause && std::chrono::steady_clock::now() < deadline + 30s) {
        // The embed cannot talk to the test directly, so it fetches /saw with the name of each
        // command it receives. The pause has arrived when the server has seen func=pauseVideo.
        for (const auto& r : site.requestsTo("/saw"))
            sawPause = sawPause || r.param("func") == "pauseVideo";
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_TRUE(sawPause);
    // The embed frame's own state lines never counted.
    std::this_thread::sleep_for(500ms);
    state = source.playerState();
    // The embed frame sends its own line every 100 ms, with a duration of 1 and a volume of 0.1.
    // Half a second leaves room for several of them, and either value would show here if one had
    // been accepted.
    EXPECT_NE(state.durationSec, 1.0);
    EXPECT_NE(state.volume, 0.1);
}

TEST_F(LiveCefPageTest, WithoutASoundServerPagesStillOpenAndStaySilent)
{
    ::setenv("PATH", "/nonexistent", 1); // no pulseaudio to start
    LiveCefSourceWin tone;
    // The search path was changed before this start, because the sound server is started only when
    // a page needs it. The page must open all the same.
    ASSERT_TRUE(tone.start(server_.baseUrl() + "/tone.html", 320, 180, 30));
    std::vector<uint8_t> picture;
    int32_t w = 0, h = 0;
    EXPECT_TRUE(pictureWithin(tone, picture, w, h));
    EXPECT_EQ(tone.bufferedAudioMs(), 0);
    EXPECT_EQ(tone.pageClockValue(), INT32_MIN);
    // -1 means that no sound server is running. The failed attempt leaves nothing behind that
    // looks like one.
    EXPECT_EQ(tarnwicklive::LivePageSoundServer::instance().serverPid(), -1);
}

namespace {

// The title contains a line break, which lets the test see how the engine cleans titles.
const char* const kRedPage =
    R"(<html><head><title>red
line</title></head><body style="margin:0;background:#ff0000"></body></html>)";

// Packs the middle pixel as 0xRRGGBB, so the red page gives 0xFF0000. For 320 by 180 the pixel
// starts at byte (90 * 320 + 160) * 4 = 115840. The picture must not be empty.
uint32_t pageCentre(const std::vector<uint8_t>& px, int32_t w, int32_t h)
{
    const uint8_t* p = &px[(size_t(h / 2) * size_t(w) + size_t(w / 2)) * 4];
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

} // namespace

TEST_F(LiveCefPageTest, APageWindowShowsTheServedPageOnTheProgramPicture)
{
    server_.on("GET", "/red.html", testsupport::FakeResponse::text(kRedPage, 200, "text/html"));
    tarnwicklive::LiveEngineWin engine; // the standard sources: pages on the page host
    tarnwicklive::LivePreviewConfig canvas;
    canvas.width = 320;
    canvas.height = 180;
    engine.backgroundColor.store(0xFF0000FFu);
    ASSERT_TRUE(engine.StartPreview(canvas)) << engine.previewError();
    // The query is there to be searched for in the log at the end: the path may appear in it, the
    // parameters may not.
    const std::string address = server_.baseUrl() + "/red.html?key=secret";
    engine.SetScene(R"({"sceneId":"A","windows":[{"win":1,"type":"browser","x":0,"y":0,"w":1,"h":1,"browserFit":true,)"
                    R"("browserUrl":")" + address + R"("}]})");
    std::vector<uint8_t> px;
    int32_t w = 0, h = 0;
    uint32_t centre = 0;
    testing::internal::CaptureStderr();
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline && centre != 0xFF0000u)
        if (engine.GrabPreview(px, w, h))
            centre = pageCentre(px, w, h);
    EXPECT_EQ(centre, 0xFF0000u) << "the page's red shows in the program picture";
    std::vector<std::pair<int32_t, std::string>> titles;
    // The title can arrive later than the first picture, so this polls for up to 10 s. The loop
    // tests for an empty list first, as there may be no entry yet.
    for (int i = 0; i < 200 && (titles.empty() || titles[0].second != "red line"); ++i) {
        std::this_thread::sleep_for(50ms);
        titles = engine.BrowserTitles();
    }
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_EQ(titles[0].second, "red line") << "line breaks of a title become blanks";

    // Only http, https and about:blank are opened.
    engine.SetScene(R"({"sceneId":"B","windows":[{"win":1,"type":"browser","browserUrl":"file:///etc/hostname"}]})");
    // The refusal is not reported by SetScene itself but appears some time later in previewError,
    // which was empty until now.
    for (int i = 0; i < 200 && engine.previewError().empty(); ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(engine.previewError(), "The page could not be opened.");
    engine.StopLive();
    // Read after StopLive, so that whatever the engine writes while it stops is searched too.
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log.find("secret"), std::string::npos) << "no query reaches the log";
    EXPECT_NE(log.find("/red.html"), std::string::npos) << log;
}

// A page window's tone reaches the engine's audio desk as a web page: the desk's page line,
// and the window's level in the engine's level report.
TEST_F(LiveCefPageTest, APageWindowsToneIsOnTheEnginesDeskAsAWebPage)
{
    tarnwicklive::LiveEngineWin engine; // the standard sources and the real audio desk
    tarnwicklive::LivePreviewConfig canvas;
    canvas.width = 320;
    canvas.height = 180;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(engine.StartPreview(canvas)) << engine.previewError();
    // audioOn is what puts the window's sound on the desk; the test never calls the source itself
    // and sees it only through the engine's reports.
    engine.SetScene(R"({"sceneId":"A","windows":[{"win":1,"type":"browser","x":0,"y":0,"w":1,"h":1,"audioOn":true,)"
                    R"("browserUrl":")" + server_.baseUrl() + R"(/tone.html"}]})");
    std::string levels;
    double level = -1;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline && level <= 0.01) {
        std::this_thread::sleep_for(50ms);
        levels = engine.SourceLevels();
        const size_t at = levels.find("|win:1=");
        // The marker "|win:1=" is 7 characters long and the number starts right behind it; stod
        // stops at the first character that does not belong to it. While the window is not in the
        // report the level stays at -1 and the loop goes on.
        level = at == std::string::npos ? -1 : std::stod(levels.substr(at + 7));
    }
    engine.StopLive();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_GT(level, 0.01) << levels;
    EXPECT_NE(log.find("[LiveMix] window 1: web page on the desk (stream ON, monitor off)\n"), std::string::npos) << log;
    // A page must reach the desk by its own path. This line in the log would mean that the window
    // had been attached like an ordinary sound source.
    EXPECT_EQ(log.find("[LiveMix] window 1: sound attached"), std::string::npos) << log;
}

// A page whose server takes the connection and never answers: the page host draws blank
// pictures while it waits, which are not the page's. The switch to its scene holds the
// old scene's picture until the hold times out, never a white box.
TEST_F(LiveCefPageTest, ASwitchToAPageWhoseServerNeverAnswersHoldsTheOldPicture)
{
    // Connections wait in the backlog of a socket nobody accepts from.
    const int quiet = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(quiet, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof addr;
    // The port in addr is 0, so the system picks a free one, and getsockname reads it back for the
    // address below.
    ASSERT_EQ(::bind(quiet, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // The system completes incoming connections by itself as long as the backlog has room. The
    // page therefore connects successfully and then waits for an answer, which is different from a
    // refused connection.
    ASSERT_EQ(::listen(quiet, 16), 0);
    ASSERT_EQ(::getsockname(quiet, reinterpret_cast<sockaddr*>(&addr), &length), 0);
    const std::string never = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/never.html";

    server_.on("GET", "/red.html", testsupport::FakeResponse::text(kRedPage, 200, "text/html"));
    tarnwicklive::LiveEngineWin engine;
    tarnwicklive::LivePreviewConfig canvas;
    canvas.width = 320;
    canvas.height = 180;
    engine.backgroundColor.store(0xFF0000FFu);
    ASSERT_TRUE(engine.StartPreview(canvas)) << engine.previewError();
    auto centreNow = [&] {
        std::vector<uint8_t> px;
        int32_t w = 0, h = 0;
        // 0x123456 stands for "no picture" and matches neither the red page nor the background, so
        // the loops below can tell a missed grab from a wrong colour.
        return engine.GrabPreview(px, w, h) ? pageCentre(px, w, h) : 0x123456u;
    };
    auto showsWithin = [&](uint32_t colour) {
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (std::chrono::steady_clock::now() < deadline)
            if (centreNow() == colour)
                return true;
        return false;
    };
    // The old scene: a served red page in window 1, so its page host already runs.
    const std::string red = server_.baseUrl() + "/red.html";
    engine.SetScene(R"({"sceneId":"A","windows":[{"win":1,"type":"browser","x":0,"y":0,"w":1,"h":1,"browserFit":true,)"
                    R"("browserUrl":")" + red + R"("}]})");
    ASSERT_TRUE(showsWithin(0xFF0000u)) << "the old scene shows its page";

    // The capture starts before the switch so that the lines about the held scene are in it.
    testing::internal::CaptureStderr();
    engine.SetScene(R"({"sceneId":"B","windows":[{"win":2,"type":"browser","x":0,"y":0,"w":1,"h":1,"browserFit":true,)"
                    R"("browserUrl":")" + never + R"("}]})");
    const auto switched = std::chrono::steady_clock::now();
    std::vector<uint32_t> during;
    // A grab the starved compose thread did not answer in time is no picture at all.
    while (std::chrono::steady_clock::now() - switched < 500ms)
        if (const uint32_t c = centreNow(); c != 0x123456u)
            during.push_back(c);
    // After the hold the new scene shows: no longer the red page.
    const bool newScene = [&] {
        // The hold has to end by itself. Another colour than red, from a grab that succeeded,
        // shows that the new scene has taken over although its page never loaded.
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < deadline)
            if (const uint32_t c = centreNow(); c != 0xFF0000u && c != 0x123456u)
                return true;
        return false;
    }();
    engine.StopLive();
    ::close(quiet);
    const std::string log = testing::internal::GetCapturedStderr();
    // Without this check the loop below would pass even if no picture had been taken during the
    // hold.
    ASSERT_FALSE(during.empty());
    for (const uint32_t c : during)
        EXPECT_EQ(c, 0xFF0000u) << "the old scene's picture while the switch holds";
    EXPECT_TRUE(newScene);
    EXPECT_NE(log.find("scene switch held"), std::string::npos) << log;
    // The log gives the reason why the hold ended. If a blank picture had been taken for the
    // page's first one, the hold would have ended early and without this mark.
    EXPECT_NE(log.find("(timed out)"), std::string::npos) << "the blank pictures never counted as ready\n" << log;
}

TEST(LiveCefStart, APageHostThatDoesNotAnswerSwitchesWebPagesOffForGood)
{
    // A program that runs but does not speak the page host's version line.
    LiveCefSourceWin::useHelperPath("/bin/true");
    // The result is kept for the life of the process. This test therefore needs a process in which
    // no check has run before, and tests after it in the same process would find web pages
    // switched off.
    EXPECT_FALSE(LiveCefSourceWin::isAvailable());
    LiveCefSourceWin source;
    EXPECT_FALSE(source.start("http://127.0.0.1:9/", 0, 0, 0));
    EXPECT_EQ(source.lastError(), "Web pages cannot be shown on this PC.");
    EXPECT_FALSE(source.isOpen());
    // The check ran once: a good path later does not bring web pages back.
    LiveCefSourceWin::useHelperPath(testsupport::builtProgram(REAL_BROWSER_HELPER));
    EXPECT_FALSE(LiveCefSourceWin::isAvailable());
    source.stop();
    // stop leaves this error in place, since its cause is permanent and still explains why nothing
    // is shown.
    EXPECT_EQ(source.lastError(), "Web pages cannot be shown on this PC.");
}

TEST(LiveCefStart, ConcurrentFirstCallersShareOneCheck)
{
    LiveCefSourceWin::useHelperPath(testsupport::builtProgram(REAL_BROWSER_HELPER));
    std::atomic<int> yes{0};
    std::vector<std::thread> callers;
    // Four threads ask at about the same time, before any result exists. A caller that arrives
    // while the check is running has to wait for its outcome; an early "no" would make the sum
    // less than 4.
    for (int i = 0; i < 4; ++i)
        callers.emplace_back([&] { yes += LiveCefSourceWin::isAvailable() ? 1 : 0; });
    for (auto& t : callers)
        t.join();
    EXPECT_EQ(yes.load(), 4);
}

// ---- the page's window, on a virtual display ----------------------------------------

namespace {

// The page answers through its title: a click writes its coordinates and the wheel its delta, and
// the test reads them with pageTitle(). The body has the full page size, so every click lands on
// it.
const char* const kClickPage = R"HTML(<html><head><title>ready</title></head>
<body style="margin:0;width:1920px;height:1080px;background:linear-gradient(90deg,#036,#c60)">
<h1 style="margin:40px;color:#fff;font:64px sans-serif">Click me</h1>
<script>
document.addEventListener('mousedown', function (e) { document.title = e.clientX + ',' + e.clientY; });
document.addEventListener('wheel', function (e) { document.title = 'wheel ' + e.wheelDeltaY; });
</script></body></html>)HTML";

// Runs a program with arguments (no shell) and gives its standard output.
std::string runProgram(std::vector<std::string> args)
{
    int out[2];
    if (::pipe(out) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        // execvp needs a null pointer at the end of the list. The pointers refer to the strings in
        // args, which the child has as its own copy after the fork.
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    std::string text;
    char buf[256];
    ssize_t n;
    // read returns 0 only when no write end is open any more, which is why the parent closed its
    // own before this loop. The output is read before the wait, since a child with a full pipe
    // would otherwise never finish.
    while ((n = ::read(out[0], buf, sizeof buf)) > 0)
        text.append(buf, size_t(n));
    ::close(out[0]);
    // The wait reaps the child. Its status is not passed on, so a program that is missing looks to
    // the caller like one that printed nothing.
    int status = 0;
    ::waitpid(pid, &status, 0);
    return text;
}

std::string browserWindow()
{
    const std::string found = runProgram({"xdotool", "search", "--name", "^Browser source$"});
    // Keeps the first line, that is the first window found. With no output find returns npos and
    // the result is an empty string, which callers take as "no window".
    return found.substr(0, found.find('\n'));
}

// What a window manager's close box does: asks the window to close.
void askToClose(const std::string& window)
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    // Looks up the number the X server uses for a name. The reply is allocated by the library and
    // has to be released with free, which also accepts the null of a failed request.
    auto atom = [c](const char* name) {
        auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return a;
    };
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    // xdotool prints window ids as decimal numbers, which is what stoul reads by default.
    ev.window = xcb_window_t(std::stoul(window));
    ev.type = atom("WM_PROTOCOLS");
    ev.data.data32[0] = atom("WM_DELETE_WINDOW");
    ev.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty event mask the X server delivers the event to the client that created the
    // window, which is how close requests reach a program.
    xcb_send_event(c, 0, ev.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&ev));
    // Requests are collected in a buffer; without the flush the event might not be sent before the
    // connection is closed.
    xcb_flush(c);
    xcb_disconnect(c);
}

// The top-level windows a user sees on the display: mapped and viewable.
int viewableTopLevels()
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    int viewable = 0;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, screen->root), nullptr)) {
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            auto* attributes = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr);
            // A window can disappear between the two requests. Its reply is then null, and it
            // counts as not viewable.
            viewable += attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free(attributes);
        }
        std::free(tree);
    }
    xcb_disconnect(c);
    return viewable;
}

template <typename Pred>
bool within(std::chrono::seconds limit, Pred pred)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (pred())
            return true;
        std::this_thread::sleep_for(50ms);
    }
    // One last try after the deadline, so a condition that became true during the final sleep
    // still counts and the predicate runs at least once.
    return pred();
}

} // namespace

TEST_F(LiveCefPageTest, WindowOfAPageForwardsScaledInputAndClosesWithItsBoxOrAPause)
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        GTEST_SKIP() << "needs a display (run on a virtual X server)";
    server_.on("GET", "/click.html", testsupport::FakeResponse::text(kClickPage, 200, "text/html"));
    LiveCefSourceWin source;
    ASSERT_TRUE(source.start(server_.baseUrl() + "/click.html", 1920, 1080, 30));
    // On a virtual display the page host draws with software GL; a big page is slow to come.
    ASSERT_TRUE(within(120s, [&] { return source.pageTitle() == "ready"; }));
    EXPECT_EQ(viewableTopLevels(), 0) << "the page is drawn off screen: no window of it is shown";
    source.setInteractive(true);
    EXPECT_TRUE(source.interactiveOpen());
    std::string window;
    // The predicate also stores the window id for the commands that follow, so the loop ends with
    // a window that was really found.
    ASSERT_TRUE(within(20s, [&] { return !(window = browserWindow()).empty(); }));
    runProgram({"xdotool", "windowmove", window, "0", "0"});
    // 960 by 540 is half the page's size in each direction. A click at 100, 50 in the window must
    // therefore arrive in the page at 200, 100.
    runProgram({"xdotool", "windowsize", "--sync", window, "960", "540"});
    std::this_thread::sleep_for(500ms);
    runProgram({"xdotool", "mousemove", "--window", window, "100", "50", "click", "1"});
    EXPECT_TRUE(within(20s, [&] { return source.pageTitle() == "200,100"; })) << source.pageTitle();
    // X reports the wheel as mouse buttons, and button 4 is one step up. The page sees it as a
    // positive delta of 120.
    runProgram({"xdotool", "click", "4"}); // wheel away from the user
    EXPECT_TRUE(within(20s, [&] { return source.pageTitle() == "wheel 120"; })) << source.pageTitle();
    std::this_thread::sleep_for(300ms);
    const auto shot = testsupport::buildDir() / "test-output" / "browser_helper";
    std::filesystem::create_directories(shot);
    runProgram({"/usr/bin/import", "-window", "root", (shot / "page_window.png").string()});

    // The close box (asked again while the window is still there: a first request can
    // come before the window takes part in the protocol).
    EXPECT_TRUE(within(30s, [&] {
        // The search prints one window id per line, and each of them is asked to close. The half
        // second afterwards gives the window time to go before the next try.
        std::istringstream found(runProgram({"xdotool", "search", "--name", "^Browser source$"}));
        for (std::string id; std::getline(found, id);)
            if (!id.empty())
                askToClose(id);
        std::this_thread::sleep_for(500ms);
        return !source.interactiveOpen();
    }));
    EXPECT_TRUE(within(20s, [&] { return browserWindow().empty(); }));
    // Closing the window by its box is a normal end of editing and must not leave an error
    // message.
    EXPECT_EQ(source.lastError(), "");

    // A pause closes the window first.
    source.setInteractive(true);
    ASSERT_TRUE(within(20s, [&] { return !browserWindow().empty(); }));
    source.setPaused(true);
    // The source reports the window as closed as soon as setPaused returns. The window itself
    // belongs to another process and may vanish a little later, so its absence is polled for.
    EXPECT_FALSE(source.interactiveOpen());
    EXPECT_TRUE(within(20s, [&] { return browserWindow().empty(); }));
}

TEST_F(LiveCefPageTest, WithoutADisplayThePageCannotBeOpenedForEditing)
{
    const char* display = std::getenv("DISPLAY");
    // The counterpart of the window test above: depending on DISPLAY one of the two is skipped, so
    // both kinds of machine are needed to cover both.
    if (display && *display)
        GTEST_SKIP() << "for a page host drawing off screen";
    LiveCefSourceWin source;
    ASSERT_TRUE(source.start(server_.baseUrl() + "/bar.html", 320, 180, 30));
    source.setInteractive(true);
    // The request is first accepted and fails later, when the page host finds that it has no
    // display. The test waits for the source to take the open state back and then reads the
    // reason.
    EXPECT_TRUE(within(30s, [&] { return !source.interactiveOpen(); }));
    EXPECT_EQ(source.lastError(), "The page could not be opened for editing.");
}
