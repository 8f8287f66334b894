#include "live/guests/live_tunnel_pump.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace tarnwicklive {

namespace {

enum TunnelType : uint8_t { kOpen = 1, kData = 2, kEnd = 3, kAck = 4, kClose = 5, kRefused = 6 };

uint32_t tunnelReadU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void tunnelPutU32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

int tunnelConnectLocal(int32_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// MSG_NOSIGNAL: a server that closed first must not end the process with SIGPIPE.
bool tunnelWriteAll(int fd, const std::vector<uint8_t>& block)
{
    std::size_t done = 0;
    while (done < block.size()) {
        const ssize_t n = ::send(fd, block.data() + done, block.size() - done, MSG_NOSIGNAL);
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            return false;
        }
        done += std::size_t(n);
    }
    return true;
}

} // namespace

struct LiveTunnelPump::Shared {
    struct Stream {
        uint32_t id = 0;
        int fd = -1;
        std::mutex lock;
        std::condition_variable wake;
        std::deque<std::vector<uint8_t>> queue;
        std::size_t queuedBytes = 0;
        bool endFromGuest = false;
        bool dead = false;
        uint64_t inFlight = 0;
    };

    std::mutex sendLock; // guards the channel and orders every send before closing
    std::shared_ptr<LiveTunnelChannel> channel;
    int32_t port = 0;
    std::atomic<bool> closing{false};
    std::mutex streamsLock;
    std::map<uint32_t, std::shared_ptr<Stream>> streams;
    mutable std::mutex activityLock;
    std::condition_variable activity;
    int32_t threads = 0;
    std::atomic<std::size_t> queuedBytes{0};

    void send(uint8_t type, uint32_t id, const uint8_t* payload = nullptr, std::size_t size = 0)
    {
        std::lock_guard lock(sendLock);
        if (closing.load() || !channel || !channel->isOpen())
            return;
        std::vector<uint8_t> message(5 + size);
        message[0] = type;
        tunnelPutU32(message.data() + 1, id);
        if (size)
            std::memcpy(message.data() + 5, payload, size);
        channel->sendBytes(message.data(), message.size());
    }

    uint64_t channelBuffered()
    {
        std::lock_guard lock(sendLock);
        return channel ? channel->bufferedAmount() : 0;
    }

    void threadStarted()
    {
        std::lock_guard lock(activityLock);
        ++threads;
    }

    void threadFinished()
    {
        {
            std::lock_guard lock(activityLock);
            --threads;
        }
        activity.notify_all();
    }

    void removeStream(uint32_t id)
    {
        std::lock_guard lock(streamsLock);
        streams.erase(id);
    }

    // With the stream's lock held.
    void discardQueue(Stream& s)
    {
        queuedBytes.fetch_sub(s.queuedBytes);
        s.queuedBytes = 0;
        s.queue.clear();
    }

    // With the stream's lock held: both directions end; its reader then sends end (3).
    void abort(Stream& s)
    {
        s.dead = true;
        discardQueue(s);
        if (s.fd >= 0)
            ::shutdown(s.fd, SHUT_RDWR);
    }
};

namespace {

using TunnelShared = LiveTunnelPump::Shared;
using TunnelStream = LiveTunnelPump::Shared::Stream;

void tunnelReader(std::shared_ptr<TunnelShared> shared, std::shared_ptr<TunnelStream> stream, int fd)
{
    std::vector<uint8_t> buffer(LiveTunnelPump::kMaxRead);
    while (!shared->closing.load()) {
        {
            std::unique_lock lock(stream->lock);
            while (!shared->closing.load() && !stream->dead && stream->inFlight >= LiveTunnelPump::kMaxInFlight)
                stream->wake.wait_for(lock, std::chrono::seconds(1));
            if (shared->closing.load() || stream->dead)
                break;
        }
        const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            break;
        }
        while (!shared->closing.load() && shared->channelBuffered() > LiveTunnelPump::kMaxChannelBuffered)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        {
            std::lock_guard lock(stream->lock);
            stream->inFlight += uint64_t(n);
        }
        shared->send(kData, stream->id, buffer.data(), std::size_t(n));
    }
    shared->send(kEnd, stream->id);
}

