// The standard factory's clip playlists, network streams and screen captures: thin
// adapters over the sources, which own their threads and captures.
#include "live/engine/live_standard_sources.h"

#include "live/engine/live_source_factory.h"
#include "live/sources/live_clip_share.h"
#include "live/sources/live_media_source_win.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>
#include <utility>
#include "live/sources/live_network_source_win.h"
#include "live/sources/live_network_share.h"
#include "live/sources/live_screen_source_win.h"

namespace tarnwicklive {

namespace {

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
        // A cued window of the preview (at a TAKE, the scene the program leaves) cues the
        // program's playbacks of its clips instead of opening the files again while the
        // program's new scene takes the CPUs.
        if (owner_ && pausedWanted_ && !onAir_ && cueOnShown(paths, loop))
            return true;
        return openOwn(paths, loop);
    }
    void stop() override
    {
        readingAlong_ = false;
        rewindDue_.reset();
        std::shared_ptr<LiveMediaSourceWin> source;
        uint64_t reader = 0;
        {
            std::lock_guard lock(sourceLock_);
            source = std::move(source_);
            reader = std::exchange(reader_, 0);
        }
        if (!source)
            return;
        source->askShownPart(this, LiveShownPart{});
        source->askShownPart(&nextOutputAsk_, LiveShownPart{});
        source->forgetReader(this);
        const bool others = reader && LiveClipShare::process().otherReaders(source.get(), reader) > 0;
        if (reader)
            LiveClipShare::process().leave(source.get(), reader);
        // A playback other windows still read goes on for them; one still playing, or held
        // cued, waits a moment for the other engine's next scene.
        if (others)
            return;
        if (reader && source->running() && !source->ended.load())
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
        askPartsOf(*source_);
        return true;
    }
    // The pictures stay the source's own: planes and pixels are lent while `keep` is held.
    bool currentPicture(LiveSourcePicture& out) override
    {
        if (readingAlong_ && !shared())
            cueLetGo();
        rewindWhenDue(false);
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
        if (readingAlong_ && !paused) {
            // Played from the cued picture: the clips open as any playing window's.
            const std::vector<std::string> paths = source_->playlist();
            const bool loop = source_->loop.load();
            stop();
            openOwn(paths, loop);
            return;
        }
        // Played from the cued picture, not from where the program left the clips.
        if (!paused)
            rewindWhenDue(true);
        if (!source_ || source_->paused.load() == paused)
            return;
        if (shared())
            leaveShared(source_->clipInfo(), source_->positionSeconds(), source_->loop.load(), paused);
        else
            source_->paused = paused;
    }
    void seek(double fraction) override
    {
        rewindDue_.reset();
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
        rewindDue_.reset();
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
    void askNextOutputPart(const LiveShownPart& part) override
    {
        if (source_ && !(part == nextOutputAsked_))
            source_->askShownPart(&nextOutputAsk_, part);
        nextOutputAsked_ = part;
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
    // The clips as a window opens them that takes no one's playback: joined at their start,
    // taken over where the other engine shows them, or decoded anew.
    bool openOwn(const std::vector<std::string>& paths, bool loop)
    {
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
            // The preview engine's clips decode at the output's priority, cued or playing:
            // its scene is the next one, and at a TAKE the output goes on with these very
            // playbacks. A thread lowered cannot be raised back without privilege, so one
            // decoding behind would starve the output's clips after the TAKE (it froze the
            // program while the decoders of the scene left took the CPUs).
            ok = source->open(paths, loop);
            if (ok && owner_)
                reader = LiveClipShare::process().add(source, loop, owner_, onAir_);
        }
        take(std::move(source), reader);
        // The window's sizes stay asked of the clips it opens next.
        askPartsOf(*source_);
        return ok;
    }
    // Cues the window on a playing playback of these clips: one its reader left a moment
    // ago, or one the other engine still shows (the program switches a frame after the
    // preview, or fades the scene out), read along until it lets go. The window shows the
    // clips' first picture, kept from their opening, at once. False when there is none.
    bool cueOnShown(const std::vector<std::string>& paths, bool loop)
    {
        uint64_t reader = 0;
        std::shared_ptr<LiveMediaSourceWin> source = LiveClipShare::process().takeLeft(paths, loop, owner_, onAir_, reader);
        if (source) {
            take(std::move(source), reader);
            askPartsOf(*source_);
            cueLetGo();
            return true;
        }
        source = LiveClipShare::process().readAlong(paths, loop, owner_, onAir_, reader);
        if (!source)
            return false;
        if (!source->showKeptFirstFor(this)) {
            // Nothing to show before the other engine lets go: the window opens its own.
            LiveClipShare::process().leave(source.get(), reader);
            source->forgetReader(this);
            return false;
        }
        std::fprintf(stderr, "[LiveSrc] clip cued along with the other engine's window at %.2fs (no new decoder)\n",
                     source->positionSeconds());
        take(std::move(source), reader);
        askPartsOf(*source_);
        readingAlong_ = true;
        return true;
    }
    // The window is the only reader of the playback it cues: held where it is. It goes back
    // to its first picture only once the program could no longer come back for it where it
    // was: a Cut straight back to the scene left goes on with its clips, as the program left
    // them a moment ago.
    void cueLetGo()
    {
        readingAlong_ = false;
        source_->paused = true;
        if (source_->showKeptFirstFor(this))
            rewindDue_ = std::chrono::steady_clock::now() +
                         std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                             std::chrono::duration<double>(LiveClipShare::kLingerSeconds));
        else
            source_->rewindFor(this);
    }
    // Compose thread: the playback cued on its kept first picture goes back to it now,
    // unless the program took it meanwhile.
    void rewindWhenDue(bool now)
    {
        if (!rewindDue_ || !source_ || (!now && std::chrono::steady_clock::now() < *rewindDue_))
            return;
        rewindDue_.reset();
        if (!shared())
            source_->selectClip(0);
    }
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
    std::shared_ptr<LiveMediaSourceWin> takeOver(const std::vector<std::string>& paths, bool loop, uint64_t& reader,
                                                 bool cuedToo = false)
    {
        return LiveClipShare::process().takeOver(paths, loop, owner_, onAir_, reader, cuedToo);
    }
    // A decoder of this window's own, from that point of the playlist on.
    void leaveShared(int32_t clip, double seconds, bool loop, bool paused)
    {
        const std::vector<std::string> paths = source_->playlist();
        stop();
        auto own = std::make_shared<LiveMediaSourceWin>();
        own->paused = paused;
        own->openAt(paths, loop, clip, seconds);
        std::fprintf(stderr, "[LiveSrc] a window leaves a shared clip for its own decoder\n");
        take(own, LiveClipShare::process().add(own, loop, owner_, onAir_));
        askPartsOf(*own);
    }

