// The standard factory's clip playlists, network streams and screen captures: thin
// adapters over the sources, which own their threads and captures.
#include "live/engine/live_standard_sources.h"

#include "live/engine/live_source_factory.h"
#include "live/sources/live_clip_share.h"
#include "live/sources/live_media_source_win.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>
#include <utility>
#include "live/sources/live_network_source_win.h"
#include "live/sources/live_screen_source_win.h"

namespace tarnwicklive {

namespace {

// Output windows whose own decoder is opening ahead of a shared playback: one at a time, as
// each seeks and decodes up to its point at full priority (four at once took the compose
// thread's CPU on two cores).
std::atomic<bool> aheadOpening{false};

// A window's clip playlist. With an owner (the engine), a playback another engine's window
// opened at the same moment is joined rather than decoded again; a window that then
// pauses, seeks, jumps or loops differently leaves it for a decoder of its own, going on
// from where the shared playback was.
class StandardLiveClip final : public LiveClipSource {
public:
    StandardLiveClip(const void* owner, bool onAir) : owner_(owner), onAir_(onAir) {}
    ~StandardLiveClip() override { stop(); }

    bool open(const std::vector<std::string>& paths, bool loop) override
    {
        stop();
        std::shared_ptr<LiveMediaSourceWin> source;
        uint64_t reader = 0;
        if (owner_ && !pausedWanted_)
            source = LiveClipShare::process().join(paths, loop, owner_, onAir_, reader);
        if (!source && owner_ && !pausedWanted_)
            source = takeOver(paths, loop, reader);
        bool ok = true;
        if (!source) {
            source = std::make_shared<LiveMediaSourceWin>();
            source->paused = pausedWanted_;
            // A monitor's playing clip decodes behind the output's. A cued one decodes its
            // first pictures and waits: at full priority it costs little, has its picture on
            // a busy machine, and the output takes it at a TAKE without a decoder of its own
            // opening ahead of it.
            source->behindOthers = owner_ && !onAir_ && !pausedWanted_;
            ok = source->open(paths, loop);
            if (ok && owner_)
                reader = LiveClipShare::process().add(source, loop, owner_, onAir_);
        }
        take(std::move(source), reader);
        // The window's size stays asked of the clips it opens next.
        source_->askShownPart(this, asked_);
        return ok;
    }
    void stop() override
    {
        std::shared_ptr<LiveMediaSourceWin> source;
        uint64_t reader = 0;
        {
            std::lock_guard lock(sourceLock_);
            source = std::move(source_);
            reader = std::exchange(reader_, 0);
        }
        dropAhead();
        aheadTries_ = 0;
        aheadWanted_ = false;
        aheadFrom_.reset();
        if (!source)
            return;
        source->askShownPart(this, LiveShownPart{});
        source->forgetReader(this);
        const bool others = reader && LiveClipShare::process().otherReaders(source.get(), reader) > 0;
        if (reader)
            LiveClipShare::process().leave(source.get(), reader);
        // A playback other windows still read goes on for them; one still playing waits a
        // moment for the other engine's next scene.
        if (others)
            return;
        if (reader && source->running() && !source->paused.load() && !source->ended.load())
            LiveClipShare::process().linger(source, source->loop.load());
        else
            source->stop();
    }
    // Opens the window on the playback of these clips that the other engine shows, or
    // showed a moment ago: its picture is there at once. False when there is none.
    bool openShown(const std::vector<std::string>& paths, bool loop)
    {
        stop();
        uint64_t reader = 0;
        // At a TAKE the output's window takes what the other engine holds cued too.
        std::shared_ptr<LiveMediaSourceWin> source =
            owner_ && !pausedWanted_ ? takeOver(paths, loop, reader, onAir_) : nullptr;
        if (!source)
            return false;
        take(std::move(source), reader);
        source_->askShownPart(this, asked_);
        return true;
    }
    // The pictures stay the source's own: planes and pixels are lent while `keep` is held.
    bool currentPicture(LiveSourcePicture& out) override
    {
        catchUpAhead();
        followTheOutput();
        LiveClipPicture picture;
        LiveMediaSourceWin* source = source_.get();
        if (!source || !source->currentPicture(picture, this) || picture.width <= 0 || picture.height <= 0)
            return false;
        out.width = picture.width;
        out.height = picture.height;
        out.rotation = picture.rotation;
        out.sampleAspect = picture.sampleAspect;
        out.keep = picture.keep;
        out.yuv = picture.yuv;
        out.nv12 = picture.nv12;
        out.matrix = picture.matrix;
        out.fullRange = picture.fullRange;
        out.strideY = picture.strideY;
        out.strideUV = picture.strideUV;
        out.planeY = picture.y;
        out.planeU = picture.u;
        out.planeV = picture.v;
        out.rgbaView = picture.yuv ? nullptr : picture.rgba;
        out.shown = picture.shown;
        return out.present();
    }
    bool ended() const override { return read([](LiveMediaSourceWin& s) { return s.ended.load(); }, false); }
    void setPaused(bool paused) override
    {
        pausedWanted_ = paused;
        if (!source_ || source_->paused.load() == paused)
            return;
        if (shared())
            leaveShared(source_->clipInfo(), source_->positionSeconds(), source_->loop.load(), paused);
        else
            source_->paused = paused;
    }
    void seek(double fraction) override
    {
        if (!source_)
            return;
        if (shared()) {
            const double seconds = std::clamp(fraction, 0.0, 1.0) * double(source_->durationMs()) / 1000.0;
            leaveShared(source_->clipInfo(), seconds, source_->loop.load(), pausedWanted_);
            return;
        }
        source_->seek(fraction);
    }
    void setLoop(bool loop) override
    {
        if (!source_)
            return;
        if (shared() && source_->loop.load() != loop)
            leaveShared(source_->clipInfo(), source_->positionSeconds(), loop, pausedWanted_);
        else if (!shared())
            source_->setLoop(loop);
    }
    // What the window status, the playlist jump and the frame clip's status read.
    void selectClip(int32_t index) override
    {
        if (!source_)
            return;
        if (shared())
            leaveShared(index, 0.0, source_->loop.load(), pausedWanted_);
        else
            source_->selectClip(index);
    }
    void askShownPart(const LiveShownPart& part) override
    {
        if (source_ && !(part == asked_))
            source_->askShownPart(this, part);
        asked_ = part;
    }
    int64_t positionMs() const override { return read([](LiveMediaSourceWin& s) { return s.positionMs(); }, 0); }
    int64_t durationMs() const override { return read([](LiveMediaSourceWin& s) { return s.durationMs(); }, 0); }
    int32_t clipIndex() const override { return read([](LiveMediaSourceWin& s) { return s.clipInfo(); }, 0); }
    int32_t clipCount() const override { return read([](LiveMediaSourceWin& s) { return s.clipCount(); }, 0); }
    bool paused() const override { return read([](LiveMediaSourceWin& s) { return s.paused.load(); }, false); }
    bool picturesDue() const override { return read([](LiveMediaSourceWin& s) { return s.picturesDue(); }, false); }
    // The desk's pulls move the clip's clock: of a shared playback, only the pulls of the
    // reader holding its clock do (the others get silence, the sound is on one desk).
    void pullAudio(float* samples, int32_t frames) override
    {
        std::shared_ptr<LiveMediaSourceWin> source;
        uint64_t reader = 0;
        {
            std::lock_guard lock(sourceLock_);
            source = source_;
            reader = reader_;
        }
        if (source && (!reader || LiveClipShare::process().holdsClock(source.get(), reader)))
            source->pullAudio(samples, frames);
        else
            LiveClipSource::pullAudio(samples, frames);
    }

private:
    template<typename F, typename T>
    T read(F f, T otherwise) const
    {
        std::shared_ptr<LiveMediaSourceWin> source;
        {
            std::lock_guard lock(sourceLock_);
            source = source_;
        }
        return source ? static_cast<T>(f(*source)) : otherwise;
    }
    bool shared() const { return reader_ && LiveClipShare::process().otherReaders(source_.get(), reader_) > 0; }
    void take(std::shared_ptr<LiveMediaSourceWin> source, uint64_t reader)
    {
        std::lock_guard lock(sourceLock_);
        source_ = std::move(source);
        reader_ = reader;
    }
    // An off-air window whose playback the output opened again at full priority reads the
    // output's instead, and its own stops: the clips are decoded once.
    void followTheOutput()
    {
        LiveClipShare& share = LiveClipShare::process();
        if (onAir_ || !reader_ || share.handovers() == handoversSeen_)
            return;
        handoversSeen_ = share.handovers();
        uint64_t reader = 0;
        bool orphaned = false;
        std::shared_ptr<LiveMediaSourceWin> next = share.follow(source_.get(), reader_, reader, orphaned);
        if (!next)
            return;
        std::shared_ptr<LiveMediaSourceWin> old = source_;
        old->askShownPart(this, LiveShownPart{});
        old->forgetReader(this);
        if (orphaned)
            old->stop();
        take(std::move(next), reader);
        source_->askShownPart(this, asked_);
    }
    // The output's own decoder of a playback it reads from the monitor's, opened paused this
    // far ahead of where the shared one stands: far enough for the decoder to open and reach
    // it on a busy machine.
    static constexpr double kAheadSeconds = 1.0;
    // The shared playback passed the point by this much before the own one had its picture:
    // it opens again further on.
    static constexpr double kAheadLateSeconds = 0.1;
    static constexpr int kAheadTries = 3;
    // How long the window reads the shared playback before its own decoder opens.
    static constexpr double kAheadAfterSeconds = 1.0;
    std::shared_ptr<LiveMediaSourceWin> takeOver(const std::vector<std::string>& paths, bool loop, uint64_t& reader,
                                                 bool cuedToo = false)
    {
        std::shared_ptr<LiveMediaSourceWin> source =
            LiveClipShare::process().takeOver(paths, loop, owner_, onAir_, reader, cuedToo);
        // The monitor's playback decodes behind the others: the output's own decoder opens
        // a little ahead and takes over once the shared one reaches it.
        aheadWanted_ = source && onAir_ && source->behindOthers.load();
        return source;
    }
    bool openAhead(LiveMediaSourceWin& shared)
    {
        const int32_t clip = shared.clipInfo();
        const double at = shared.positionSeconds() + kAheadSeconds * (1 + aheadTries_);
        const double length = double(shared.durationMs()) / 1000.0;
        if (length > 0.0 && at + kAheadSeconds > length)
            return false;
        auto own = std::make_shared<LiveMediaSourceWin>();
        own->paused = true;
        if (!own->openAt(shared.playlist(), shared.loop.load(), clip, at))
            return false;
        own->askShownPart(this, asked_);
        ahead_ = std::move(own);
        aheadClip_ = clip;
        aheadAt_ = at;
        aheadTries_ += 1;
        return true;
    }
    void dropAhead()
    {
        if (!ahead_)
            return;
        aheadOpening.store(false);
        ahead_->askShownPart(this, LiveShownPart{});
        ahead_->stop();
        ahead_.reset();
    }
    // Compose thread: once the shared playback reaches the point the own decoder waits at
    // with its first picture, the window reads its own one and leaves the shared one to the
    // monitor.
    void catchUpAhead()
    {
        // Not at once: the TAKE's fade runs in the first moments, and a decoder opening then
        // would take the CPU its blends need.
        if (aheadWanted_ && source_ && !ahead_) {
            const auto now = std::chrono::steady_clock::now();
            if (!aheadFrom_)
                aheadFrom_ = now + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                       std::chrono::duration<double>(kAheadAfterSeconds));
            bool idle = false;
            if (now < *aheadFrom_ || !aheadOpening.compare_exchange_strong(idle, true))
                return;
            aheadWanted_ = false;
            aheadFrom_.reset();
            if (!openAhead(*source_)) {
                aheadOpening.store(false);
                // Near the clip's end: tried again in a moment, after the loop.
                aheadWanted_ = aheadTries_ < kAheadTries;
                return;
            }
        }
        if (!ahead_ || !source_)
            return;
        const int32_t clip = source_->clipInfo();
        const double at = source_->positionSeconds();
        if (clip != aheadClip_ || at > aheadAt_ + kAheadLateSeconds) {
            dropAhead();
            aheadWanted_ = aheadTries_ < kAheadTries;
            return;
        }
        if (at < aheadAt_ - 0.5 / 30.0 || !ahead_->pictureQueued())
            return;
        std::shared_ptr<LiveMediaSourceWin> own = std::move(ahead_);
        aheadOpening.store(false);
        std::shared_ptr<LiveMediaSourceWin> shared = source_;
        shared->askShownPart(this, LiveShownPart{});
        shared->forgetReader(this);
        const bool others = LiveClipShare::process().otherReaders(shared.get(), reader_) > 0;
        LiveClipShare::process().leave(shared.get(), reader_);
        if (!others)
            shared->stop();
        own->paused = false;
        std::fprintf(stderr, "[LiveSrc] the output's window goes on with its own decoder at %.2fs\n", at);
        take(own, LiveClipShare::process().add(own, own->loop.load(), owner_, onAir_));
    }

