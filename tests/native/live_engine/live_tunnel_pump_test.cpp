// The tunnel pump between an in-memory "tun" channel and real TCP servers on 127.0.0.1:
// opening, refusing, both directions with acknowledgements, the caps and closing.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "live/guests/live_tunnel_pump.h"
#include "support/event_wait.h"

using namespace tarnwicklive;
using namespace std::chrono_literals;

namespace {

using Bytes = std::vector<uint8_t>;

// The guest's side of the channel: every message the pump sent, sorted by stream.
class MemoryTunnelChannel final : public LiveTunnelChannel {
public:
    // Ends and refusals are counters rather than flags, so a check for exactly 1 also fails on a
    // second one. Acknowledgements stay separate entries, since the tests check their number and
    // sizes as well as their sum.
    struct StreamView {
        Bytes data;
        std::vector<uint32_t> acks;
        int ends = 0;
        int refused = 0;
    };

    bool isOpen() const override { return open; }
    // Zero reports no backlog, so nothing in these tests is held back on the channel's account;
    // the limits come from acknowledgements and the pump's own queue.
    uint64_t bufferedAmount() const override { return 0; }
    // Runs on whichever thread the pump sends from while the test thread reads, so everything it
    // records is guarded by the lock.
    void sendBytes(const uint8_t* data, std::size_t size) override
    {
        std::lock_guard guard(lock);
        // Counted before the length check, so count() notices a message too short to belong to a
        // stream.
        ++messages;
        largest = std::max(largest, size);
        // A header is five bytes, the type and a four-byte id. Anything shorter has no id to sort
        // by.
        if (size < 5)
            return;
        raw.emplace_back(data, data + size);
        // Lowest byte first: 4, 3, 2, 1 gives 0x01020304. Each byte is widened to uint32_t before
        // the shift, because a byte of 128 or more shifted by 24 would overflow a signed int.
        const uint32_t id = uint32_t(data[1]) | uint32_t(data[2]) << 8 | uint32_t(data[3]) << 16 |
                            uint32_t(data[4]) << 24;
        StreamView& s = streams[id];
        switch (data[0]) {
        case 2:
            s.data.insert(s.data.end(), data + 5, data + size);
            break;
        case 3:
            ++s.ends;
            break;
        case 4:
            // The payload is a 32-bit count in the same byte order as the id, in bytes 5 to 8.
            s.acks.push_back(uint32_t(data[5]) | uint32_t(data[6]) << 8 | uint32_t(data[7]) << 16 |
                             uint32_t(data[8]) << 24);
            break;
        case 6:
            ++s.refused;
            break;
        }
    }
    // Returns a copy taken under the lock, so a test can examine it while the pump goes on
    // sending. An id not seen yet yields an empty view, which lets a test poll before the first
    // message arrives.
    StreamView view(uint32_t id)
    {
        std::lock_guard guard(lock);
        return streams[id];
    }
    std::size_t count()
    {
        std::lock_guard guard(lock);
        return messages;
    }