void tunnelWriter(std::shared_ptr<TunnelShared> shared, std::shared_ptr<TunnelStream> stream)
{
    const int fd = tunnelConnectLocal(shared->port);
    if (fd < 0) {
        std::fprintf(stderr, "[LiveTunnel] stream %u: the local server on port %d did not answer\n", stream->id,
                     shared->port);
        shared->send(kRefused, stream->id);
        shared->removeStream(stream->id);
        shared->threadFinished();
        return;
    }
    {
        std::lock_guard lock(stream->lock);
        stream->fd = fd;
    }
    std::thread reader;
    shared->threadStarted();
    try {
        reader = std::thread(tunnelReader, shared, stream, fd);
    } catch (const std::system_error&) {
        shared->threadFinished();
        std::lock_guard lock(stream->lock);
        shared->abort(*stream);
    }

    std::unique_lock lock(stream->lock);
    for (;;) {
        stream->wake.wait(lock, [&] {
            return shared->closing.load() || stream->dead || stream->endFromGuest || !stream->queue.empty();
        });
        if (shared->closing.load() || stream->dead)
            break;
        if (stream->queue.empty()) {
            ::shutdown(fd, SHUT_WR); // the guest sends no more: half close once all is written
            break;
        }
        std::vector<uint8_t> block = std::move(stream->queue.front());
        stream->queue.pop_front();
        stream->queuedBytes -= block.size();
        shared->queuedBytes.fetch_sub(block.size());
        lock.unlock();
        if (!tunnelWriteAll(fd, block)) {
            lock.lock();
            stream->dead = true;
            break;
        }
        uint8_t count[4];
        tunnelPutU32(count, uint32_t(block.size()));
        shared->send(kAck, stream->id, count, sizeof count);
        lock.lock();
    }
    if (shared->closing.load() || stream->dead)
        ::shutdown(fd, SHUT_RDWR);
    lock.unlock();

    if (reader.joinable()) {
        reader.join();
        shared->threadFinished();
    }
    {
        std::lock_guard guard(stream->lock);
        stream->fd = -1;
        shared->discardQueue(*stream);
    }
    ::close(fd);
    shared->removeStream(stream->id);
    shared->threadFinished();
}

} // namespace

LiveTunnelPump::LiveTunnelPump(std::shared_ptr<LiveTunnelChannel> channel, int32_t port,
                               std::chrono::milliseconds closeWait)
    : shared_(std::make_shared<Shared>()), closeWait_(closeWait)
{
    shared_->channel = std::move(channel);
    shared_->port = port;
    std::fprintf(stderr, "[LiveTunnel] tunnel open to local port %d\n", port);
}

LiveTunnelPump::~LiveTunnelPump()
{
    {
        std::lock_guard lock(shared_->sendLock);
        shared_->closing.store(true);
    }
    std::vector<std::shared_ptr<Shared::Stream>> streams;
    {
        std::lock_guard lock(shared_->streamsLock);
        for (auto& [id, stream] : shared_->streams)
            streams.push_back(stream);
    }
    for (auto& stream : streams) {
        {
            std::lock_guard lock(stream->lock);
            stream->dead = true;
            if (stream->fd >= 0)
                ::shutdown(stream->fd, SHUT_RDWR);
        }
        stream->wake.notify_all();
    }
    {
        std::unique_lock lock(shared_->activityLock);
        shared_->activity.wait_for(lock, closeWait_, [&] { return shared_->threads == 0; });
    }
    {
        std::lock_guard lock(shared_->sendLock);
        shared_->channel.reset();
    }
    std::fprintf(stderr, "[LiveTunnel] tunnel closed\n");
}

void LiveTunnelPump::onMessage(const uint8_t* data, std::size_t size)
{
    if (!data || size < 5 || shared_->closing.load())
        return;
    const uint8_t type = data[0];
    const uint32_t id = tunnelReadU32(data + 1);
    const uint8_t* payload = data + 5;
    const std::size_t length = size - 5;

    if (type == kOpen) {
        std::shared_ptr<Shared::Stream> stream;
        {
            std::lock_guard lock(shared_->streamsLock);
            if (!shared_->streams.count(id) && shared_->streams.size() < kMaxStreams) {
                stream = std::make_shared<Shared::Stream>();
                stream->id = id;
                shared_->streams[id] = stream;
            }
        }
        if (!stream) {
            shared_->send(kRefused, id);
            return;
        }
        shared_->threadStarted();
        try {
            std::thread(tunnelWriter, shared_, stream).detach();
        } catch (const std::system_error&) {
            shared_->threadFinished();
            shared_->removeStream(id);
            shared_->send(kRefused, id);
        }
        return;
    }

    std::shared_ptr<Shared::Stream> stream;
    {
        std::lock_guard lock(shared_->streamsLock);
        auto it = shared_->streams.find(id);
        if (it == shared_->streams.end())
            return;
        stream = it->second;
    }
    {
        std::lock_guard lock(stream->lock);
        switch (type) {
        case kData:
            if (length == 0 || stream->dead)
                break;
            if (stream->queuedBytes + length > kMaxQueuedPerStream ||
                shared_->queuedBytes.load() + length > kMaxQueuedPerPump) {
                std::fprintf(stderr, "[LiveTunnel] stream %u: the guest sent more than the local server took — closed\n",
                             id);
                shared_->abort(*stream);
                break;
            }
            stream->queue.emplace_back(payload, payload + length);
            stream->queuedBytes += length;
            shared_->queuedBytes.fetch_add(length);
            break;
        case kEnd:
            stream->endFromGuest = true;
            break;
        case kAck:
            if (length >= 4) {
                const uint64_t count = tunnelReadU32(payload);
                stream->inFlight = count >= stream->inFlight ? 0 : stream->inFlight - count;
            }
            break;
        case kClose:
            shared_->abort(*stream);
            break;
        default:
            break;
        }
    }
    stream->wake.notify_all();
}

std::size_t LiveTunnelPump::queuedBytes() const
{
    return shared_->queuedBytes.load();
}

int32_t LiveTunnelPump::runningThreads() const
{
    std::lock_guard lock(shared_->activityLock);
    return shared_->threads;
}

} // namespace tarnwicklive
