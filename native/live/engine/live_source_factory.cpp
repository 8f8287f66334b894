#include "live/engine/live_source_factory.h"

#include <algorithm>

#include "live/engine/live_standard_sources.h"

namespace tarnwicklive {

namespace {

// Parts whose sources are not built yet: they open nothing and never have a picture.
class UnavailableLivePage final : public LivePageSource {
public:
    bool start(const std::string&, int32_t, int32_t, int32_t) override { return false; }
    void stop() override {}
    bool currentPicture(LiveSourcePicture&) override { return false; }
};

class UnavailableLiveDesk final : public LiveDeskPort {
public:
    void start() override {}
    void stop() override {}
    void attach(int32_t, const std::string&) override {}
    void detach(int32_t) override {}
    void setGain(int32_t, double) override {}
};

class UnavailableLiveCameras final : public LiveCameraPool {
public:
    void want(const std::vector<int32_t>&) override {}
    bool takePicture(int32_t, LiveSourcePicture&) override { return false; }
    void stopAll() override {}
    bool isOpen(int32_t) const override { return false; }
};

class UnavailableLiveProjector final : public LiveProjectorPort {
public:
    bool isOpen() const override { return false; }
    void present(const uint8_t*, int32_t, int32_t) override {}
    void close() override {}
};

class UnavailableLiveStudio final : public LiveStudioSource {
public:
    void setConfig(const std::string&) override {}
    std::vector<std::pair<std::string, int32_t>> screenWindows() const override { return {}; }
    uint32_t render(int32_t, int32_t, int64_t, const LiveStudioScreenMap&) override { return 0; }
    int32_t outputWidth() const override { return 0; }
    int32_t outputHeight() const override { return 0; }
    void releaseGl() override {}
};

class UnavailableLiveNetwork final : public LiveNetworkSource {
public:
    void start() override {}
    void stop() override {}
    bool currentPicture(LiveSourcePicture&) override { return false; }
};

class UnavailableLiveScreen final : public LiveScreenSource {
public:
    bool currentTexture(uint32_t&, int32_t&, int32_t&) override { return false; }
    bool isClosed() const override { return true; }
    void releaseGl() override {}
    void stopCapture() override {}
};

class StandardLiveSourceFactory final : public LiveSourceFactory {
public:
    std::shared_ptr<LiveClipSource> makeClipSource() override { return makeStandardClipSource(); }
    std::shared_ptr<LivePageSource> makePageSource() override { return std::make_shared<UnavailableLivePage>(); }
    std::unique_ptr<LiveDeskPort> makeDesk() override { return std::make_unique<UnavailableLiveDesk>(); }
    std::unique_ptr<LiveCameraPool> makeCameraPool() override { return std::make_unique<UnavailableLiveCameras>(); }
    std::unique_ptr<LiveProjectorPort> makeProjector() override { return std::make_unique<UnavailableLiveProjector>(); }
    std::shared_ptr<LiveNetworkSource> makeNetworkSource(const std::string& url) override
    {
        return makeStandardNetworkSource(url);
    }
    std::shared_ptr<LiveScreenSource> makeScreenSource(const LiveScreenSettings& settings) override
    {
        return makeStandardScreenSource(settings);
    }
};

} // namespace

std::shared_ptr<LiveStudioSource> LiveSourceFactory::makeStudioSource()
{
    return std::make_shared<UnavailableLiveStudio>();
}

std::shared_ptr<LiveNetworkSource> LiveSourceFactory::makeNetworkSource(const std::string&)
{
    return std::make_shared<UnavailableLiveNetwork>();
}

std::shared_ptr<LiveScreenSource> LiveSourceFactory::makeScreenSource(const LiveScreenSettings&)
{
    return std::make_shared<UnavailableLiveScreen>();
}

void LiveNetworkSource::pullAudio(float* out, int32_t frames)
{
    if (out && frames > 0)
        std::fill_n(out, size_t(frames) * 2, 0.0f);
}

std::shared_ptr<LiveSourceFactory> LiveSourceFactory::standard()
{
    static const auto factory = std::make_shared<StandardLiveSourceFactory>();
    return factory;
}

} // namespace tarnwicklive