    // A decoder of this window's own, from that point of the playlist on.
    void leaveShared(int32_t clip, double seconds, bool loop, bool paused)
    {
        const std::vector<std::string> paths = source_->playlist();
        stop();
        auto own = std::make_shared<LiveMediaSourceWin>();
        own->paused = paused;
        own->behindOthers = owner_ && !onAir_;
        own->openAt(paths, loop, clip, seconds);
        std::fprintf(stderr, "[LiveSrc] a window leaves a shared clip for its own decoder\n");
        take(own, LiveClipShare::process().add(own, loop, owner_, onAir_));
        own->askShownPart(this, asked_);
    }

    const void* owner_ = nullptr;
    const bool onAir_ = false;
    // Written on the compose thread; the desk thread copies it under the lock.
    mutable std::mutex sourceLock_;
    std::shared_ptr<LiveMediaSourceWin> source_;
    uint64_t reader_ = 0;
    uint64_t handoversSeen_ = 0;
    bool pausedWanted_ = false;
    // The output's own decoder waiting, paused at aheadAt_ of the clip aheadClip_, to take
    // over from a shared playback (compose thread).
    std::shared_ptr<LiveMediaSourceWin> ahead_;
    int32_t aheadClip_ = 0;
    double aheadAt_ = 0.0;
    int aheadTries_ = 0;
    bool aheadWanted_ = false;
    std::optional<std::chrono::steady_clock::time_point> aheadFrom_;
    LiveShownPart asked_; // compose thread
};

class StandardLiveNetwork final : public LiveNetworkSource {
public:
    explicit StandardLiveNetwork(const std::string& url) : source_(makeLiveNetworkSource(url, 1.0)) {}
    // The source's threads hold their own references: stopping is all the owner does.
    ~StandardLiveNetwork() override { source_->stop(); }