    std::atomic<bool> open{true};
    std::mutex lock;
    std::map<uint32_t, StreamView> streams;
    // Whole messages with their headers, in arrival order across all streams, for tests that
    // compare exact bytes.
    std::vector<Bytes> raw;
    std::size_t messages = 0;
    std::size_t largest = 0;
};

// The inverse of the parsing in sendBytes: each cast keeps the low eight bits, so id 0x01020304 is
// written as 4, 3, 2, 1 after the type.
Bytes tunnelMessage(uint8_t type, uint32_t id, const Bytes& payload = {})
{
    Bytes m{type, uint8_t(id), uint8_t(id >> 8), uint8_t(id >> 16), uint8_t(id >> 24)};
    m.insert(m.end(), payload.begin(), payload.end());
    return m;
}

Bytes tunnelBytes(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// The count in the same byte order: 65536 becomes 0, 0, 1, 0.
Bytes tunnelAckOf(uint32_t count)
{
    return {uint8_t(count), uint8_t(count >> 8), uint8_t(count >> 16), uint8_t(count >> 24)};
}

// The channel is declared before the pump because the pump's initializer uses it. It is shared, so
// a test can still read what was sent after resetting the pump.
struct TunnelGuest {
    std::shared_ptr<MemoryTunnelChannel> channel = std::make_shared<MemoryTunnelChannel>();
    std::unique_ptr<LiveTunnelPump> pump;

    explicit TunnelGuest(int port, std::chrono::milliseconds closeWait = 2s)
        : pump(std::make_unique<LiveTunnelPump>(channel, port, closeWait))
    {
    }
    // Plays the guest by handing the pump an encoded message on the calling thread. The buffer
    // lives only until onMessage returns.
    void send(uint8_t type, uint32_t id, const Bytes& payload = {})
    {
        const Bytes m = tunnelMessage(type, id, payload);
        pump->onMessage(m.data(), m.size());
    }
    // Fetches a fresh copy of the stream on every try, so the condition runs without the channel's
    // lock held.
    bool waitFor(const std::function<bool(const MemoryTunnelChannel::StreamView&)>& done, uint32_t id)
    {
        return testsupport::waitUntil([&] { return done(channel->view(id)); }, 20000);
    }
};

// A raw TCP server on 127.0.0.1 port 0; each connection runs the test's handler.
class RawTunnelServer {
public:
    // Port 0 lets the kernel choose, while a given port lets a test start a server where a pump
    // already points. A handler must neither close its descriptor, since the worker does so after
    // it returns, nor run forever, since the destructor joins it.
    explicit RawTunnelServer(std::function<void(int fd)> handler, int port = 0) : handler_(std::move(handler))
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        const int on = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        // The address is read back because the kernel fills in the real port when 0 was asked for.
        socklen_t len = sizeof a;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        ::listen(listener_, 128);
        // Started in the body, after listen and after every member is constructed, because the
        // thread uses lock_ and workers_, which are declared after acceptor_.
        acceptor_ = std::thread([this] {
            for (;;) {
                const int fd = ::accept(listener_, nullptr, nullptr);
                if (fd < 0)
                    return;
                // Raised before the worker starts and never lowered. A test that waits on it knows
                // the connection was accepted, not that the handler has run, and closed
                // connections still count.
                ++accepted;
                std::lock_guard guard(lock_);
                workers_.emplace_back([this, fd] {
                    handler_(fd);
                    ::close(fd);
                });
            }
        });
    }
    ~RawTunnelServer()
    {
        // Shutting the listener down makes the blocked accept fail, which ends the accept loop.
        // The acceptor is joined before the workers so that the list can no longer grow while it
        // is walked.
        stopping = true;
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        acceptor_.join();
        std::lock_guard guard(lock_);
        for (auto& w : workers_)
            w.join();
    }
    int port() const { return port_; }

    std::atomic<int> accepted{0};
    std::atomic<bool> stopping{false};

private:
    std::function<void(int)> handler_;
    int listener_ = -1;
    int port_ = 0;
    std::thread acceptor_;
    std::mutex lock_;
    std::vector<std::thread> workers_;
};

// Reads until the peer ends or the server stops.
void tunnelDrain(int fd, const std::atomic<bool>& stopping)
{
    char buf[65536];
    while (!stopping.load()) {
        // A 50 ms receive timeout turns a quiet connection into EAGAIN, so the loop gets back to
        // the flag instead of blocking until the peer sends something.
        timeval tv{0, 50000};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK))
            return;
    }
}

// Lets the kernel pick a port and then closes the socket without ever listening, so a connection
// to that port finds no server.
int tunnelFreePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

// Linux lists each thread of the process as a numbered directory here; the names starting with a
// dot are the directory's own entries.
std::size_t tunnelThreadCount()
{
    std::size_t n = 0;
    if (DIR* d = ::opendir("/proc/self/task")) {
        while (dirent* e = ::readdir(d))
            n += e->d_name[0] != '.';
        ::closedir(d);
    }
    return n;
}

