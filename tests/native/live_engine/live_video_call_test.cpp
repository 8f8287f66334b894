// The call controller over a scripted fake transport whose callbacks come from threads of
// their own: guests by box, the first start of the transport, offers and answers, events
// and the host feed.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fake_call_transport.h"
#include "live/guests/live_guest_source_win.h"
#include "live/guests/live_video_call.h"
#include "support/event_wait.h"

using namespace tarnwicklive;
using livetest::FakeCallScript;

namespace {

// A gate a fake transport waits at until the test opens it (never longer than 20 s, so a
// fault fails the test instead of hanging it).
struct CallGate {
    std::mutex lock;
    std::condition_variable opened;
    bool open = false;
    // Atomic, so a test can poll it without the lock. It tells that the transport has arrived at
    // the gate, possibly a moment before it really sleeps.
    std::atomic<bool> reached{false};

    void wait()
    {
        reached = true;
        std::unique_lock guard(lock);
        // The condition is checked before sleeping, so a release that comes first is not lost. On
        // a timeout the wait simply ends and the transport carries on. Once opened, the gate stays
        // open for later arrivals.
        opened.wait_for(guard, std::chrono::seconds(20), [&] { return open; });
    }
    void release()
    {
        {
            // Changing the flag under the lock prevents a waiter from checking it, missing the
            // change and then sleeping through the notification.
            std::lock_guard guard(lock);
            open = true;
        }
        opened.notify_all();
    }
};

struct CallFixture {
    // Shared with the fake transports, so its log and counters can still be read after a transport
    // has been destroyed.
    std::shared_ptr<FakeCallScript> script = std::make_shared<FakeCallScript>();
    // Time stands still unless a test sets it, which makes the limits in milliseconds exact.
    std::atomic<int64_t> now{100000};
    // Declared last and therefore destroyed first, while the clock value its lambda reads still
    // exists.
    LiveVideoCall call;