    void start() override { source_->start(); }
    void stop() override { source_->stop(); }
    bool currentPicture(LiveSourcePicture& out) override
    {
        const uint8_t* pixels = nullptr;
        int32_t width = 0, height = 0;
        if (!source_->currentPicture(&pixels, &width, &height) || !pixels || width <= 0 || height <= 0)
            return false;
        out.yuv = false;
        out.nv12 = false;
        out.planeY = out.planeU = out.planeV = nullptr;
        out.keep.reset();
        out.rotation = 0;
        out.sampleAspect = 1.0;
        out.width = width;
        out.height = height;
        out.rgbaView = pixels;
        return true;
    }
    void pullAudio(float* out, int32_t frames) override { source_->pullAudio(out, frames); }
    void reconnect() override { source_->reconnect(); }
    std::string stateName() const override { return source_->stateName(); }
    std::string statusText() const override { return source_->statusText(); }
    int32_t reconnectCount() const override { return source_->failures(); }

    const std::shared_ptr<LiveNetworkSourceWin>& stream() const { return source_; }

private:
    std::shared_ptr<LiveNetworkSourceWin> source_;
};

class StandardLiveScreen final : public LiveScreenSource {
public:
    explicit StandardLiveScreen(const LiveScreenSettings& settings) : source_(settings) {}

