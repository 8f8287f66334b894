#include "live/engine/live_source_factory.h"

#include "live/engine/live_mix_desk_port.h"

namespace tarnwicklive {

namespace {

// Parts whose sources are not built yet: they open nothing and never have a picture.
class UnavailableLiveClip final : public LiveClipSource {
public:
    bool open(const std::vector<std::string>&, bool) override { return false; }
    void stop() override {}
    bool currentPicture(LiveSourcePicture&) override { return false; }
    bool ended() const override { return true; }
};

class UnavailableLivePage final : public LivePageSource {
public:
    bool start(const std::string&, int32_t, int32_t, int32_t) override { return false; }
    void stop() override {}
    bool currentPicture(LiveSourcePicture&) override { return false; }
};

class UnavailableLiveCameras final : public LiveCameraPool {
public:
    void want(const std::vector<int32_t>&) override {}
    bool takePicture(int32_t, LiveSourcePicture&) override { return false; }
    void stopAll() override {}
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

class StandardLiveSourceFactory final : public LiveSourceFactory {
public:
    std::shared_ptr<LiveClipSource> makeClipSource() override { return std::make_shared<UnavailableLiveClip>(); }
    std::shared_ptr<LivePageSource> makePageSource() override { return std::make_shared<UnavailableLivePage>(); }
    std::unique_ptr<LiveDeskPort> makeDesk() override { return std::make_unique<LiveMixDeskPort>(); }
    std::unique_ptr<LiveCameraPool> makeCameraPool() override { return std::make_unique<UnavailableLiveCameras>(); }
    std::unique_ptr<LiveProjectorPort> makeProjector() override { return std::make_unique<UnavailableLiveProjector>(); }
};

} // namespace

std::shared_ptr<LiveStudioSource> LiveSourceFactory::makeStudioSource()
{
    return std::make_shared<UnavailableLiveStudio>();
}

std::shared_ptr<LiveSourceFactory> LiveSourceFactory::standard()
{
    static const auto factory = std::make_shared<StandardLiveSourceFactory>();
    return factory;
}

} // namespace tarnwicklive