    CallFixture()
    {
        call.setTransportFactory(livetest::fakeCallTransports(script));
        call.setClock([this] { return now.load(); });
    }
    // The calls after the transport's start and its three switches.
    std::vector<std::string> peerCalls()
    {
        std::vector<std::string> out;
        // Searching backwards from position 0 can match only at the very start, so each test asks
        // whether the entry begins with that word. A "stop" entry is not filtered out.
        for (const std::string& c : script->log())
            if (c.rfind("start", 0) != 0 && c.rfind("setTalkback", 0) != 0 && c.rfind("setHostPicture", 0) != 0 &&
                c.rfind("setMicToGuests", 0) != 0)
                out.push_back(c);
        return out;
    }
};

using CallLog = std::vector<std::string>;

TEST(LiveVideoCall, GuestsByBoxAsCallLogs)
{
    CallFixture f;
    f.call.init("[]");
    testing::internal::CaptureStderr();
    auto ann = f.call.addGuest("ann", "box");
    auto again = f.call.addGuest("ann", "other box");
    auto bob = f.call.addGuest("bob", "box");
    auto cid = f.call.addGuest("cid", "");
    // Joins reach the transport through queued work, so the call log is complete only after this
    // wait.
    f.call.waitIdle();
    const std::string log = testing::internal::GetCapturedStderr();

    EXPECT_EQ(again, ann) << "the same guest keeps its share, even for another box";
    EXPECT_EQ(ann->boxId(), "box");
    // Bob takes over Ann's box, so her peer is closed before his is added. Her second join adds no
    // entry.
    EXPECT_EQ(f.peerCalls(), (CallLog{"addPeer ann", "closePeer ann", "addPeer bob", "addPeer cid"}));
    // The transport starts with the list that was given to init.
    EXPECT_EQ(f.script->log().front(), "start []");
    EXPECT_EQ(f.script->made.load(), 1);
    EXPECT_NE(log.find("[LiveVC] guest ann joined box box\n"), std::string::npos) << log;
    EXPECT_NE(log.find("[LiveVC] guest bob joined box box (replacing the previous peer)\n"), std::string::npos);
    EXPECT_NE(log.find("[LiveVC] call transport ready\n"), std::string::npos);

    // The lookup goes by box. Ann's share is still held by this test, but it has left the table
    // and can no longer be found.
    EXPECT_EQ(f.call.findGuest("box"), bob);
    EXPECT_EQ(f.call.findGuest("ann"), nullptr);
    EXPECT_EQ(f.call.findGuest("cid"), cid) << "no invite: the guest id is the box";
    EXPECT_EQ(f.call.findGuest(""), nullptr);
    EXPECT_EQ(f.call.guestShares(), (std::vector<std::shared_ptr<LiveGuestSourceWin>>{bob, cid}));

    // Leaving: an id the table does not hold (a tunnel guest) still closes its peer.
    f.call.removeGuest("bob");
    f.call.removeGuest("tun1");
    f.call.waitIdle();
    EXPECT_EQ(f.call.findGuest("box"), nullptr);
    const CallLog calls = f.peerCalls();
    // Only the last two entries matter here; the joins above have already put four in the log.
    EXPECT_EQ(CallLog(calls.end() - 2, calls.end()), (CallLog{"closePeer bob", "closePeer tun1"}));
}

TEST(LiveVideoCall, TunnelsAndPeerListsReachTheTransportOnlyWhenValid)
{
    CallFixture f;
    f.call.init("[]");
    // Valid ports run from 1 to 65535. These rows take the values just outside on both sides, a
    // negative one and an empty guest id; 65535 itself is accepted further down.
    const struct {
        const char* guest;
        int32_t port;
    } ignored[] = {{"ann", 0}, {"ann", -1}, {"ann", 65536}, {"", 80}};
    for (const auto& t : ignored)
        f.call.addTunnel(t.guest, t.port);
    f.call.setPeerIce("", "[]");
    f.call.addTunnel("ann", 8080);
    f.call.addPublicTunnel("dan", 65535, R"([{"urls":"turn:x"}])");
    f.call.setPeerIce("dan", "[]");
    f.call.waitIdle();
    // The rejected calls leave no trace. For both kinds of tunnel the target is set before the
    // peer is added, so a peer never exists without its tunnel.
    EXPECT_EQ(f.peerCalls(), (CallLog{"addTunnel ann 8080", "addPeer ann", "addPublicTunnel dan 65535", "addPeer dan",
                                    "setPeerIce dan"}));
    EXPECT_TRUE(f.call.guestShares().empty()) << "a tunnel guest has no share";
}

TEST(LiveVideoCall, TwoThreadsNeedingTheTransportGetOne)
{
    CallFixture f;
    f.call.init("[]");
    CallGate gate;
    // The hook holds the first caller inside the transport's start, which keeps the window open
    // for a second caller.
    f.script->duringStart = [&] { gate.wait(); };
    std::string a, b;
    std::thread first([&] { a = f.call.handleOffer("ann", "o1"); });
    ASSERT_TRUE(testsupport::waitUntil([&] { return gate.reached.load(); }));
    std::thread second([&] { b = f.call.handleOffer("bob", "o2"); });
    // The second thread may be waiting for the start or may not have got that far. Either way it
    // must end up with the first one's transport.
    gate.release();
    first.join();
    second.join();
    // Each caller gets the answer to its own offer, although both share one transport.
    EXPECT_EQ(f.script->made.load(), 1);
    EXPECT_EQ(a, "answer to o1");
    EXPECT_EQ(b, "answer to o2");
}

TEST(LiveVideoCall, AReleaseDuringASlowStartDropsTheNewTransport)
{
    CallFixture f;
    f.call.init("[]");
    CallGate gate;
    f.script->duringStart = [&] { gate.wait(); };
    testing::internal::CaptureStderr();
    std::string answer = "unset";
    std::thread joiner([&] { answer = f.call.handleOffer("ann", "o1"); });
    ASSERT_TRUE(testsupport::waitUntil([&] { return gate.reached.load(); }));
    // The start is still held at the gate, so release has to return without waiting for it; the
    // gate opens only on the next line.
    f.call.release();
    gate.release();
    joiner.join();
    const std::string log = testing::internal::GetCapturedStderr();
    // The empty text replaces "unset", so the caller did get a reply, one that says there is no
    // answer.
    EXPECT_EQ(answer, "");
    EXPECT_NE(log.find("[LiveVC] the call closed while the media engine was starting — dropping it\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(f.script->alive.load(), 0) << "stopped and destroyed at once";
    EXPECT_TRUE(f.script->logged("stop"));
    EXPECT_FALSE(f.call.sendCtrl("ann", "{}")) << "none kept";
}

TEST(LiveVideoCall, WithoutATransportEveryNeedSaysSoAndNothingFails)
{
    const struct {
        const char* what;
        // Armed means that init was called. Without it no transport is attempted, so that row
        // expects no line of its own.
        bool armed;
        bool startResult;
        bool factoryMakesOne;
        const char* line;
    } rows[] = {
        {"no transport in the build", true, true, false,
         "[LiveVC] no call transport in this build — guests will not connect\n"},
        {"a start that fails", true, false, true, "[LiveVC] call transport failed to start\n"},
        {"not armed", false, true, true, nullptr},
    };
    // Every row gets a fresh fixture, so no transport, answer or count carries over from the row
    // before.
    for (const auto& row : rows) {
        CallFixture f;
        f.script->startResult = row.startResult;
        // A factory that returns null stands for a build without a transport, as opposed to one
        // whose start fails.
        if (!row.factoryMakesOne)
            f.call.setTransportFactory([] { return nullptr; });
        if (row.armed)
            f.call.init("[]");
        testing::internal::CaptureStderr();
        f.call.addGuest("ann", "a");
        f.call.addGuest("bob", "b");
        f.call.addTunnel("tun", 8099);
        f.call.handleOfferAsync("ann", "o1");
        f.call.waitIdle();
        const std::string sync = f.call.handleOffer("ann", "o2");
        const std::string log = testing::internal::GetCapturedStderr();

        std::string answer = "unset";
        // A failed offer still stores an answer, an empty one, so a caller that polls learns the
        // outcome instead of waiting forever.
        EXPECT_TRUE(f.call.takeAnswer("ann", answer)) << row.what;
        EXPECT_EQ(answer, "") << row.what;
        EXPECT_EQ(sync, "") << row.what;
        EXPECT_FALSE(f.call.sendCtrl("ann", "{}")) << row.what;
        for (const char* guest : {"ann", "bob"})
            EXPECT_NE(log.find(std::string("[LiveVC] guest ") + guest +
                               " has a box but no call transport — nothing will connect\n"),
                      std::string::npos)
                << row.what << log;
        EXPECT_NE(log.find("[LiveVC] tunnel tun: no call transport — the page cannot connect\n"), std::string::npos)
            << row.what;
        if (row.line) {
            // Each need tries again: one line per join, tunnel and offer.
            size_t lines = 0;
            // Moving on by one character from each hit finds the next occurrence, which counts the
            // lines.
            for (size_t at = log.find(row.line); at != std::string::npos; at = log.find(row.line, at + 1))
                ++lines;
            // Two joins, one tunnel, one queued offer and one direct offer make five attempts.
            EXPECT_EQ(lines, 5u) << row.what << log;
        }
        // A transport whose start failed must be destroyed too, not kept for the next try.
        EXPECT_EQ(f.script->alive.load(), 0) << row.what;
    }
}

TEST(LiveVideoCall, AsynchronousOffersKeepOnlyTheNewestAnswerForOneTake)
{
    CallFixture f;
    f.call.init("[]");
    f.call.handleOfferAsync("ann", "o1");
    f.call.handleOfferAsync("ann", "o2");
    // Both offers have run by now, so the second answer has replaced the first.
    f.call.waitIdle();
    std::string answer;
    ASSERT_TRUE(f.call.takeAnswer("ann", answer));
    EXPECT_EQ(answer, "answer to o2");
    EXPECT_FALSE(f.call.takeAnswer("ann", answer)) << "taken once";

    // A take before the offer task ran finds nothing; a new offer drops a stored answer.
    CallGate gate;
    // Holds the offer inside the transport, so the take below is sure to come before the answer
    // exists.
    f.script->duringOffer = [&](const std::string&) { gate.wait(); };
    f.call.handleOfferAsync("ann", "o3");
    ASSERT_TRUE(testsupport::waitUntil([&] { return gate.reached.load(); }));
    EXPECT_FALSE(f.call.takeAnswer("ann", answer));
    gate.release();
    f.call.waitIdle();
    ASSERT_TRUE(f.call.takeAnswer("ann", answer));
    EXPECT_EQ(answer, "answer to o3");

    // The answer survives a release; the events do not.
    f.call.handleOfferAsync("bob", "o4");
    // Reported to the call directly rather than through the transport, to leave an event pending
    // when the release comes.
    f.call.onPeerState("bob", "connected");
    // Without this wait the release could overtake the queued offer, and there would be no answer
    // to survive.
    f.call.waitIdle();
    f.call.release();
    EXPECT_EQ(f.call.takeEvents(), "[]");
    // The gate was opened earlier and stays open, so this offer passed the hook without stopping.
    EXPECT_TRUE(f.call.takeAnswer("bob", answer));
}

TEST(LiveVideoCall, EventsFromTheTransportThreadsFormOneListTrimmedToTheNewest)
{
    CallFixture f;
    f.call.init("[]");
    f.call.addGuest("ann", "box");
    f.call.waitIdle();
    f.script->fire([](const LiveTransportCallbacks& c) {
        c.onState("ann", "connecting");
        c.onVideoSize("ann", 640, 360);
        c.onCandidate("gone", "candidate:1 1 udp 1 127.0.0.1 5000 typ host", "0", 1);
        c.onControl("ann", R"({"hand":true})");
    });
    // A take returns the waiting events as one JSON array and empties the list, which is why a
    // second take gives an empty array.
    const nlohmann::json events = nlohmann::json::parse(f.call.takeEvents());
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0], nlohmann::json::parse(R"({"guest":"ann","type":"state","data":{"state":"connecting"}})"));
    EXPECT_EQ(events[1]["data"], nlohmann::json::parse(R"({"w":640,"h":360})"));
    EXPECT_EQ(events[2]["guest"], "gone") << "events of guests not in the table are kept";
    EXPECT_EQ(events[2]["data"]["sdpMLineIndex"], 1);
    // The guest's message stays a string inside the event; its JSON is not unpacked into it.
    EXPECT_EQ(events[3]["data"]["msg"], R"({"hand":true})");
    EXPECT_EQ(f.call.takeEvents(), "[]");

    f.script->fire([](const LiveTransportCallbacks& c) {
        for (int i = 0; i < 202; ++i)
            c.onState("ann", std::to_string(i));
    });
    const nlohmann::json kept = nlohmann::json::parse(f.call.takeEvents());
    // Of 202 events the oldest hundred, states 0 to 99, are gone: 202 - 100 = 102, running from
    // 100 to 201.
    ASSERT_EQ(kept.size(), 102u);
    EXPECT_EQ(kept.front()["data"]["state"], "100");
    EXPECT_EQ(kept.back()["data"]["state"], "201");
}

// Texts come from guests; one guest's bad bytes must not spoil the other guests' events.
TEST(LiveVideoCall, GuestTextsBecomeValidJsonStrings)
{
    CallFixture f;
    // The first text is what the guest sent, the second what a JSON parser must read back. Quotes,
    // backslashes and control characters have to survive; a byte that is not valid UTF-8, or a
    // sequence cut short, becomes the replacement character EF BF BD.
    const struct {
        std::string sent;
        std::string read;
    } rows[] = {
        {"say \"hi\"", "say \"hi\""},
        {"a\\b", "a\\b"},
        {"line\nbreak\r", "line\nbreak\r"},
        {"tab\there", "tab\there"},
        {std::string("bell\x01"), std::string("bell\x01")},
        {"caf\xc3\xa9", "caf\xc3\xa9"},
        {"bad \xff byte", "bad \xef\xbf\xbd byte"},
        {"cut \xc3", "cut \xef\xbf\xbd"},
    };
    // The callbacks are called directly, so no init and no transport are needed.
    for (const auto& row : rows) {
        f.call.onCtrl("ann", row.sent);
        // A harmless event from another guest follows in the same list, to show that it stays
        // readable beside the odd text.
        f.call.onCandidate("bob", "candidate:2", "audio", 0);
        const std::string text = f.call.takeEvents();
        // Checked before parsing, because parse would throw on bad text and hide which text it
        // was.
        ASSERT_TRUE(nlohmann::json::accept(text)) << text;
        const nlohmann::json events = nlohmann::json::parse(text);
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(events[0]["data"]["msg"].get<std::string>(), row.read) << text;
        EXPECT_EQ(events[1]["data"]["candidate"], "candidate:2");
    }
}

TEST(LiveVideoCall, GuestMediaReachesOnlyTheGuestsInTheTable)
{
    CallFixture f;
    f.call.init("[]");
    auto ann = f.call.addGuest("ann", "box");
    f.call.waitIdle();
    // Two red pixels of four bytes each, matching the size of 2 by 1 passed below.
    const std::vector<uint8_t> red{255, 0, 0, 255, 255, 0, 0, 255};
    // 960 frames of two interleaved channels, so 1920 values.
    const std::vector<float> sound(960 * 2, 0.5f);
    f.script->fire([&](const LiveTransportCallbacks& c) {
        c.onPicture("ann", red.data(), 2, 1);
        c.onPicture("nobody", red.data(), 2, 1);
        c.onSound("ann", sound.data(), 960, 48000, 2);
        c.onSound("ann", sound.data(), 960, 48000, 2);
    });
    const uint8_t* px = nullptr;
    int32_t w = 0, h = 0;
    ASSERT_TRUE(ann->swapPicture(px, w, h));
    EXPECT_EQ(std::vector<uint8_t>(px, px + 8), red);
    // Samples are counted per channel value: two blocks of 1920 make 3840.
    EXPECT_EQ(ann->queuedSamples(), 3840u);

    // Muting reaches the share and the transport.
    f.call.setMuted("ann", true);
    EXPECT_TRUE(ann->muted.load());
    // Checked without waitIdle, so the switch has to reach the transport before setMuted returns.
    EXPECT_TRUE(f.script->logged("setMuted ann on"));
}

TEST(LiveVideoCall, SwitchesStatsAndTheHostFeed)
{
    CallFixture f;
    // Both switches are set before there is a transport, so the call has to remember them and
    // apply them when one starts.
    f.call.setTalkback(true);
    f.call.setHostCam(true);
    f.call.init("[]");
    f.call.addTunnel("tun", 8099); // a transport, still no guest
    f.call.waitIdle();
    const CallLog started = f.script->log();
    ASSERT_GE(started.size(), 4u);
    // The switches follow the start directly and in this order. The microphone was not touched
    // here, so its "on" is the default.
    EXPECT_EQ(CallLog(started.begin(), started.begin() + 4),
              (CallLog{"start []", "setTalkback on", "setHostPicture on", "setMicToGuests on"}));

    f.call.requestStats();
    f.call.waitIdle();
    EXPECT_FALSE(f.script->logged("getStats")) << "no guests: no statistics task";
    EXPECT_FALSE(f.call.wantsHostPicture()) << "no guests: no host picture";

    f.call.addGuest("ann", "box");
    f.call.requestStats();
    f.call.waitIdle();
    EXPECT_TRUE(f.script->logged("getStats"));

    // About 15 host pictures a second: more than 65 ms after the last one.
    const uint8_t px[4] = {1, 2, 3, 4};
    // The last picture went out at 100000. A gap of 65 ms is still too short and 66 ms is enough,
    // so the limit itself does not count as passed.
    const struct {
        int64_t at;
        bool wants;
    } times[] = {{100000, false}, {100065, false}, {100066, true}};
    ASSERT_TRUE(f.call.wantsHostPicture());
    // Sending records the current time, and the gap to the next picture is measured from there.
    f.call.sendHostPicture(px, 1, 1);
    for (const auto& t : times) {
        f.now = t.at;
        EXPECT_EQ(f.call.wantsHostPicture(), t.wants) << t.at;
    }
    EXPECT_EQ(f.script->hostPictures.load(), 1);
    f.call.setHostCam(false);
    EXPECT_FALSE(f.call.wantsHostPicture());
    f.call.sendHostPicture(px, 1, 1);
    EXPECT_EQ(f.script->hostPictures.load(), 1) << "host picture off: nothing sent";
    const float block[4] = {};
    f.call.sendHostAudio(block, 2);
    // The host's sound still goes out although the host picture is off.
    EXPECT_EQ(f.script->hostAudioBlocks.load(), 1);

    // A running call takes a new ICE list for new guests.
    testing::internal::CaptureStderr();
    f.call.init("[1]");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("[LiveVC] call already up — ICE list updated for new guests\n"),
              std::string::npos);
    // The running transport is handed the new list instead of being started again.
    EXPECT_TRUE(f.script->logged("setIceServers [1]"));
}

TEST(LiveVideoCall, AudioIsAliveUntilAGuestWithSoundFallsSilentFor3Seconds)
{
    CallFixture f;
    f.call.init("[]");
    f.call.addGuest("ann", "box");
    // Bob never makes a sound, so his silence must not affect any of the results below.
    f.call.addGuest("bob", "box2");
    f.call.waitIdle();
    EXPECT_TRUE(f.call.audioAlive()) << "no sound yet is no silence";
    const std::vector<float> sound(960 * 2, 0.1f);
    f.script->fire([&](const LiveTransportCallbacks& c) { c.onSound("ann", sound.data(), 960, 48000, 2); });
    // Ann's sound arrived at 100000. After 2999 ms the audio still counts as alive, and at exactly
    // 3000 ms it no longer does.
    const struct {
        int64_t at;
        bool alive;
    } times[] = {{100000, true}, {102999, true}, {103000, false}};
    for (const auto& t : times) {
        f.now = t.at;
        EXPECT_EQ(f.call.audioAlive(), t.alive) << t.at;
    }
}

} // namespace