    const void* owner_ = nullptr;
    const bool onAir_ = false;
    // Written on the compose thread; the desk thread copies it under the lock.
    mutable std::mutex sourceLock_;
    std::shared_ptr<LiveMediaSourceWin> source_;
    uint64_t reader_ = 0;
    bool pausedWanted_ = false;
    // Compose thread: a cued window reads a playback the other engine still shows, showing
    // only its kept first picture.
    bool readingAlong_ = false;
    // Compose thread: when a playback cued on its kept first picture goes back to it.
    std::optional<std::chrono::steady_clock::time_point> rewindDue_;
    void askPartsOf(LiveMediaSourceWin& source)
    {
        source.askShownPart(this, asked_);
        source.askShownPart(&nextOutputAsk_, nextOutputAsked_);
    }
    LiveShownPart asked_; // compose thread
    // The output's size of the window, asked under a reader of its own beside the window's.
    LiveShownPart nextOutputAsked_; // compose thread
    const char nextOutputAsk_ = 0;
};

class StandardLiveNetwork final : public LiveNetworkSource {
public:
    StandardLiveNetwork(const std::string& url, bool onAir) : reader_(LiveNetworkShare::process().open(url, onAir)) {}
    // The stream's threads hold their own references: leaving is all the owner does.
    ~StandardLiveNetwork() override { reader_->stop(); }

    void start() override { reader_->start(); }
    void stop() override { reader_->stop(); }
    bool currentPicture(LiveSourcePicture& out) override
    {
        const uint8_t* pixels = nullptr;
        int32_t width = 0, height = 0;
        std::shared_ptr<const void> keep;
        if (!reader_->currentPicture(&pixels, &width, &height, &keep) || !pixels || width <= 0 || height <= 0)
            return false;
        out.yuv = false;
        out.nv12 = false;
        out.planeY = out.planeU = out.planeV = nullptr;
        out.keep = std::move(keep);
        out.rotation = 0;
        out.sampleAspect = 1.0;
        out.width = width;
        out.height = height;
        out.rgbaView = pixels;
        return true;
    }
    void pullAudio(float* out, int32_t frames) override { reader_->pullAudio(out, frames); }
    void reconnect() override { reader_->reconnect(); }
    std::string stateName() const override { return reader_->stateName(); }
    std::string statusText() const override { return reader_->statusText(); }
    int32_t reconnectCount() const override { return reader_->failures(); }

    std::shared_ptr<LiveNetworkSourceWin> stream() const { return reader_->soundStream(); }

private:
    std::shared_ptr<LiveNetworkReader> reader_;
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

std::shared_ptr<LiveNetworkSource> makeStandardNetworkSource(const std::string& url, bool onAir)
{
    return std::make_shared<StandardLiveNetwork>(url, onAir);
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