TEST(LiveTunnelPump, AGetThroughOneStreamArrivesByteForByte)
{
    std::string body(300000, '\0');
    // The pattern repeats every 251 bytes, and 65536 is not a multiple of 251 (it leaves 25), so a
    // lost or swapped 64 KiB piece would show in the comparison.
    for (std::size_t i = 0; i < body.size(); ++i)
        body[i] = char(i * 131 % 251);
    httplib::Server server;
    server.Get("/x", [&](const httplib::Request& req, httplib::Response& res) {
        res.set_content(body, "application/octet-stream");
        res.set_header("X-Host", req.get_header_value("Host"));
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread listening([&] { server.listen_after_bind(); });
    {
        // The inner scope destroys the guest and its pump before the HTTP server is stopped and
        // its thread joined.
        TunnelGuest g(port);
        g.send(1, 5);
        // No end (3) before the answer: this server drops a request whose sender half-closed.
        g.send(2, 5, tunnelBytes("GET /x HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n"));
        // The guest acknowledges what it consumed, as a page does.
        std::size_t acked = 0;
        // Each pass acknowledges just the growth since the last one: with 65536 bytes already
        // acknowledged and 150000 received, it sends 84464. Acknowledging the total each time
        // would count bytes twice.
        ASSERT_TRUE(testsupport::waitUntil([&] {
            const auto v = g.channel->view(5);
            if (v.data.size() > acked) {
                g.send(4, 5, tunnelAckOf(uint32_t(v.data.size() - acked)));
                acked = v.data.size();
            }
            return v.ends == 1;
        }));
        const auto v = g.channel->view(5);
        const std::string answer(v.data.begin(), v.data.end());
        // Stops the test here if the answer is too short, because the subtraction below would wrap
        // around. The body is compared from the end, as the HTTP header comes first.
        ASSERT_GE(answer.size(), body.size());
        EXPECT_EQ(answer.substr(answer.size() - body.size()), body);
        EXPECT_NE(answer.find("X-Host: localhost"), std::string::npos);
        EXPECT_EQ(v.acks.size(), 1u) << "one block written, one acknowledgement";
        EXPECT_LE(g.channel->largest, 65536u) << "every message fits a data channel message";
        g.send(3, 5);
    }
    server.stop();
    listening.join();
}

TEST(LiveTunnelPump, RefusalsAndIdsInLittleEndian)
{
    const int port = tunnelFreePort();
    testing::internal::CaptureStderr();
    TunnelGuest g(port);
    // The lowest id, the highest and one with four different bytes show that the whole 32-bit
    // range works and that no byte is swapped or treated as a sign.
    for (uint32_t id : {0u, 0xFFFFFFFFu, 0x01020304u})
        g.send(1, id);
    for (uint32_t id : {0u, 0xFFFFFFFFu, 0x01020304u})
        ASSERT_TRUE(g.waitFor([](const auto& v) { return v.refused == 1; }, id)) << id;
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("[LiveTunnel] stream 4294967295: the local server on port " + std::to_string(port) +
                       " did not answer"),
              std::string::npos)
        << log;
    {
        // Raw messages are read directly here rather than through view(), so the test takes the
        // lock itself. Sorting is needed because the three refusals may arrive in any order.
        std::lock_guard guard(g.channel->lock);
        std::vector<Bytes> refusals = g.channel->raw;
        std::sort(refusals.begin(), refusals.end());
        EXPECT_EQ(refusals, (std::vector<Bytes>{{6, 0, 0, 0, 0}, {6, 4, 3, 2, 1}, {6, 0xFF, 0xFF, 0xFF, 0xFF}}));
    }

    // Short messages, unknown streams and types are ignored without a reply.
    const std::size_t before = g.channel->count();
    // Three bytes are less than the five-byte header, although the type byte asks for an open.
    const Bytes shortOne{1, 0, 0};
    g.pump->onMessage(shortOne.data(), shortOne.size());
    g.send(2, 99, tunnelBytes("x"));
    g.send(9, 0);
    EXPECT_EQ(g.channel->count(), before);
}

TEST(LiveTunnelPump, AnIdIsFreeAgainAfterARefusalAndThe49thStreamWaitsForAFreeSlot)
{
    const int port = tunnelFreePort();
    TunnelGuest g(port);
    g.send(1, 7);
    ASSERT_TRUE(g.waitFor([](const auto& v) { return v.refused == 1; }, 7));
    // The refusal can be seen while the stream's thread is still finishing. Waiting for zero
    // threads makes sure the id is released before it is used again.
    ASSERT_TRUE(testsupport::waitUntil([&] { return g.pump->runningThreads() == 0; }));

    // Now a server on that port holds every connection open.
    std::atomic<bool> stop{false};
    RawTunnelServer server([&](int fd) { tunnelDrain(fd, stop); }, port);
    // If binding to the wanted port had failed, the port read back would differ, and the pump,
    // whose port is fixed at construction, would find no server.
    ASSERT_EQ(server.port(), port);
    g.send(1, 7);
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.accepted.load() == 1; }));
    // The count still includes the earlier refusal, so 1 means that no second one came.
    EXPECT_EQ(g.channel->view(7).refused, 1) << "the same id opened this time";
    g.pump.reset();

    TunnelGuest held(server.port());
    for (uint32_t id = 0; id < 48; ++id)
        held.send(1, id);
    // The server counts over its whole life: one connection from the first pump and 48 from this
    // one.
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.accepted.load() == 49; }));
    // Ids 0 to 47 are open, so this is the 49th stream at once.
    held.send(1, 48);
    ASSERT_TRUE(held.waitFor([](const auto& v) { return v.refused == 1; }, 48));
    held.send(1, 3);
    ASSERT_TRUE(held.waitFor([](const auto& v) { return v.refused == 1; }, 3)) << "an id in use is refused";

    held.send(5, 0); // one stream ends
    // An open stream runs two threads, so 47 remaining streams make 94. Waiting for that number
    // ensures the slot is free before id 48 tries again.
    ASSERT_TRUE(testsupport::waitUntil([&] { return held.pump->runningThreads() == 47 * 2; }));
    held.send(1, 48);
    EXPECT_TRUE(testsupport::waitUntil([&] { return server.accepted.load() == 50; }));
    EXPECT_EQ(held.channel->view(48).refused, 1);
    held.pump.reset();
    stop = true;
}

