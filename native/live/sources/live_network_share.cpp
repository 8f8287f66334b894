#include "live/sources/live_network_share.h"

#include "live/sources/live_network_source_win.h"

#include <algorithm>
#include <cstring>

namespace tarnwicklive {

namespace {
// Buffers kept for reuse: the picture thread's, the newest and those readers still upload.
constexpr size_t kNetShareKeptBuffers = 6;
} // namespace

// One stream connection and the newest picture it brought, handed to every reader as a
// shared buffer so that no reader's picture is overwritten while it uploads it.
class LiveNetworkShareConnection {
public:
    explicit LiveNetworkShareConnection(std::shared_ptr<LiveNetworkSourceWin> source) : source_(std::move(source)) {}
    // The last reader has gone: the stream stops.
    ~LiveNetworkShareConnection() { source_->stop(); }

    const std::shared_ptr<LiveNetworkSourceWin>& source() const { return source_; }

    // On-air readers in the order they came: the newest takes the sound, so a stream shown
    // in two windows sounds once, and a scene that takes a stream over from the one it
    // follows has its sound at once; the one before takes it back when the newest leaves.
    void joinOnAir(const LiveNetworkReader* reader)
    {
        std::lock_guard guard(lock_);
        // Sound that waited for no one would put the program behind by that much.
        if (onAir_.empty())
            source_->dropSound();
        onAir_.push_back(reader);
    }
    void leaveOnAir(const LiveNetworkReader* reader)
    {
        std::lock_guard guard(lock_);
        onAir_.erase(std::remove(onAir_.begin(), onAir_.end(), reader), onAir_.end());
    }
    bool soundsThrough(const LiveNetworkReader* reader)
    {
        std::lock_guard guard(lock_);
        return !onAir_.empty() && onAir_.back() == reader;
    }

    bool picture(uint64_t& seen, const uint8_t** pixels, int32_t* width, int32_t* height,
                 std::shared_ptr<const void>* keep)
    {
        std::lock_guard guard(lock_);
        std::shared_ptr<std::vector<uint8_t>> spare = spareBuffer();
        int32_t w = 0, h = 0;
        if (source_->takePicture(*spare, &w, &h)) {
            latest_ = std::move(spare);
            latestW_ = w;
            latestH_ = h;
            sequence_ += 1;
        }
        if (!latest_ || sequence_ == seen)
            return false;
        seen = sequence_;
        *pixels = latest_->data();
        *width = latestW_;
        *height = latestH_;
        *keep = latest_;
        return true;
    }

private:
    // A buffer no reader holds (only this list does), or a new one.
    std::shared_ptr<std::vector<uint8_t>> spareBuffer()
    {
        for (const auto& buffer : kept_)
            if (buffer.use_count() == 1)
                return buffer;
        auto made = std::make_shared<std::vector<uint8_t>>();
        if (kept_.size() < kNetShareKeptBuffers)
            kept_.push_back(made);
        return made;
    }

    std::shared_ptr<LiveNetworkSourceWin> source_;
    std::mutex lock_;
    std::vector<std::shared_ptr<std::vector<uint8_t>>> kept_;
    std::vector<const LiveNetworkReader*> onAir_;
    std::shared_ptr<std::vector<uint8_t>> latest_;
    int32_t latestW_ = 0, latestH_ = 0;
    uint64_t sequence_ = 0;
};

LiveNetworkReader::LiveNetworkReader(std::shared_ptr<LiveNetworkShareConnection> connection, bool onAir)
    : connection_(std::move(connection)), onAir_(onAir)
{
    if (onAir_)
        connection_->joinOnAir(this);
}

LiveNetworkReader::~LiveNetworkReader() { stop(); }

std::shared_ptr<LiveNetworkShareConnection> LiveNetworkReader::connection() const
{
    std::lock_guard guard(lock_);
    return connection_;
}

void LiveNetworkReader::start()
{
    if (auto held = connection())
        held->source()->start();
}

void LiveNetworkReader::stop()
{
    std::shared_ptr<LiveNetworkShareConnection> leaving;
    {
        std::lock_guard guard(lock_);
        leaving = std::move(connection_);
    }
    if (leaving && onAir_)
        leaving->leaveOnAir(this);
}

bool LiveNetworkReader::currentPicture(const uint8_t** pixels, int32_t* width, int32_t* height,
                                       std::shared_ptr<const void>* keep)
{
    auto held = connection();
    return held && held->picture(seen_, pixels, width, height, keep);
}

void LiveNetworkReader::pullAudio(float* dst, int32_t frames)
{
    auto held = onAir_ ? connection() : nullptr;
    if (held && held->soundsThrough(this))
        held->source()->pullAudio(dst, frames);
    else if (dst && frames > 0)
        std::memset(dst, 0, static_cast<size_t>(frames) * 2 * sizeof(float));
}

void LiveNetworkReader::reconnect()
{
    if (auto held = connection())
        held->source()->reconnect();
}

std::string LiveNetworkReader::stateName() const
{
    auto held = connection();
    return held ? held->source()->stateName() : "connecting";
}

std::string LiveNetworkReader::statusText() const
{
    auto held = connection();
    return held ? held->source()->statusText() : std::string();
}

int32_t LiveNetworkReader::failures() const
{
    auto held = connection();
    return held ? held->source()->failures() : 0;
}

std::shared_ptr<LiveNetworkSourceWin> LiveNetworkReader::soundStream() const
{
    auto held = onAir_ ? connection() : nullptr;
    return held && held->soundsThrough(this) ? held->source() : nullptr;
}

LiveNetworkShare& LiveNetworkShare::process()
{
    static LiveNetworkShare share;
    return share;
}

std::shared_ptr<LiveNetworkReader> LiveNetworkShare::open(const std::string& url, bool onAir)
{
    std::lock_guard guard(lock_);
    connections_.erase(std::remove_if(connections_.begin(), connections_.end(),
                                      [](const auto& entry) { return entry.second.expired(); }),
                       connections_.end());
    for (const auto& [address, weak] : connections_) {
        if (address != url)
            continue;
        if (auto connection = weak.lock())
            return std::make_shared<LiveNetworkReader>(std::move(connection), onAir);
    }
    auto connection = std::make_shared<LiveNetworkShareConnection>(makeLiveNetworkSource(url, 1.0));
    connections_.emplace_back(url, connection);
    return std::make_shared<LiveNetworkReader>(std::move(connection), onAir);
}

size_t LiveNetworkShare::connections()
{
    std::lock_guard guard(lock_);
    return static_cast<size_t>(std::count_if(connections_.begin(), connections_.end(),
                                             [](const auto& entry) { return !entry.second.expired(); }));
}

} // namespace tarnwicklive
