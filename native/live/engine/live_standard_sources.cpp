// The standard factory's clip playlists, network streams and screen captures: thin
// adapters over the sources, which own their threads and captures.
#include "live/engine/live_standard_sources.h"

#include "live/engine/live_source_factory.h"
#include "live/sources/live_media_source_win.h"
#include "live/sources/live_network_source_win.h"
#include "live/sources/live_screen_source_win.h"

namespace tarnwicklive {

namespace {

class StandardLiveClip final : public LiveClipSource {
public:
    bool open(const std::vector<std::string>& paths, bool loop) override { return source_.open(paths, loop); }
    void stop() override { source_.stop(); }
    // The pictures stay the source's own: planes and pixels are lent until the next call.
    bool currentPicture(LiveSourcePicture& out) override
    {
        LiveClipPicture picture;
        if (!source_.currentPicture(picture) || picture.width <= 0 || picture.height <= 0)
            return false;
        out.width = picture.width;
        out.height = picture.height;
        out.rotation = picture.rotation;
        out.keep = picture.keep;
        out.yuv = picture.yuv;
        out.nv12 = picture.nv12;
        out.matrix = picture.matrix;
        out.fullRange = picture.fullRange;
        // The clip's planes are packed rows.
        out.strideY = out.strideUV = 0;
        out.planeY = picture.y;
        out.planeU = picture.u;
        out.planeV = picture.v;
        out.rgbaView = picture.yuv ? nullptr : picture.rgba;
        return out.present();
    }
    bool ended() const override { return source_.ended.load(); }
    void setPaused(bool paused) override { source_.paused = paused; }
    void seek(double fraction) override { source_.seek(fraction); }
    void setLoop(bool loop) override { source_.setLoop(loop); }
    // What the window status, the playlist jump and the frame clip's status read.
    void selectClip(int32_t index) override { source_.selectClip(index); }
    int64_t positionMs() const override { return source_.positionMs(); }
    int64_t durationMs() const override { return source_.durationMs(); }
    int32_t clipIndex() const override { return source_.clipInfo(); }
    int32_t clipCount() const override { return source_.clipCount(); }
    bool paused() const override { return source_.paused.load(); }
    // The desk's pulls move the clip's clock.
    void pullAudio(float* samples, int32_t frames) override { source_.pullAudio(samples, frames); }

private:
    // The source's readers take its state lock, so they are not const.
    mutable LiveMediaSourceWin source_;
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

std::shared_ptr<LiveClipSource> makeStandardClipSource()
{
    return std::make_shared<StandardLiveClip>();
}

std::shared_ptr<LiveNetworkSource> makeStandardNetworkSource(const std::string& url)
{
    return std::make_shared<StandardLiveNetwork>(url);
}

std::shared_ptr<LiveScreenSource> makeStandardScreenSource(const LiveScreenSettings& settings)
{
    return std::make_shared<StandardLiveScreen>(settings);
}

} // namespace tarnwicklive