TEST(LiveTunnelPump, AGuestThatNeverAcknowledgesGetsAtMost4MiBAndOneRead)
{
    std::atomic<bool> stop{false};
    // Sends without end, blocking once the kernel's buffers are full because the pump has stopped
    // reading. MSG_NOSIGNAL makes a write to a closed connection return an error instead of
    // raising a signal.
    RawTunnelServer server([&](int fd) {
        const std::vector<char> chunk(65536, 'z');
        while (!stop.load() && ::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL) > 0) {
        }
    });
    TunnelGuest g(server.port());
    g.send(1, 1);
    g.send(1, 2);
    const std::size_t cap = LiveTunnelPump::kMaxInFlight;
    ASSERT_TRUE(g.waitFor([&](const auto& v) { return v.data.size() >= cap; }, 1));
    // Nothing more comes for stream 1, while stream 2 is served once it acknowledges.
    ASSERT_TRUE(g.waitFor([&](const auto& v) { return v.data.size() >= cap; }, 2));
    // Acknowledging one full cap allows about one more, which is why the bound for stream 2 below
    // is twice the cap plus a read.
    g.send(4, 2, tunnelAckOf(uint32_t(cap)));
    // Half a cap beyond the first shows that the flow really resumed after the acknowledgement.
    ASSERT_TRUE(g.waitFor([&](const auto& v) { return v.data.size() >= cap + cap / 2; }, 2));
    EXPECT_LE(g.channel->view(1).data.size(), cap + LiveTunnelPump::kMaxRead);
    EXPECT_LE(g.channel->view(2).data.size(), 2 * cap + LiveTunnelPump::kMaxRead);
    stop = true;
    // A handler blocked in send sees the flag only after the call returns. Closing the pump's side
    // releases it, so that the server's destructor can join it.
    g.pump.reset();
}

TEST(LiveTunnelPump, AGuestSendingFasterThanTheServerReadsIsCutOffAtTheQueueCap)
{
    std::atomic<bool> stop{false};
    RawTunnelServer server([&](int) {
        while (!stop.load())
            std::this_thread::sleep_for(5ms); // takes nothing
    });
    testing::internal::CaptureStderr();
    TunnelGuest g(server.port());
    g.send(1, 1);
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.accepted.load() == 1; }));
    const Bytes block(60000, 'q');
    std::size_t most = 0;
    // At most 2000 blocks of 60000 bytes, 120 million in all, so the loop ends even if the stream
    // is never cut off. The queue is sampled after every block to catch its peak.
    for (int i = 0; i < 2000 && g.channel->view(1).ends == 0; ++i) {
        g.send(2, 1, block);
        most = std::max(most, g.pump->queuedBytes());
    }
    ASSERT_TRUE(g.waitFor([](const auto& v) { return v.ends == 1; }, 1)) << "the stream was aborted";
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_LE(most, LiveTunnelPump::kMaxQueuedPerStream);
    EXPECT_NE(log.find("[LiveTunnel] stream 1: the guest sent more than the local server took"), std::string::npos);
    // An aborted stream must also give back what it had queued.
    ASSERT_TRUE(testsupport::waitUntil([&] { return g.pump->queuedBytes() == 0; }));
    stop = true;
    g.pump.reset();
}

