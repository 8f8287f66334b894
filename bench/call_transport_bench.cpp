// The call transport with four guests (run by hand): CPU of the host side per guest,
//   1. receiving only: each guest sends 320x240 VP8 at 15 fps and Opus;
//   2. receiving and sending: the host feed at 1280x720, 30 pictures and 100 sound blocks a
//      second, halved once and encoded for each guest (the added CPU is the sending cost);
//   3. the halving to I420 alone (µs per picture).
// The guests run in a child process over 127.0.0.1, so the host's CPU is its own.
// Usage: call_transport_bench [SECONDS_PER_PHASE] [GUESTS]
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "live/guests/gst/lib_webrtc_transport.h"
#include "live/guests/gst/live_host_picture_convert.h"
#include "support/loopback_guest.h"

using namespace tarnwicklive;

namespace {

using BenchClock = std::chrono::steady_clock;

// Framed messages between the two processes: kind, guest, length, text.
struct BenchMessage {
    char kind = 0; // 'O' offer, 'A' answer, 'C' candidate ("index candidate"), 'Q' quit
    uint8_t guest = 0;
    std::string text;
};

// Reads or writes all of size bytes through io (read or write on one descriptor).
template <typename Io>
bool benchWhole(Io io, char* p, std::size_t size)
{
    // A stream socket may pass fewer bytes than asked for, so the loop goes on from where the last
    // call stopped. End of stream or an error gives false; a size of 0 gives true without any
    // call, which is how an empty text passes.
    while (size > 0) {
        const ssize_t n = io(p, size);
        if (n <= 0)
            return false;
        p += n;
        size -= std::size_t(n);
    }
    return true;
}

bool benchWriteAll(int fd, const void* data, std::size_t size)
{
    // The shared loop takes a char pointer for both directions, so the const is cast away here;
    // write only reads the bytes.
    return benchWhole([fd](char* p, std::size_t n) { return ::write(fd, p, n); }, static_cast<char*>(const_cast<void*>(data)), size);
}

bool benchReadAll(int fd, void* data, std::size_t size)
{
    return benchWhole([fd](char* p, std::size_t n) { return ::read(fd, p, n); }, static_cast<char*>(data), size);
}

// Keeps a message in one piece: benchSend makes three writes, and in both processes several
// threads send on the same descriptor. Each process has its own copy after the fork.
std::mutex gBenchWriteLock;

// Layout on the wire: two bytes of kind and guest, a 4-byte length in the machine's own byte
// order, then the text. Kind 'C' for guest 2 with a 5-character text takes 2 + 4 + 5 = 11 bytes.
void benchSend(int fd, char kind, uint8_t guest, const std::string& text)
{
    std::lock_guard guard(gBenchWriteLock);
    const uint32_t size = uint32_t(text.size());
    const char head[2] = {kind, char(guest)};
    benchWriteAll(fd, head, 2);
    benchWriteAll(fd, &size, 4);
    benchWriteAll(fd, text.data(), text.size());
}

// Blocks until a whole message is in. False means the stream ended or failed, and m may then be
// half filled. There is no lock, because just one thread per process reads.
bool benchReceive(int fd, BenchMessage& m)
{
    char head[2];
    uint32_t size = 0;
    if (!benchReadAll(fd, head, 2) || !benchReadAll(fd, &size, 4))
        return false;
    m.kind = head[0];
    m.guest = uint8_t(head[1]);
    m.text.assign(size, '\0');
    return benchReadAll(fd, m.text.data(), size);
}

double benchCpuSeconds()
{
    // RUSAGE_SELF adds up user and system time over all threads of this process and leaves the
    // child process out.
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The guests' side: offers out, answers and candidates in, candidates out.
int runBenchGuests(int fd, int guests)
{
    gst_init(nullptr, nullptr);
    std::vector<std::unique_ptr<testsupport::LoopbackGuest>> peers;
    for (int g = 0; g < guests; ++g)
        peers.push_back(std::make_unique<testsupport::LoopbackGuest>(true));
    // Waits for each guest's offer in turn. The loop test and the send both call takeOffer, so
    // this relies on it returning the offer more than once.
    for (int g = 0; g < guests; ++g) {
        while (peers[std::size_t(g)]->takeOffer().empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        benchSend(fd, 'O', uint8_t(g), peers[std::size_t(g)]->takeOffer());
    }
    std::atomic<bool> done{false};
    // A thread of its own, since the calling thread is about to block in benchReceive. It starts
    // after the offers are sent, so the host reads each guest's 'O' before its first 'C'.
    std::thread candidates([&] {
        while (!done) {
            for (int g = 0; g < guests; ++g)
                for (const auto& [index, c] : peers[std::size_t(g)]->takeCandidates())
                    benchSend(fd, 'C', uint8_t(g), std::to_string(index) + " " + c);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    BenchMessage m;
    // Ends on 'Q' or when the host's end closes. The guest number indexes peers directly, so it
    // must be below guests; the host takes it from the messages sent here.
    while (benchReceive(fd, m) && m.kind != 'Q') {
        auto& peer = *peers[m.guest];
        if (m.kind == 'A') {
            peer.applyAnswer(m.text);
        } else if (m.kind == 'C') {
            // Only the first space separates, as the candidate has spaces of its own: "0
            // candidate:1 1 UDP" gives index 0 and "candidate:1 1 UDP".
            const std::size_t space = m.text.find(' ');
            peer.addCandidate(unsigned(std::stoul(m.text.substr(0, space))), m.text.substr(space + 1));
        }
    }
    // The thread must be joined before peers is cleared, because it walks that list.
    done = true;
    candidates.join();
    peers.clear();
    return 0;
}

// What the transport's callbacks leave for the other threads. The lock guards both containers;
// connected is atomic and needs none.
struct BenchHost {
    std::mutex lock;
    std::map<std::string, int> pictures;
    std::vector<std::pair<std::string, std::string>> candidates; // guest, "index candidate"
    std::atomic<int> connected{0};
};

// Feeds 1280x720 pictures at 30 per second and 10 ms sound blocks until stopped.
void benchFeedHost(LibWebrtcTransport& transport, const std::atomic<bool>& stop)
{
    // One still picture, filled once with a repeating byte pattern and sent again at each picture
    // tick, so making it costs nothing during the measurement.
    std::vector<uint8_t> picture(std::size_t(1280) * 720 * 4);
    for (std::size_t i = 0; i < picture.size(); ++i)
        picture[i] = uint8_t(i * 31 / 7);
    std::vector<float> sound(480 * 2);
    const auto start = BenchClock::now();
    for (int64_t tick = 0; !stop; ++tick) {
        // The phase counts samples from the first tick, so the tone runs on without a jump between
        // blocks. With 480 samples per 10 ms, which is 48000 a second, 0.0576 radians per sample
        // is about 440 Hz.
        for (std::size_t f = 0; f < 480; ++f)
            sound[2 * f] = sound[2 * f + 1] = 0.3f * float(std::sin(double(tick * 480 + int64_t(f)) * 0.0576));
        transport.sendHostAudio(sound.data(), 480);
        // Three of every ten ticks carry a picture, at gaps of 30, 40 and 30 ms, which makes 30 a
        // second on a 10 ms grid.
        if (tick % 10 == 0 || tick % 10 == 3 || tick % 10 == 7)
            transport.sendHostPicture(picture.data(), 1280, 720);
        // Each wake-up is reckoned from start, not from the last one, so the time spent sending
        // does not add up to a drift. A late tick returns at once and catches up.
        std::this_thread::sleep_until(start + std::chrono::milliseconds(10 * (tick + 1)));
    }
}

double benchHostCpuPercent(int seconds)
{
    // The result is a percentage of one core and can pass 100 with several busy threads: 1.5 s of
    // CPU in 10 s gives 15. The time really passed is the divisor, since a sleep may overrun.
    const double cpu0 = benchCpuSeconds();
    const auto t0 = BenchClock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const double wall = std::chrono::duration<double>(BenchClock::now() - t0).count();
    return (benchCpuSeconds() - cpu0) * 100 / wall;
}

} // namespace

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    // atoi gives 0 for text that is no number, which the clamp turns into 1 guest; 20 becomes 8.
    const int guests = argc > 2 ? std::clamp(std::atoi(argv[2]), 1, 8) : 4;
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0)
        return 1;
    // The fork comes before gst_init and before any thread starts, since a child keeps only the
    // thread that forked. Each side then closes the other's socket end, otherwise it would not see
    // the stream end.
    const pid_t child = fork();
    if (child == 0) {
        ::close(fds[0]);
        // _exit skips the exit handlers and stdio buffers inherited from the parent.
        _exit(runBenchGuests(fds[1], guests));
    }
    ::close(fds[1]);
    const int fd = fds[0];
    gst_init(nullptr, nullptr);

    BenchHost host;
    LiveTransportCallbacks callbacks;
    callbacks.onPicture = [&](const std::string& g, const uint8_t*, int32_t, int32_t) {
        std::lock_guard guard(host.lock);
        ++host.pictures[g];
    };
    callbacks.onState = [&](const std::string&, const std::string& s) {
        if (s == "connected")
            ++host.connected;
    };
    // Only queues the candidate; the thread below sends it, so the callback does not wait on the
    // socket.
    callbacks.onCandidate = [&](const std::string& g, const std::string& c, const std::string&, int32_t index) {
        std::lock_guard guard(host.lock);
        host.candidates.emplace_back(g, std::to_string(index) + " " + c);
    };
    LibWebrtcTransport::Options options;
    options.defaultStun.clear();
    options.loopbackOnly = true;
    LibWebrtcTransport transport(options);
    if (!transport.start("[]", callbacks)) {
        std::fprintf(stderr, "the call elements are not installed (scripts/setup-deps)\n");
        // The child sits in its receive loop while this end stays open, so without 'Q' the waitpid
        // would not return.
        benchSend(fd, 'Q', 0, {});
        waitpid(child, nullptr, 0);
        return 1;
    }
    transport.setHostPicture(true);

    std::thread signalling([&] {
        BenchMessage m;
        while (benchReceive(fd, m)) {
            // The guest's number becomes the transport's id, 2 to "g2"; the candidates thread
            // turns it back by dropping the first letter.
            const std::string id = "g" + std::to_string(m.guest);
            if (m.kind == 'O') {
                benchSend(fd, 'A', m.guest, transport.handleOffer(id, m.text));
            } else if (m.kind == 'C') {
                const std::size_t space = m.text.find(' ');
                transport.addCandidate(id, m.text.substr(space + 1), "", std::stoi(m.text.substr(0, space)));
            }
        }
    });
    std::atomic<bool> stopCandidates{false};
    std::thread candidates([&] {
        while (!stopCandidates) {
            std::vector<std::pair<std::string, std::string>> mine;
            {
                std::lock_guard guard(host.lock);
                // Takes the whole queue under the lock and sends after releasing it, so a slow
                // socket does not hold up the callbacks.
                mine.swap(host.candidates);
            }
            for (const auto& [g, c] : mine)
                benchSend(fd, 'C', uint8_t(std::stoi(g.substr(1))), c);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });

    const auto deadline = BenchClock::now() + std::chrono::seconds(30);
    // True once every guest has delivered 10 pictures. A guest enters the map with its first
    // picture, so the size is checked first: counts of 40, 12 and 10 with four guests are not
    // enough.
    auto allReceiving = [&] {
        std::lock_guard guard(host.lock);
        if (int(host.pictures.size()) < guests)
            return false;
        for (const auto& [g, n] : host.pictures)
            if (n < 10)
                return false;
        return true;
    };
    while (!allReceiving() && BenchClock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Asked again because the wait may have ended at the 30 s deadline.
    if (!allReceiving()) {
        std::fprintf(stderr, "the guests did not all connect (%d connected)\n", host.connected.load());
    } else {
        std::printf("guests: %d, %d s per phase\n", guests, seconds);
        // Must run before the feed starts: it is the base that is subtracted later. With 20 %
        // here, 60 % in the second phase and four guests, sending comes to 10 % per guest. The
        // feed's own sine work falls into that share too.
        const double receiving = benchHostCpuPercent(seconds);
        std::printf("receiving only          host CPU %6.1f %%   per guest %6.1f %%\n", receiving, receiving / guests);
        std::atomic<bool> stopFeed{false};
        std::thread feed([&] { benchFeedHost(transport, stopFeed); });
        const double both = benchHostCpuPercent(seconds);
        stopFeed = true;
        feed.join();
        std::printf("receiving and sending   host CPU %6.1f %%   per guest %6.1f %%  (sending %.1f %% per guest)\n", both,
                    both / guests, (both - receiving) / guests);
        const auto counts = transport.hostFeedCounts();
        std::printf("host feed: %llu pictures, %llu sound chunks, %llu guard failures\n",
                    static_cast<unsigned long long>(counts.pictures), static_cast<unsigned long long>(counts.soundChunks),
                    static_cast<unsigned long long>(counts.guardFailures));
    }
    stopCandidates = true;
    candidates.join();
    // 'Q' has to leave before the socket is shut down below, so that the child ends its loop in
    // order.
    benchSend(fd, 'Q', 0, {});
    transport.stop();
    ::shutdown(fd, SHUT_RDWR);
    // The thread waits in a blocking read, which the shutdown above brings to an end; without it
    // this join would hang.
    signalling.join();
    waitpid(child, nullptr, 0);

    // The transport is stopped and the child has exited, so the halving is timed on its own. The
    // total is divided by the rounds: 100 ms for 200 would print 500 us.
    std::vector<uint8_t> picture(std::size_t(1280) * 720 * 4, 77), out;
    int32_t w = 0, h = 0;
    const int rounds = 200;
    const auto t0 = BenchClock::now();
    for (int i = 0; i < rounds; ++i)
        halfSizeI420(picture.data(), 1280, 720, out, w, h);
    std::printf("halving 1280x720 to %dx%d I420: %.0f us per picture\n", w, h,
                std::chrono::duration<double, std::micro>(BenchClock::now() - t0).count() / rounds);
    return 0;
}