    bool currentTexture(uint32_t& texture, int32_t& width, int32_t& height) override
    {
        return source_.currentTexture(texture, width, height);
    }
    bool isClosed() const override { return source_.isClosed(); }
    void releaseGl() override { source_.releaseGl(); }
    void stopCapture() override { source_.stopCapture(); }

private:
    LiveScreenSourceWin source_;
};

} // namespace

std::shared_ptr<LiveClipSource> makeStandardClipSource(const void* owner, bool onAir)
{
    return std::make_shared<StandardLiveClip>(owner, onAir);
}

std::shared_ptr<LiveClipSource> takeStandardShownClip(const void* owner, bool onAir,
                                                      const std::vector<std::string>& paths, bool loop)
{
    auto clip = std::make_shared<StandardLiveClip>(owner, onAir);
    return owner && clip->openShown(paths, loop) ? clip : nullptr;
}

std::shared_ptr<LiveNetworkSource> makeStandardNetworkSource(const std::string& url)
{
    return std::make_shared<StandardLiveNetwork>(url);
}

std::shared_ptr<LiveNetworkSourceWin> standardNetworkStream(const std::shared_ptr<LiveNetworkSource>& source)
{
    const auto* standard = dynamic_cast<const StandardLiveNetwork*>(source.get());
    return standard ? standard->stream() : nullptr;
}

std::shared_ptr<LiveScreenSource> makeStandardScreenSource(const LiveScreenSettings& settings)
{
    return std::make_shared<StandardLiveScreen>(settings);
}

} // namespace tarnwicklive