TEST(LiveTunnelPump, DataThenEndReachesTheServerBeforeItsHalfCloseAndTheAnswerFlowsBack)
{
    RawTunnelServer server([](int fd) {
        std::size_t total = 0;
        char buf[4096];
        // The loop ends only at the guest's half-close, so the answer can come back only if the
        // pump closes its write side and keeps reading.
        for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;)
            total += std::size_t(n);
        const std::string answer = "got " + std::to_string(total);
        ::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
    });
    TunnelGuest g(server.port());
    g.send(1, 9);
    g.send(2, 9, Bytes(1000, 'a'));
    g.send(2, 9, Bytes{}); // queues nothing, acknowledges nothing
    // Larger than the 65536 bytes allowed for a message towards the guest, yet it is expected to
    // be acknowledged once, with its full size.
    g.send(2, 9, Bytes(70000, 'b'));
    g.send(2, 9, Bytes(1, 'c'));
    g.send(3, 9);
    ASSERT_TRUE(g.waitFor([](const auto& v) { return v.ends == 1; }, 9));
    const auto v = g.channel->view(9);
    // 1000 + 0 + 70000 + 1 = 71001, so nothing queued was lost when the end came right behind it.
    EXPECT_EQ(std::string(v.data.begin(), v.data.end()), "got 71001");
    EXPECT_EQ(v.acks, (std::vector<uint32_t>{1000, 70000, 1}));
}

TEST(LiveTunnelPump, ACloseDropsQueuedDataAndAServerClosingFirstEndsOnlyItsStream)
{
    std::atomic<bool> stop{false};
    RawTunnelServer slow([&](int fd) {
        while (!stop.load())
            std::this_thread::sleep_for(5ms);
        tunnelDrain(fd, stop);
    });
    TunnelGuest g(slow.port());
    g.send(1, 1);
    ASSERT_TRUE(testsupport::waitUntil([&] { return slow.accepted.load() == 1; }));
    // The first blocks vanish into the kernel's buffers, so the loop sends until something stays
    // in the pump's queue, with 60 blocks as the limit.
    for (int i = 0; i < 60 && g.pump->queuedBytes() == 0; ++i)
        g.send(2, 1, Bytes(60000, 'x'));
    ASSERT_GT(g.pump->queuedBytes(), 0u) << "the kernel's buffers are full, the rest waits";
    // Unlike an end (3), which lets queued data go out first, a close (5) discards it. The guest
    // still gets one end message in reply.
    g.send(5, 1);
    ASSERT_TRUE(g.waitFor([](const auto& v) { return v.ends == 1; }, 1));
    EXPECT_EQ(g.pump->queuedBytes(), 0u);
    stop = true;

    // A server that hangs up at once: writes fail without a signal ending the process.
    RawTunnelServer rude([](int fd) { ::shutdown(fd, SHUT_RDWR); });
    TunnelGuest r(rude.port());
    r.send(1, 2);
    for (int i = 0; i < 50; ++i)
        r.send(2, 2, Bytes(60000, 'y'));
    // Fifty blocks go to a connection that is already shut, yet the guest must see a single end.
    EXPECT_TRUE(r.waitFor([](const auto& v) { return v.ends == 1; }, 2));
}

TEST(LiveTunnelPump, ClosingWithBusyStreamsSendsNothingAfterAndLeavesNoThread)
{
    // Taken before the server exists, so its threads count as extra until it is destroyed.
    const std::size_t threadsBefore = tunnelThreadCount();
    std::atomic<bool> stop{false};
    {
        RawTunnelServer server([&](int fd) {
            const std::vector<char> chunk(65536, 'w');
            while (!stop.load() && ::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL) > 0) {
            }
        });
        auto g = std::make_unique<TunnelGuest>(server.port());
        for (uint32_t id = 0; id < 4; ++id)
            g->send(1, id);
        ASSERT_TRUE(g->waitFor([](const auto& v) { return v.data.size() > 100000; }, 3));
        // Keeps the channel within reach after the pump is gone, to compare its message count.
        auto channel = g->channel;
        testing::internal::CaptureStderr();
        g->pump.reset();
        const std::size_t sent = channel->count();
        EXPECT_NE(testing::internal::GetCapturedStderr().find("[LiveTunnel] tunnel closed\n"), std::string::npos);
        // The acceptor remains, while the workers finish as their sends fail on the closed
        // connections. Two above the baseline covers the acceptor and one more thread, fewer than
        // the four streams would need.
        EXPECT_TRUE(testsupport::waitUntil([&] { return tunnelThreadCount() <= threadsBefore + 2; }))
            << "only the test server's threads are left";
        EXPECT_EQ(channel->count(), sent) << "nothing after closing";
        stop = true;
    }
    // The server's destructor has joined its threads by now, so the count must return to the
    // baseline.
    EXPECT_TRUE(testsupport::waitUntil([&] { return tunnelThreadCount() <= threadsBefore; }));
}

} // namespace
